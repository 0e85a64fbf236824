#!/usr/bin/env python3
"""Particle effects of the circle-avoiding scene, written into CONTENT_DIR/drimble/ (see
docs/particles.md).

    python3 drimble.py CONTENT_DIR

point.plist         the player's point: a bright glow that stays round while the point rests
                    and streams down behind it while it runs (the scene sets the gravity then).
bg_bottom_par.plist motes of light rising slowly from below the bottom edge.
p_bomb.plist        the burst when a ring catches the point: sparks of every ring colour flying
                    out and slowing down; it stops emitting at once and the system then goes.
"""
import os
import sys

sys.dont_write_bytecode = True
from sample import plist  # noqa: E402

POINT = [
    ("comment", "The player's point; written by art/particles/drimble.py."),
    ("totalParticles", 90),
    ("emissionRate", 150.0),
    ("duration", -1.0),
    ("lifetime", 0.42),
    ("lifetimeVariance", 0.12),
    ("startSize", 10.0),
    ("startSizeVariance", 2.0),
    ("endSize", 2.0),
    ("startColor", [190.0, 255.0, 245.0, 190.0]),
    ("startColorVariance", [20.0, 0.0, 10.0, 0.0]),
    ("endColor", [90.0, 170.0, 255.0, 0.0]),
    ("speed", 10.0),
    ("speedVariance", 6.0),
    ("angle", 90.0),
    ("angleVariance", 180.0),
    ("positionVarianceX", 1.5),
    ("positionVarianceY", 1.5),
    ("texture", "dm_spark.png"),
    ("blend", "additive"),
    ("positionType", "free"),
]

RISING = [
    ("comment", "Motes rising from the bottom; written by art/particles/drimble.py."),
    ("totalParticles", 70),
    ("emissionRate", 7.0),
    ("duration", -1.0),
    ("lifetime", 7.0),
    ("lifetimeVariance", 2.0),
    ("startSize", 5.0),
    ("startSizeVariance", 2.5),
    ("endSize", 2.0),
    ("startColor", [255.0, 170.0, 220.0, 200.0]),
    ("startColorVariance", [0.0, 70.0, 35.0, 40.0]),
    ("endColor", [150.0, 210.0, 255.0, 0.0]),
    ("speed", 26.0),
    ("speedVariance", 10.0),
    ("angle", 90.0),
    ("angleVariance", 12.0),
    ("positionVarianceX", 95.0),
    ("positionVarianceY", 4.0),
    ("tangentialAcceleration", 0.0),
    ("tangentialAccelerationVariance", 3.0),
    ("texture", "dm_spark.png"),
    ("blend", "additive"),
    ("positionType", "free"),
]

BOMB = [
    ("comment", "The burst when the point is caught; written by art/particles/drimble.py."),
    ("totalParticles", 90),
    ("emissionRate", 900.0),
    ("duration", 0.1),
    ("lifetime", 0.8),
    ("lifetimeVariance", 0.3),
    ("startSize", 7.0),
    ("startSizeVariance", 3.0),
    ("endSize", 1.0),
    ("startColor", [210.0, 210.0, 210.0, 255.0]),
    ("startColorVariance", [45.0, 45.0, 45.0, 0.0]),
    ("endColor", [255.0, 140.0, 210.0, 0.0]),
    ("endColorVariance", [0.0, 60.0, 45.0, 0.0]),
    ("speed", 175.0),
    ("speedVariance", 75.0),
    ("angle", 90.0),
    ("angleVariance", 180.0),
    ("radialAcceleration", -170.0),
    ("radialAccelerationVariance", 40.0),
    ("startSpin", 0.0),
    ("startSpinVariance", 180.0),
    ("endSpin", 0.0),
    ("endSpinVariance", 360.0),
    ("texture", "dm_star.png"),
    ("blend", "normal"),
    ("positionType", "free"),
]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: drimble.py CONTENT_DIR")
    folder = os.path.join(sys.argv[1], "drimble")
    os.makedirs(folder, exist_ok=True)
    for name, entries in (("point.plist", POINT), ("bg_bottom_par.plist", RISING),
                          ("p_bomb.plist", BOMB)):
        with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as out:
            out.write(plist(entries))


if __name__ == "__main__":
    main()
