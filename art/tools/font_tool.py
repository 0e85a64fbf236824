#!/usr/bin/env python3
"""Font helpers for the content build (standard library only).

  font_tool.py extract IN.(ttf|otf|ttc) INDEX OUT.ttf
      Writes face INDEX of a font collection as a standalone font file
      (a plain font file is copied with INDEX 0). font_subset.py then cuts
      it down to what the content draws.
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
        # A single font is copied as it is.
        with open(out, "wb") as f:
            f.write(data)
        return
    if index >= len(faces):
        sys.exit("%s has %d faces, no face %d" % (path, len(faces), index))
    version, tables = read_tables(data, faces[index])
    with open(out, "wb") as f:
        f.write(write_font(version, tables))


def main():
    args = sys.argv[1:]
    if len(args) == 4 and args[0] == "extract":
        extract(args[1], int(args[2]), args[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
