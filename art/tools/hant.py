#!/usr/bin/env python3
"""Make the traditional Chinese sources from the simplified ones.

usage: hant.py ART_DIR WORK_DIR

OpenCC (s2twp: Taiwan characters and words) converts, then the overrides of
art/strings/hant.tsv replace what it gets wrong for this game. Writes

  WORK_DIR/hant/strings.tsv      the strings table with its Chinese column converted
  WORK_DIR/hant/pictures/...     each Chinese picture (NAME_cn.svg) whose words change,
                                 at its path below art/pictures/

The build stops when an override no longer matches anything: it would hide a
change of the sources or of OpenCC.
"""
import subprocess
import sys
from pathlib import Path

CONFIG = "s2twp.json"


def read_overrides(path):
    overrides = []
    for number, line in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 2 or not fields[0] or fields[0] == fields[1]:
            sys.exit("%s:%d: expected 'OpenCC's text<TAB>ours'" % (path, number))
        overrides.append((fields[0], fields[1], "%s:%d" % (path, number)))
    return overrides


class Converter:
    def __init__(self, overrides):
        self.overrides = overrides
        self.used = set()

    def __call__(self, text):
        try:
            done = subprocess.run(["opencc", "-c", CONFIG], input=text.encode("utf-8"),
                                  capture_output=True, check=True)
        except (OSError, subprocess.CalledProcessError) as e:
            sys.exit("hant.py: opencc failed: %s" % e)
        out = done.stdout.decode("utf-8")
        # OpenCC ends its output with a line break whether or not the input had one.
        if not text.endswith("\n") and out.endswith("\n"):
            out = out[:-1]
        for wrong, right, where in self.overrides:
            if wrong in out:
                out = out.replace(wrong, right)
                self.used.add(where)
        return out


def convert_strings(table, convert):
    """The table's lines with the Chinese column of each text line converted."""
    lines = []
    for line in table.read_text(encoding="utf-8").splitlines():
        fields = line.split("\t")
        if line.startswith("#") or line.startswith("@define ") or len(fields) != 2:
            lines.append(line)  # strings_plist.py reports malformed lines
        else:
            lines.append(fields[0] + "\t" + convert(fields[1]))
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    art, work = Path(sys.argv[1]), Path(sys.argv[2]) / "hant"
    convert = Converter(read_overrides(art / "strings" / "hant.tsv"))

    work.mkdir(parents=True, exist_ok=True)
    (work / "strings.tsv").write_text(convert_strings(art / "strings" / "strings.tsv", convert),
                                      encoding="utf-8")
    pictures = art / "pictures"
    for svg in sorted(pictures.rglob("*_cn.svg")):
        text = svg.read_text(encoding="utf-8")
        hant = convert(text)
        if hant != text:
            dest = work / "pictures" / svg.relative_to(pictures)
            dest.parent.mkdir(parents=True, exist_ok=True)
            dest.write_text(hant, encoding="utf-8")

    unused = [where for _, _, where in convert.overrides if where not in convert.used]
    if unused:
        sys.exit("\n".join("%s: this override matches no converted text any more" % where
                           for where in unused))


if __name__ == "__main__":
    main()
