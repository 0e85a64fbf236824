#!/usr/bin/env python3
"""Font helpers for the content build (standard library only).

  font_tool.py extract IN.(ttf|otf|ttc) INDEX OUT.ttf
      Writes face INDEX of a font collection as a standalone font file
      (a plain font file is copied with INDEX 0).
  font_tool.py covers FONT TEXTFILE
      Fails, listing them, when characters of TEXTFILE have no glyph in FONT.
"""
import struct
import sys


def read_faces(data):
    if data[:4] == b"ttcf":
        (count,) = struct.unpack(">I", data[8:12])
        return list(struct.unpack(">%dI" % count, data[12:12 + 4 * count]))
    return [0]


def read_tables(data, offset):
    version = data[offset:offset + 4]
    (count,) = struct.unpack(">H", data[offset + 4:offset + 6])
    tables = []
    for i in range(count):
        rec = offset + 12 + 16 * i
        tag, checksum, start, length = struct.unpack(">4sIII", data[rec:rec + 16])
        tables.append((tag, checksum, data[start:start + length]))
    return version, tables


def checksum(body):
    body = body + b"\0" * (-len(body) % 4)
    return sum(struct.unpack(">%dI" % (len(body) // 4), body)) & 0xFFFFFFFF


def write_font(version, tables):
    tables = sorted(tables, key=lambda t: t[0])
    count = len(tables)
    power = 1
    while power * 2 <= count:
        power *= 2
    header = version + struct.pack(">HHHH", count, power * 16, power.bit_length() - 1,
                                   count * 16 - power * 16)
    offset = 12 + 16 * count
    records, bodies = [], []
    for tag, _, body in tables:
        if tag == b"head":
            body = body[:8] + b"\0\0\0\0" + body[12:]
        records.append(struct.pack(">4sIII", tag, checksum(body), offset, len(body)))
        padded = body + b"\0" * (-len(body) % 4)
        bodies.append(padded)
        offset += len(padded)
    font = bytearray(header + b"".join(records) + b"".join(bodies))
    # The head table carries an adjustment that makes the whole file sum to a constant.
    pos = 12 + 16 * count
    for (tag, _, body), padded in zip(tables, bodies):
        if tag == b"head":
            adjust = (0xB1B0AFBA - checksum(bytes(font))) & 0xFFFFFFFF
            font[pos + 8:pos + 12] = struct.pack(">I", adjust)
        pos += len(padded)
    return bytes(font)


def extract(path, index, out):
    with open(path, "rb") as f:
        data = f.read()
    faces = read_faces(data)
    if data[:4] != b"ttcf" and index == 0:
        # A single font is copied byte for byte (its licence may forbid modified copies).
        with open(out, "wb") as f:
            f.write(data)
        return
    if index >= len(faces):
        sys.exit("%s has %d faces, no face %d" % (path, len(faces), index))
    version, tables = read_tables(data, faces[index])
    with open(out, "wb") as f:
        f.write(write_font(version, tables))


def cmap_chars(data):
    _, tables = read_tables(data, read_faces(data)[0])
    cmap = next((body for tag, _, body in tables if tag == b"cmap"), None)
    if cmap is None:
        return set()
    chars = set()
    (count,) = struct.unpack(">H", cmap[2:4])
    for i in range(count):
        _, _, start = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
        (fmt,) = struct.unpack(">H", cmap[start:start + 2])
        if fmt == 4:
            (segs2,) = struct.unpack(">H", cmap[start + 6:start + 8])
            segs = segs2 // 2
            ends = struct.unpack(">%dH" % segs, cmap[start + 14:start + 14 + segs2])
            starts_at = start + 16 + segs2
            starts = struct.unpack(">%dH" % segs, cmap[starts_at:starts_at + segs2])
            for lo, hi in zip(starts, ends):
                if lo != 0xFFFF:
                    chars.update(range(lo, hi + 1))
        elif fmt == 12:
            (groups,) = struct.unpack(">I", cmap[start + 12:start + 16])
            for g in range(groups):
                at = start + 16 + 12 * g
                lo, hi, _ = struct.unpack(">III", cmap[at:at + 12])
                chars.update(range(lo, hi + 1))
    return chars


def covers(font_path, text_path):
    with open(font_path, "rb") as f:
        have = cmap_chars(f.read())
    with open(text_path, encoding="utf-8") as f:
        text = f.read()
    missing = sorted({c for c in text if c not in "\t\r\n" and ord(c) not in have})
    if missing:
        sys.exit("%s lacks glyphs for: %s" % (font_path, " ".join(missing)))


def main():
    args = sys.argv[1:]
    if len(args) == 4 and args[0] == "extract":
        extract(args[1], int(args[2]), args[3])
    elif len(args) == 3 and args[0] == "covers":
        covers(args[1], args[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
