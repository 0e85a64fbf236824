#!/usr/bin/env python3
"""Turn the strings table into the game's "Strings.plist".

usage: strings_plist.py [--hant hant.tsv] strings.tsv Strings.plist [chinese.txt [english.txt]]

The table has one text per line: English key, a tab, the Simplified Chinese
text. "#" starts a comment line, "@define NAME value" defines {NAME}, and "\\n"
and "\\\\" stand for a line break and a backslash. The plist is a dictionary
whose "translations" array holds one {"key", "translations": {"zh-Hans"}}
dictionary per line, in table order. With --hant, a table of the same keys in
traditional Chinese (as hant.py makes it) adds a "zh-Hant" text to each. The
optional further arguments receive every Chinese (simplified, then traditional)
and every English text, so the build can check the fonts cover them.
"""
import plistlib
import re
import sys

CONVERSION = re.compile(r"%(?:%|[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z)?[diouxXeEfgGcsp])")


def unescape(text):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text)


def conversions(text):
    return [c for c in CONVERSION.findall(text) if c != "%%"]


def parse(path):
    defines, rows, errors = {}, [], []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            where = "%s:%d" % (path, number)
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if line.startswith("@define "):
                name = fields[0][len("@define "):].strip()
                if len(fields) != 2 or not re.fullmatch(r"[A-Z_][A-Z0-9_]*", name):
                    errors.append("%s: expected '@define NAME<TAB>value'" % where)
                else:
                    defines[name] = fields[1]
                continue
            if len(fields) != 2 or not fields[0] or not fields[1]:
                errors.append("%s: expected 'key<TAB>translation'" % where)
                continue

            def expand(text):
                def value(m):
                    if m.group(1) not in defines:
                        errors.append("%s: {%s} is not defined" % (where, m.group(1)))
                        return m.group(0)
                    return defines[m.group(1)]
                return unescape(re.sub(r"\{([A-Z_][A-Z0-9_]*)\}", value, text))

            key, zh = expand(fields[0]), expand(fields[1])
            if conversions(key) != conversions(zh):
                errors.append("%s: conversions differ: %s vs %s"
                              % (where, conversions(key), conversions(zh)))
            if any(key == k for k, _ in rows):
                errors.append("%s: duplicate key %r" % (where, key))
            rows.append((key, zh))
    if errors:
        sys.exit("\n".join(errors))
    return rows


def main():
    args = sys.argv[1:]
    hant = []
    if args[:1] == ["--hant"] and len(args) >= 2:
        hant = parse(args[1])
        args = args[2:]
    if len(args) not in (2, 3, 4):
        sys.exit(__doc__)
    rows = parse(args[0])
    if hant and [k for k, _ in hant] != [k for k, _ in rows]:
        sys.exit("%s: the traditional table's keys differ from the simplified one's" % args[0])
    traditional = dict(hant)
    root = {"translations": []}
    for k, zh in rows:
        texts = {"zh-Hans": zh}
        if k in traditional:
            texts["zh-Hant"] = traditional[k]
        root["translations"].append({"key": k, "translations": texts})
    data = plistlib.dumps(root, fmt=plistlib.FMT_XML, sort_keys=True)
    # The document type line is optional and names an outside host; leave it out.
    data = b"".join(l for l in data.splitlines(True) if not l.startswith(b"<!DOCTYPE"))
    with open(args[1], "wb") as f:
        f.write(data)
    chinese = [zh for _, zh in rows] + [zh for _, zh in hant]
    english = [k for k, _ in rows]
    for texts, path in zip((chinese, english), args[2:]):
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(texts) + "\n")


if __name__ == "__main__":
    main()
