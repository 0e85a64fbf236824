#!/usr/bin/env python3
"""Rewrite a PNG so that the same pixels always give the same bytes.

Keeps only the chunks that describe the picture (IHDR, PLTE, tRNS, IDAT, IEND),
drops text, time and background chunks, and recompresses the image data at the
highest zlib level in a single IDAT chunk.

usage: png_clean.py IN.png OUT.png
"""
import struct
import sys
import zlib

KEEP = {b"IHDR", b"PLTE", b"tRNS"}
SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data):
    if data[:8] != SIGNATURE:
        raise ValueError("not a PNG file")
    pos = 8
    while pos + 8 <= len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IEND":
            return
    raise ValueError("PNG file ends without IEND")


def chunk(kind, body):
    crc = zlib.crc32(kind + body) & 0xFFFFFFFF
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)


def clean(data):
    head = []
    image = bytearray()
    for kind, body in chunks(data):
        if kind in KEEP:
            head.append(chunk(kind, body))
        elif kind == b"IDAT":
            image += body
    packer = zlib.compressobj(9, zlib.DEFLATED, 15, 9, zlib.Z_DEFAULT_STRATEGY)
    packed = packer.compress(zlib.decompress(bytes(image))) + packer.flush()
    return SIGNATURE + b"".join(head) + chunk(b"IDAT", packed) + chunk(b"IEND", b"")


def size(data):
    for kind, body in chunks(data):
        if kind == b"IHDR":
            return struct.unpack(">II", body[:8])
    raise ValueError("PNG file without IHDR")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    with open(sys.argv[2], "wb") as f:
        f.write(clean(data))


if __name__ == "__main__":
    main()
