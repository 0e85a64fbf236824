#!/usr/bin/env python3
"""Particle effects of the main game's explosions, written into CONTENT_DIR/publish/ (see
docs/particles.md). Both are short bursts of the engine's soft round dot, thrown out in the
emitter's own frame, which the game turns to point away from the globe's centre.

bk_spray.plist: sea spray thrown up where something hits the globe (bk_boom.ccbi), falling back
    towards the globe within the half second the explosion lasts.
bk_sparks.plist: hot sparks flying every way from the struck ship (bk_shipboom.ccbi).
"""
import os
import sys

sys.dont_write_bytecode = True
from sample import plist  # noqa: E402

SPRAY = [
    ("comment", "Sea spray of bk_boom.ccbi; written by art/particles/main_effects.py."),
    ("totalParticles", 24),
    ("emissionRate", 200.0),
    ("duration", 0.12),
    ("lifetime", 0.32),
    ("lifetimeVariance", 0.08),
    ("startSize", 5.0),
    ("startSizeVariance", 1.5),
    ("endSize", 2.0),
    ("startColor", [235.0, 248.0, 255.0, 255.0]),
    ("startColorVariance", [15.0, 5.0, 0.0, 0.0]),
    ("endColor", [140.0, 205.0, 245.0, 0.0]),
    ("speed", 95.0),
    ("speedVariance", 30.0),
    ("angle", 90.0),
    ("angleVariance", 40.0),
    ("gravityY", -320.0),
    ("positionVarianceX", 5.0),
    ("positionVarianceY", 2.0),
    ("blend", "normal"),
    ("positionType", "free"),
]

SPARKS = [
    ("comment", "Sparks of bk_shipboom.ccbi; written by art/particles/main_effects.py."),
    ("totalParticles", 36),
    ("emissionRate", 240.0),
    ("duration", 0.15),
    ("lifetime", 0.45),
    ("lifetimeVariance", 0.15),
    ("startSize", 5.0),
    ("startSizeVariance", 2.0),
    ("endSize", 1.0),
    ("startColor", [255.0, 236.0, 140.0, 255.0]),
    ("startColorVariance", [0.0, 20.0, 40.0, 0.0]),
    ("endColor", [255.0, 90.0, 30.0, 0.0]),
    ("speed", 110.0),
    ("speedVariance", 40.0),
    ("angle", 90.0),
    ("angleVariance", 180.0),
    ("gravityY", -60.0),
    ("positionVarianceX", 3.0),
    ("positionVarianceY", 3.0),
    ("blend", "additive"),
    ("positionType", "free"),
]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: main_effects.py CONTENT_DIR")
    folder = os.path.join(sys.argv[1], "publish")
    os.makedirs(folder, exist_ok=True)
    for name, entries in (("bk_spray.plist", SPRAY), ("bk_sparks.plist", SPARKS)):
        with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as out:
            out.write(plist(entries))


if __name__ == "__main__":
    main()
