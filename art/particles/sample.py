#!/usr/bin/env python3
"""Writes the sample particle effect into CONTENT_DIR/sample/ (see docs/particles.md).

sample_spray.plist: a light-blue additive spray thrown up and back from the stern of the sample
boat, falling under gravity; it runs forever and stays where it was thrown (free particles).
"""
import os
import sys
from xml.sax.saxutils import escape

SPRAY = [
    ("comment", "Sample spray behind the boat; written by art/particles/sample.py."),
    ("totalParticles", 60),
    ("emissionRate", 40.0),
    ("duration", -1.0),
    ("lifetime", 0.8),
    ("lifetimeVariance", 0.2),
    ("startSize", 9.0),
    ("startSizeVariance", 3.0),
    ("endSize", 2.0),
    ("startColor", [200.0, 235.0, 255.0, 255.0]),
    ("startColorVariance", [30.0, 20.0, 0.0, 0.0]),
    ("endColor", [120.0, 190.0, 255.0, 0.0]),
    ("speed", 60.0),
    ("speedVariance", 20.0),
    ("angle", 140.0),
    ("angleVariance", 20.0),
    ("gravityX", 0.0),
    ("gravityY", -140.0),
    ("positionVarianceX", 3.0),
    ("positionVarianceY", 2.0),
    ("texture", "sample_spark.png"),
    ("blend", "additive"),
    ("positionType", "free"),
]


def value(v):
    if isinstance(v, str):
        return "<string>%s</string>" % escape(v)
    if isinstance(v, int):
        return "<integer>%d</integer>" % v
    if isinstance(v, float):
        return "<real>%r</real>" % v
    return "<array>%s</array>" % "".join(value(x) for x in v)


def plist(entries):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<plist version="1.0">', "<dict>"]
    lines += ["    <key>%s</key>%s" % (escape(k), value(v)) for k, v in entries]
    lines += ["</dict>", "</plist>", ""]
    return "\n".join(lines)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: sample.py CONTENT_DIR")
    folder = os.path.join(sys.argv[1], "sample")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "sample_spray.plist"), "w", encoding="utf-8",
              newline="\n") as out:
        out.write(plist(SPRAY))


if __name__ == "__main__":
    main()
