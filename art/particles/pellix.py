#!/usr/bin/env python3
"""Particle effects of the one-dot scene, written into CONTENT_DIR/pellix/ (see
docs/particles.md).

ab_par.plist: the player's trail, yellow sparks thrown down behind the dot as the segments come
  down; the scene sets its emission rate from the combo meter (2 to 100 a second).
p_bomb.plist: the burst when the dot hits a red dot; a tenth of a second of sparks.
bestscore.plist: confetti of the game's four colours falling from above the screen on a new best.
"""
import os
import sys

sys.dont_write_bytecode = True
from sample import plist  # noqa: E402

TRAIL = [
    ("comment", "The player's trail; written by art/particles/pellix.py."),
    ("totalParticles", 140),
    ("emissionRate", 2.0),
    ("duration", -1.0),
    ("lifetime", 0.7),
    ("lifetimeVariance", 0.2),
    ("startSize", 9.0),
    ("startSizeVariance", 3.0),
    ("endSize", 1.5),
    ("startColor", [255.0, 230.0, 60.0, 230.0]),
    ("startColorVariance", [0.0, 25.0, 40.0, 0.0]),
    ("endColor", [255.0, 120.0, 0.0, 0.0]),
    ("speed", 240.0),
    ("speedVariance", 40.0),
    ("angle", 270.0),
    ("angleVariance", 7.0),
    ("positionVarianceX", 3.0),
    ("positionVarianceY", 2.0),
    ("blend", "additive"),
    ("positionType", "free"),
]

BOMB = [
    ("comment", "The burst on a red hit; written by art/particles/pellix.py."),
    ("totalParticles", 90),
    ("emissionRate", 900.0),
    ("duration", 0.1),
    ("lifetime", 0.7),
    ("lifetimeVariance", 0.25),
    ("startSize", 14.0),
    ("startSizeVariance", 6.0),
    ("endSize", 2.0),
    ("startColor", [255.0, 210.0, 40.0, 255.0]),
    ("startColorVariance", [0.0, 40.0, 30.0, 0.0]),
    ("endColor", [230.0, 0.0, 18.0, 0.0]),
    ("speed", 170.0),
    ("speedVariance", 90.0),
    ("angle", 90.0),
    ("angleVariance", 180.0),
    ("gravityY", -120.0),
    ("blend", "additive"),
    ("positionType", "free"),
]

CONFETTI = [
    ("comment", "Confetti on a new best; written by art/particles/pellix.py."),
    ("totalParticles", 160),
    ("emissionRate", 80.0),
    ("duration", 1.6),
    ("lifetime", 4.5),
    ("lifetimeVariance", 1.0),
    ("startSize", 9.0),
    ("startSizeVariance", 4.0),
    ("endSize", 6.0),
    ("startColor", [200.0, 150.0, 130.0, 255.0]),
    ("startColorVariance", [55.0, 105.0, 125.0, 0.0]),
    ("endColor", [200.0, 150.0, 130.0, 120.0]),
    ("endColorVariance", [55.0, 105.0, 125.0, 0.0]),
    ("speed", 110.0),
    ("speedVariance", 50.0),
    ("angle", 270.0),
    ("angleVariance", 25.0),
    ("gravityY", -40.0),
    ("positionVarianceX", 170.0),
    ("positionVarianceY", 10.0),
    ("startSpin", 0.0),
    ("endSpin", 360.0),
    ("endSpinVariance", 180.0),
    ("positionType", "free"),
]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: pellix.py CONTENT_DIR")
    folder = os.path.join(sys.argv[1], "pellix")
    os.makedirs(folder, exist_ok=True)
    for name, entries in (("ab_par.plist", TRAIL), ("p_bomb.plist", BOMB),
                          ("bestscore.plist", CONFETTI)):
        with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as out:
            out.write(plist(entries))


if __name__ == "__main__":
    main()
