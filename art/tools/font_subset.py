#!/usr/bin/python3
"""Cut each font down to the characters the content can draw with it.

usage: font_subset.py FONTS.tsv TEXTS.tsv FULL_DIR STAGE STRINGS_DIR

For every font of FONTS.tsv, FULL_DIR/<destination> is the whole font and
STAGE/<destination> receives the subset. A font keeps:

  - printable ASCII, since numbers and formatted texts are built at run time;
  - the column of the strings table it draws (STRINGS_DIR/english.txt or
    chinese.txt, as written by strings_plist.py);
  - the lines of TEXTS.tsv naming it (texts the code draws itself);
  - the texts of the node graphs in STAGE whose labels or buttons name it.

The build stops when a needed character is not in the whole font (ASCII the
font lacks is only left out). A font given a new name in FONTS.tsv (its licence reserves the
original name for unmodified copies) has its family name replaced in the
name records that carry it; copyright and licence records stay as they are.

Runs under Debian's python3, which has fontTools (package python3-fonttools).
"""
import json
import sys
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont

ASCII = "".join(chr(c) for c in range(0x20, 0x7F))
STRINGS_FILES = {"en": "english.txt", "zh": "chinese.txt", "-": None}
# Name records that carry the family name (family, unique id, full name, PostScript name,
# typographic family, compatible full, variations prefix, WWS family).
FAMILY_NAME_IDS = (1, 3, 4, 6, 16, 18, 20, 21)
POSTSCRIPT_NAME_IDS = (3, 6, 20)


def unescape(text):
    return text.replace("\\n", "\n").replace("\\\\", "\\")


def read_fonts(path):
    fonts = []
    for number, line in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 6 or fields[4] not in STRINGS_FILES:
            sys.exit("%s:%d: expected destination, package, file, face, "
                     "strings (en, zh or -), new name (or -)" % (path, number))
        fonts.append({"dest": fields[0], "strings": fields[4],
                      "rename": None if fields[5] == "-" else fields[5]})
    return fonts


def read_texts(path, known):
    texts = {}
    for number, line in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        font, sep, text = line.partition("\t")
        if not sep or not text or font not in known:
            sys.exit("%s:%d: expected a font of fonts.tsv (%s), a tab, a text"
                     % (path, number, ", ".join(sorted(known))))
        texts.setdefault(font, []).append(unescape(text))
    return texts


def graph_texts(stage):
    """The texts of every node graph's labels and buttons, by the font file they name."""
    found = {}

    def walk(node, where):
        if isinstance(node, dict):
            font = node.get("font")
            if node.get("type") in ("label", "button") and font:
                for field in ("text", "title"):
                    if isinstance(node.get(field), str):
                        found.setdefault(font, []).append(node[field])
            for value in node.values():
                walk(value, where)
        elif isinstance(node, list):
            for value in node:
                walk(value, where)

    for graph in sorted(Path(stage).rglob("*.ccbi")):
        try:
            doc = json.loads(graph.read_text(encoding="utf-8"))
        except ValueError as e:
            sys.exit("%s: cannot read its texts (%s)" % (graph, e))
        walk(doc, graph)
    return found


def options():
    # Every option that decides the output is pinned, so the bytes do not follow fontTools'
    # defaults from one version to the next.
    o = subset.Options()
    o.layout_features = ["*"]
    o.layout_scripts = ["*"]
    o.layout_closure = True
    o.name_IDs = ["*"]
    o.name_languages = ["*"]
    o.name_legacy = True
    o.hinting = True  # FreeType draws the hinted outlines at the game's small sizes
    o.legacy_kern = True  # SDL_ttf's kerning without text shaping reads only 'kern'
    o.legacy_cmap = False
    o.symbol_cmap = False
    o.notdef_glyph = True
    o.notdef_outline = True
    o.recommended_glyphs = False
    o.glyph_names = False
    o.retain_gids = False
    o.desubroutinize = False
    o.prune_unicode_ranges = True
    o.recalc_bounds = False
    o.recalc_timestamp = False
    o.recalc_average_width = False
    o.recalc_max_context = False
    o.canonical_order = True
    o.passthrough_tables = False
    # fontTools' own list, and FFTM (a font editor's timestamp, nothing to draw with)
    o.drop_tables = ["BASE", "JSTF", "DSIG", "EBDT", "EBLC", "EBSC", "PCLT", "LTSH", "Feat",
                     "Glat", "Gloc", "Silf", "Sill", "FFTM"]
    o.ignore_missing_unicodes = True
    o.flavor = None
    return o


def rename(font, new_family, dest):
    names = font["name"]
    old = names.getDebugName(16) or names.getDebugName(1)
    replaced = 0
    for record in names.names:
        if record.nameID not in FAMILY_NAME_IDS:
            continue
        text = record.toUnicode()
        if record.nameID in POSTSCRIPT_NAME_IDS:
            new = text.replace(old.replace(" ", ""), new_family.replace(" ", ""))
        else:
            new = text.replace(old, new_family)
        if new != text:
            record.string = new
            replaced += 1
        if old in record.toUnicode() or old.replace(" ", "") in record.toUnicode():
            sys.exit("%s: name record %d still says %r" % (dest, record.nameID, old))
    if not replaced:
        sys.exit("%s: no name record carries the family name %r" % (dest, old))


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    fonts_tsv, texts_tsv, full_dir, stage, strings_dir = sys.argv[1:]
    fonts = read_fonts(fonts_tsv)
    known = {Path(f["dest"]).name for f in fonts}
    texts = read_texts(texts_tsv, known)
    graphs = graph_texts(stage)
    unknown = sorted(set(graphs) - known)
    if unknown:
        sys.exit("node graphs draw in fonts art/make does not make: %s" % ", ".join(unknown))

    for f in fonts:
        name = Path(f["dest"]).name
        needed = list(texts.get(name, [])) + graphs.get(name, [])
        if STRINGS_FILES[f["strings"]]:
            path = Path(strings_dir) / STRINGS_FILES[f["strings"]]
            needed.append(path.read_text(encoding="utf-8"))
        chars = {c for text in needed for c in text if c not in "\n\r\t"}

        source = Path(full_dir) / f["dest"]
        font = TTFont(str(source), lazy=False)
        have = set(font.getBestCmap())
        missing = sorted(c for c in chars if ord(c) not in have)
        if missing:
            sys.exit("%s lacks glyphs for: %s" % (f["dest"], " ".join(missing)))

        subsetter = subset.Subsetter(options())
        subsetter.populate(unicodes=sorted({ord(c) for c in chars | set(ASCII)}))
        subsetter.subset(font)
        if f["rename"]:
            rename(font, f["rename"], f["dest"])
        out = Path(stage) / f["dest"]
        out.parent.mkdir(parents=True, exist_ok=True)
        font.save(str(out), reorderTables=True)
        print("art/make: %s: %d characters, %d -> %d bytes"
              % (f["dest"], len(chars | set(ASCII)), source.stat().st_size, out.stat().st_size))


if __name__ == "__main__":
    main()
