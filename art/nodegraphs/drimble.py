#!/usr/bin/env python3
"""Node graphs and ring layouts of the circle-avoiding scene.

    python3 drimble.py CONTENT_DIR

Writes into CONTENT_DIR/drimble/:

  dm_circles.ccbi             one ring: its halo, its band and a gloss. The scene colours every
                              direct child of the root; the gloss sits inside a plain node, so it
                              stays white.
  dm_smoke.ccbi               mist drifting along the top edge of the window (shown at 2x).
  endNode.ccbi, endNode_cn.ccbi
                              the end screen: a veil, the score card, the emblem and the buttons.
                              Tags the scene relies on: 11 (the light burst, shown at 1.5),
                              14 and 15 (where the score and the best score go), 50 (the menu)
                              holding 3 replay, 4 share, 5 leaderboard, 6 rating.
  bk.plist                    the ring layouts (format in docs/drimble-rings.md).

The end node is placed by the scene at (0, top - 960): its content is laid out against the top
edge, at y = 960 - (points below the top).
"""
import json
import math
import os
import sys
from pathlib import Path
from xml.sax.saxutils import escape

sys.dont_write_bytecode = True  # importing main_game must leave no __pycache__ behind
from main_game import clean  # noqa: E402

FOLDER = "drimble"

# --- writing -------------------------------------------------------------------------------------


def write_graph(out_dir, name, comment, root, timelines=None):
    doc = {"format": "bk.nodegraph", "version": 1, "comment": comment, "root": root}
    if timelines:
        doc["timelines"] = timelines
    text = json.dumps(clean(doc), indent=1, ensure_ascii=False) + "\n"
    (out_dir / name).write_text(text, encoding="utf-8")


def key(t, value, easing=None):
    k = {"time": t, "value": value}
    if easing:
        k["easing"] = easing
    return k


def wave(duration, low, high, cycles=1, start_high=False):
    """Keys going between `low` and `high`, `cycles` times over `duration`, eased both ways."""
    half = duration / cycles / 2
    keys = []
    for i in range(cycles * 2 + 1):
        up = (i % 2 == 0) == start_high
        keys.append(key(i * half, high if up else low, "easeInOut" if i < cycles * 2 else None))
    return keys


def sprite(file, position, **extra):
    s = {"type": "sprite", "file": file, "position": position}
    s.update(extra)
    return s


# --- the ring ----------------------------------------------------------------------------------

RING_SIDE = 180  # dm_circle.png, in points


def ring_graph(out):
    c = [RING_SIDE / 2, RING_SIDE / 2]
    root = {
        "type": "node", "id": "ring", "contentSize": [RING_SIDE, RING_SIDE],
        "anchor": [0.5, 0.5],
        "children": [
            sprite("dm_circle_glow.png", c, id="halo", opacity=150),
            sprite("dm_circle.png", c, id="band"),
            {"type": "node", "id": "gloss", "position": [0, 0],
             "children": [sprite("dm_circle_shine.png", c)]},
        ],
    }
    timelines = [{
        "name": "Default Timeline", "duration": 1.6, "autoplay": True,
        "next": "Default Timeline",
        "tracks": [{"node": "halo", "property": "opacity", "keys": wave(1.6, 110, 175)}],
    }]
    write_graph(out, "dm_circles.ccbi", "One ring of a ring group; the scene colours it.", root,
                timelines)


# --- the mist ------------------------------------------------------------------------------------

# (x, y, colour, opacity, drift) of each puff, in the graph's half-size points: the graph is
# shown at 2x with its origin on the middle of the top edge.
PUFFS = [
    (-70, -18, [170, 150, 255], 70, 14),
    (-10, -30, [255, 140, 200], 45, -12),
    (55, -16, [120, 210, 255], 60, 10),
    (100, -34, [190, 160, 255], 40, -16),
    (-115, -36, [255, 160, 215], 38, 12),
]
MIST_LOOP = 16.0


def smoke_graph(out):
    children, tracks = [], []
    for i, (x, y, colour, opacity, drift) in enumerate(PUFFS):
        pid = "puff%d" % i
        children.append(sprite("dm_smoke_01.png", [x, y], id=pid, color=colour, opacity=opacity,
                               scaleX=1.3, scaleY=1.0))
        tracks.append({"node": pid, "property": "position",
                       "keys": wave(MIST_LOOP, [x - drift, y], [x + drift, y],
                                    start_high=i % 2 == 0)})
        tracks.append({"node": pid, "property": "opacity",
                       "keys": wave(MIST_LOOP, int(opacity * 0.55), opacity, cycles=2,
                                    start_high=True)})
    root = {"type": "node", "id": "mist", "children": children}
    timelines = [{"name": "Default Timeline", "duration": MIST_LOOP, "autoplay": True,
                  "next": "Default Timeline", "tracks": tracks}]
    write_graph(out, "dm_smoke.ccbi", "Mist drifting along the top edge.", root, timelines)


# --- the end screen ------------------------------------------------------------------------------

TOP = 960  # the root's y of the window's top edge


def below_top(points):
    return TOP - points


def end_graph(out, name, suffix):
    words_x = 120
    numbers_x = 132
    root = {
        "type": "node", "id": "end", "contentSize": [320, TOP], "cascadeOpacity": True,
        "children": [
            {"type": "colorLayer", "id": "veil", "position": [0, below_top(1000)],
             "contentSize": [320, 1000], "color": [6, 7, 26], "opacity": 150},
            sprite("dm_end_rays.png", [160, below_top(108)], id="rays", tag=11),
            sprite("dm_end_panel.png", [160, below_top(190)], id="card"),
            sprite("dm_end_emblem.png", [160, below_top(106)], id="emblem"),
            sprite("dm_end_word_score%s.png" % suffix, [words_x, below_top(158)],
                   anchor=[1, 0.5]),
            {"type": "node", "id": "scoreAt", "tag": 14, "position": [numbers_x, below_top(161)]},
            sprite("dm_end_word_best%s.png" % suffix, [words_x, below_top(236)],
                   anchor=[1, 0.5]),
            {"type": "node", "id": "bestAt", "tag": 15, "position": [numbers_x, below_top(236)]},
            {"type": "menu", "id": "buttons", "tag": 50, "cascadeOpacity": True, "children": [
                {"type": "menuItem", "tag": 3, "normal": "dm_button_replay.png",
                 "position": [160, below_top(326)]},
                {"type": "menuItem", "tag": 4, "normal": "dm_button_share.png",
                 "position": [98, below_top(406)]},
                {"type": "menuItem", "tag": 5, "normal": "dm_button_rank.png",
                 "position": [160, below_top(406)]},
                {"type": "menuItem", "tag": 6, "normal": "dm_button_rate.png",
                 "position": [222, below_top(406)]},
            ]},
        ],
    }
    timelines = [{
        "name": "Default Timeline", "duration": 2.4, "autoplay": True, "next": "Default Timeline",
        "tracks": [
            {"node": "emblem", "property": "position",
             "keys": wave(2.4, [160, below_top(109)], [160, below_top(103)], start_high=True)},
            {"node": "rays", "property": "rotation", "keys": [key(0, 0), key(2.4, 30)]},
        ],
    }]
    write_graph(out, name, "The end screen of the circle-avoiding scene.", root, timelines)


# --- ring layouts -------------------------------------------------------------------------------
# Points of a 320 x 320 square, origin top-left, y down; the scene shows a group at 1.6 times
# twice these numbers, turning about the square's centre (160, 160). Every ring lies 26 to 47
# from the centre: the group's middle and the gaps between groups then stay clear of rings, so a
# careful player can rest there, and a group's rings never reach a neighbouring group's.
# tests/game/test_drimble_rings.cpp checks that each layout can be crossed by waiting for an
# opening.


def polar(d, degrees):
    a = math.radians(degrees)
    return (round(160 + d * math.cos(a), 1), round(160 - d * math.sin(a), 1))


def around(n, d, start=0.0, span=360.0):
    """`n` rings `d` from the centre: evenly round, or spread over an arc of `span` degrees."""
    step = span / n if span == 360.0 else span / (n - 1)
    return [polar(d, start + i * step) for i in range(n)]


LAYOUTS = [
    around(2, 40, 0),                                       # a bar
    around(2, 46, 90),                                      # a long bar
    around(3, 40, 90),                                      # a triangle
    around(3, 30, 30),                                      # a small triangle
    around(4, 42, 45),                                      # a square
    around(4, 47, 0),                                       # a wide square
    around(3, 44, 0, 100),                                  # a short arc
    around(4, 44, 0, 150),                                  # an arc
    around(5, 46, -30, 200),                                # a long arc
    around(3, 28, 0, 90),                                   # a tight arc
    around(2, 26, 0) + around(3, 48, 60),                   # two orbits
    around(2, 27, 90) + around(2, 47, 0),                   # a cross of two bars
    around(2, 28, 0) + around(2, 48, 90),                   # a wide cross
    [polar(26, 0), polar(40, 0), polar(26, 180), polar(40, 180)],  # a long double bar
    [polar(26, 90), polar(47, 90), polar(37, 270)],         # a lopsided bar
    around(2, 46, 0, 50),                                   # a close pair
    [polar(30, 60), polar(45, 60), polar(30, 120), polar(45, 120)],  # a V
    around(3, 48, 0),                                       # a wide triangle
    [polar(46, 0), polar(46, 40), polar(46, 80), polar(30, 120)],  # a hook
    [polar(27, 0), polar(37, 70), polar(47, 140)],          # a spiral
    [polar(46, 0), polar(42, 24), polar(37, 44), polar(31, 60)],  # a comet
    around(3, 46, 0, 70) + around(3, 46, 180, 70),          # twin arcs
    [polar(30, 0), polar(44, 0), polar(30, 180), polar(44, 180), polar(46, 90)],  # a gate
    [polar(26, 90), polar(34, 90), polar(42, 90), polar(47, 270)],  # a clock hand
    around(6, 47, 0, 250),                                  # a long six-ring arc
    around(2, 34, 0, 60) + around(2, 34, 180, 60),          # two beads
]

SEPARATOR = ";"


def layout_text(points):
    return SEPARATOR.join("{%g,%g}" % p for p in points)


def write_layouts(out):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<plist version="1.0">', "<array>"]
    lines += ["    <string>%s</string>" % escape(layout_text(p)) for p in LAYOUTS]
    lines += ["</array>", "</plist>", ""]
    (out / "bk.plist").write_text("\n".join(lines), encoding="utf-8")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: drimble.py CONTENT_DIR")
    out = Path(sys.argv[1]) / FOLDER
    os.makedirs(out, exist_ok=True)
    ring_graph(out)
    smoke_graph(out)
    end_graph(out, "endNode.ccbi", "")
    end_graph(out, "endNode_cn.ccbi", "_cn")
    write_layouts(out)


if __name__ == "__main__":
    main()
