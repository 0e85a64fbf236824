#!/usr/bin/env python3
"""Node graphs of the one-dot scene: the player's halo, the guide, the end screen and the 27
modes (the patterns of dots that come down).

    python3 pellix.py CONTENT_DIR

Writes CONTENT_DIR/pellix/*.ccbi. A mode's root sits at the middle of the screen's width; its
dots lie within +-148 points across and within half its extent up and down. A dot is a node
tagged by kind (red: untagged, blue: 4, green: 5) holding one sprite. Red dots are a neutral
picture tinted red, so the all-blue skill can tint them blue and back. The patterns start easy
(rows of blue, single walls with wide gaps) and grow harder down the table (narrow gaps,
slaloms, turning rings); every one leaves a way through for a dot kept 25 points clear of red.
"""
import math
import sys

sys.dont_write_bytecode = True  # importing main_game must leave no __pycache__ behind
from pathlib import Path  # noqa: E402

from main_game import key, timeline, track, write_graph  # noqa: E402

RED = [230, 0, 18]
HALF_WIDTH = 148  # the dot's reach across: the player is kept 12 points inside the screen
WALL_STEP = 28    # red dots this far apart make a wall the dot cannot slip through

# --- dots ---------------------------------------------------------------------------------------


def dot(kind, x, y):
    if kind == "r":
        picture = {"type": "sprite", "file": "pelx_red_dot.png", "color": RED}
        node = {"type": "node", "position": [x, y], "children": [picture]}
    elif kind == "b":
        picture = {"type": "sprite", "file": "pelx_bule_dot.png"}
        node = {"type": "node", "tag": 4, "position": [x, y], "children": [picture]}
    elif kind == "g":
        picture = {"type": "sprite", "file": "pelx_green_dot.png"}
        node = {"type": "node", "tag": 5, "position": [x, y], "children": [picture]}
    else:
        raise ValueError(kind)
    return node


def row(y, kind="r", gaps=(), x0=-HALF_WIDTH, x1=HALF_WIDTH, step=WALL_STEP):
    """Dots across at height y, leaving out the (centre, width) gaps."""
    out = []
    n = int(round((x1 - x0) / step))
    for i in range(n + 1):
        x = x0 + (x1 - x0) * i / n if n else x0
        if any(abs(x - c) < w / 2 for c, w in gaps):
            continue
        out.append((kind, x, y))
    return out


def line(p0, p1, n, kind):
    return [(kind, p0[0] + (p1[0] - p0[0]) * i / (n - 1), p0[1] + (p1[1] - p0[1]) * i / (n - 1))
            for i in range(n)]


def ring(r, n, kinds, cx=0.0, cy=0.0, start=90.0):
    """n dots round a circle; kinds(i) gives each one's kind (None leaves it out)."""
    out = []
    for i in range(n):
        k = kinds(i)
        if k is None:
            continue
        a = math.radians(start + 360.0 * i / n)
        out.append((k, cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def gap_fill(y, centre, kind="b", count=2, spread=24):
    """Blue dots in a gap, to lead the way through."""
    if count == 1:
        return [(kind, centre, y)]
    return [(kind, centre - spread / 2 + spread * i / (count - 1), y) for i in range(count)]


# --- modes ------------------------------------------------------------------------------------------


def mode_01():
    return row(0, "b", x0=-112, x1=112, step=32) + [("r", -140, 70), ("r", 140, -70)]


def mode_02():
    return line((-64, 40), (0, -24), 3, "b") + line((32, 8), (64, 40), 2, "b")


def mode_03_rotate():
    # A turning ring with a blue arc to slip through, blue at its heart.
    return ring(95, 14, lambda i: "b" if i in (5, 6, 7) else "r") + [("b", 0, 0)]


def mode_04():
    dots = []
    walls = [(-240, -90), (-80, 90), (80, -90), (240, 90)]
    for y, gap in walls:
        dots += row(y, gaps=[(gap, 110)]) + gap_fill(y, gap)
    for (y0, g0), (y1, g1) in zip(walls, walls[1:]):
        dots += line((g0, y0 + 40), (g1, y1 - 40), 3, "b")
    return dots


def mode_05():
    dots = []
    for j, y in enumerate((-100, -34, 34, 100)):
        for x in (-96, -48, 0, 48, 96):
            if (x, y) in ((0, -34), (0, 34)):
                continue
            dots.append(("b", x, y))
    return dots + [("g", 0, 0)]


def mode_06():
    return (row(-170, gaps=[(-60, 110)]) + gap_fill(-170, -60) +
            [("r", -130, 0), ("r", -110, 0), ("b", 0, 0), ("r", 130, 10), ("r", 110, 10)] +
            row(170, gaps=[(70, 110)]) + gap_fill(170, 70))


def mode_07():
    return (line((-130, -130), (130, 130), 10, "b") +
            line((-40, -130), (148, 58), 7, "r") + line((-148, -58), (40, 130), 7, "r"))


def mode_08():
    return row(0, gaps=[(0, 100)]) + gap_fill(0, 0) + row(90, "b", x0=-60, x1=60, step=30)


def mode_09():
    turns = [(-100, -220), (100, -110), (-100, 0), (100, 110), (-100, 220)]
    dots = []
    for (x0, y0), (x1, y1) in zip(turns, turns[1:]):
        dots += line((x0, y0), (x1, y1), 5, "b")[:-1]
    dots.append(("b",) + turns[-1])
    for x, y in turns:
        dots += [("r", -x + d, y) for d in (-28, 0, 28)]
    return dots


def mode_10():
    return ring(100, 14, lambda i: "b") + [("r", -14, 0), ("r", 14, 0), ("r", 0, 24)]


def mode_11():
    dots = []
    for x in (-74, 74):
        dots += [("r", x, y) for y in range(-120, 121, 30)]
    for x in (-120, 0, 120):
        dots += [("b", x, y) for y in (-90, -30, 30, 90)]
    return dots


def mode_12():
    return ring(62, 8, lambda i: "b") + [("g", 0, 0), ("r", -135, 0), ("r", 135, 0)]


def mode_13():
    # A diamond open at the bottom and the top, blue through the middle.
    dots = []
    for i in range(16):
        a = 2 * math.pi * i / 16
        x, y = 115 * math.sin(a), 115 * math.cos(a)
        # The outline of a diamond (|x| + |y| = r) through the circle's angle.
        s = 115 / (abs(math.sin(a)) + abs(math.cos(a)))
        x, y = s * math.sin(a), s * math.cos(a)
        if abs(x) < 50:
            continue
        dots.append(("r", x, y))
    return dots + [("b", 0, -50), ("b", 0, 0), ("b", 0, 50)]


def mode_14():
    return (row(-60, gaps=[(-80, 100)]) + gap_fill(-60, -80) +
            row(60, gaps=[(80, 100)]) + gap_fill(60, 80))


def mode_15():
    return [("r", 0, 0), ("b", -60, 0), ("b", 60, 0), ("b", -110, 0), ("b", 110, 0)]


def mode_16():
    # A funnel: wide at the bottom, a narrow way out at the top.
    arms = line((-148, -110), (-48, 110), 8, "r") + line((148, -110), (48, 110), 8, "r")
    return arms + line((0, -90), (0, 110), 5, "b")


def mode_17():
    return (row(0, gaps=[(-110, 100)]) + gap_fill(0, -110) +
            row(75, "b", x0=60, x1=140, step=40))


def mode_18():
    return (row(-110, gaps=[(100, 100)]) + gap_fill(-110, 100) +
            row(110, gaps=[(-100, 100)]) + gap_fill(110, -100) +
            line((80, -60), (-80, 60), 4, "b"))


def mode_19_rotate():
    dots = [("b", 0, 0)]
    for a in (0, 90, 180, 270):
        for r in (45, 72, 99):
            t = math.radians(a)
            dots.append(("r", r * math.cos(t), r * math.sin(t)))
    return dots


def mode_20():
    dots = []
    for j, y in enumerate((-90, -30, 30, 90)):
        for i, x in enumerate((-120, -60, 0, 60, 120)):
            dots.append(("r" if (i + j) % 2 == 0 else "b", x, y))
    return dots


def mode_21():
    return row(0, gaps=[(0, 84)]) + [("b", 0, 0), ("b", 0, 60), ("b", 0, -60)]


def mode_23_slide():
    return row(0, gaps=[(0, 100)]) + gap_fill(0, 0) + [("b", 0, 80), ("b", 0, -80)]


def mode_24():
    dots = []
    walls = [(-200, -100), (-100, 60), (0, -60), (100, 100), (200, 0)]
    for y, gap in walls:
        dots += row(y, gaps=[(gap, 92)]) + gap_fill(y, gap, count=1)
    return dots


def mode_25_rotate():
    ring_dots = ring(122, 20, lambda i: None if i % 10 in (0, 1, 9) else "r", start=0)
    return ring_dots + ring(62, 6, lambda i: "b") + [("g", 0, 0)]


def mode_26():
    return (row(-80, x0=-148, x1=-62) + row(-80, x0=42, x1=148) + [("b", -10, -80)] +
            [("r", -28, 0), ("r", 0, 0), ("r", 28, 0), ("b", -95, 0), ("b", 95, 0)] +
            row(80, x0=-148, x1=-42) + row(80, x0=62, x1=148) + [("b", 10, 80)])


def mode_27_slide():
    return (row(-70, gaps=[(0, 104)]) + gap_fill(-70, 0) +
            row(70, gaps=[(0, 104)]) + gap_fill(70, 0))


def mode_28():
    # A dense field with a winding way through it, a green dot at its end.
    def path_x(y):
        return 62 * math.sin(y / 48)
    dots = []
    for y in range(-110, 111, 44):
        for i in range(9):
            x = -140 + 35 * i
            if abs(x - path_x(y)) < 60:
                continue
            dots.append(("r", x, y))
        if y < 110:
            dots.append(("b", path_x(y + 22), y + 22))
    return dots + [("g", path_x(125), 125)]


# (file, extent, dots, animation) in table order; the extents are the scene's own table.
MODES = [
    ("pelx_mode_01.ccbi", 200, mode_01, None),
    ("pelx_mode_02.ccbi", 100, mode_02, None),
    ("pelx_mode_03_rotate.ccbi", 350, mode_03_rotate, ("spin", 9.0)),
    ("pelx_mode_04.ccbi", 600, mode_04, None),
    ("pelx_mode_05.ccbi", 300, mode_05, None),
    ("pelx_mode_06.ccbi", 480, mode_06, None),
    ("pelx_mode_07.ccbi", 300, mode_07, None),
    ("pelx_mode_08.ccbi", 250, mode_08, None),
    ("pelx_mode_09.ccbi", 500, mode_09, None),
    ("pelx_mode_10.ccbi", 300, mode_10, None),
    ("pelx_mode_11.ccbi", 300, mode_11, None),
    ("pelx_mode_12.ccbi", 200, mode_12, None),
    ("pelx_mode_13.ccbi", 250, mode_13, None),
    ("pelx_mode_14.ccbi", 200, mode_14, None),
    ("pelx_mode_15.ccbi", 100, mode_15, None),
    ("pelx_mode_16.ccbi", 270, mode_16, None),
    ("pelx_mode_17.ccbi", 200, mode_17, None),
    ("pelx_mode_18.ccbi", 300, mode_18, None),
    ("pelx_mode_19.ccbi", 350, mode_19_rotate, ("spin", 5.0)),
    ("pelx_mode_20.ccbi", 250, mode_20, None),
    ("pelx_mode_21.ccbi", 200, mode_21, None),
    ("pelx_mode_23.ccbi", 300, mode_23_slide, ("slide", 2.6, 50)),
    ("pelx_mode_24.ccbi", 500, mode_24, None),
    ("pelx_mode_25.ccbi", 400, mode_25_rotate, ("spin", 7.0)),
    ("pelx_mode_26.ccbi", 250, mode_26, None),
    ("pelx_mode_27.ccbi", 250, mode_27_slide, ("slide", 3.0, 64)),
    ("pelx_mode_28.ccbi", 250, mode_28, None),
]


def check_mode(name, extent, dots):
    assert len(dots) >= 2, name  # a root with one child would make that dot the container
    for kind, x, y in dots:
        assert abs(x) <= HALF_WIDTH + 1e-6, (name, x)
        assert abs(y) <= extent / 2 + 1e-6, (name, y)


def write_mode(out, name, extent, dots, animation):
    check_mode(name, extent, dots)
    nodes = [dot(k, x, y) for k, x, y in dots]
    root = {"type": "node", "id": "mode"}
    timelines = []
    if animation is None:
        root["children"] = nodes
    else:
        # One child holding the dots: the scene hit-tests the children of that container.
        holder = {"type": "node", "id": "dots", "children": nodes}
        root["children"] = [holder]
        if animation[0] == "spin":
            seconds = animation[1]
            keys = [key(0, 0), key(seconds, 360)]
            timelines.append(timeline("Default Timeline", seconds,
                                      [track("dots", "rotation", keys)],
                                      autoplay=True, next_name="Default Timeline",
                                      comment="Turns once round, again and again."))
        else:
            seconds, reach = animation[1], animation[2]
            keys = [key(0, [-reach, 0], "easeInOut"), key(seconds / 2, [reach, 0], "easeInOut"),
                    key(seconds, [-reach, 0])]
            timelines.append(timeline("Default Timeline", seconds,
                                      [track("dots", "position", keys)],
                                      autoplay=True, next_name="Default Timeline",
                                      comment="Slides the gaps from side to side."))
    write_graph(out, name, f"One-dot mode: {len(dots)} dots over {extent} points.", root,
                timelines)


# --- the player's halo ------------------------------------------------------------------------------


def halo(out):
    ring_sprite = {"type": "sprite", "id": "ring", "file": "pelx_yellow_dot_ring.png",
                   "scaleX": 0.4, "scaleY": 0.4, "opacity": 0}
    root = {"type": "node", "id": "halo", "children": [ring_sprite]}
    write_graph(out, "pelx_yellow_dot_halo.ccbi",
                "The flash round the player's dot on a blue hit (timeline \"halo\").", root, [
                    timeline("halo", 0.35, [
                        track("ring", "scale", [key(0, 0.35, "easeOut"), key(0.35, 1.25)]),
                        track("ring", "opacity", [key(0, 255, "easeIn"), key(0.35, 0)]),
                    ])])


# --- the guide ----------------------------------------------------------------------------------------


# Tags of the guide's three sample dots (PellixRules.h: kGuideRedTag, kGuideBlueTag, kGuideGreenTag).
GUIDE_RED, GUIDE_BLUE, GUIDE_GREEN = 31, 34, 35


def label(text, font, size, position, color=(255, 255, 255), **extra):
    node = {"type": "label", "text": text, "font": font, "fontSize": size,
            "position": position, "color": list(color)}
    node.update(extra)
    return node


def guide(out, name, font, words):
    drag, avoid, plus, sweep = words
    # The player's dot sits at (14, -20) from the screen's centre, where the guide is placed.
    children = [
        {"type": "sprite", "id": "left", "file": "pelx_guide_arrow.png", "position": [-24, -20],
         "scaleX": -1},
        {"type": "sprite", "id": "right", "file": "pelx_guide_arrow.png", "position": [52, -20]},
        label(drag, font, 16, [14, -62]),
        # The three kinds, tagged so that the scene can give each its colour mark.
        {"type": "sprite", "file": "pelx_red_dot.png", "color": RED, "position": [-96, 96],
         "tag": GUIDE_RED},
        {"type": "sprite", "file": "pelx_bule_dot.png", "position": [0, 96], "tag": GUIDE_BLUE},
        {"type": "sprite", "file": "pelx_green_dot.png", "position": [96, 96], "tag": GUIDE_GREEN},
        label(avoid, font, 12, [-96, 70], (255, 140, 150)),
        label(plus, font, 12, [0, 70], (120, 210, 255)),
        label(sweep, font, 12, [96, 70], (140, 240, 180)),
    ]
    root = {"type": "node", "id": "guide", "cascadeOpacity": True, "opacity": 0,
            "children": children}
    d = 4.4
    write_graph(out, name, "The guide shown at the first touch; it fades away by itself.", root, [
        timeline("Default Timeline", d, [
            track("guide", "opacity", [key(0, 0), key(0.3, 255), key(3.7, 255, "easeIn"),
                                       key(d, 0)]),
            track("left", "position", [key(i * 0.4, [-24 - (6 if i % 2 else 0), -20],
                                           "easeInOut") for i in range(11)]),
            track("right", "position", [key(i * 0.4, [52 + (6 if i % 2 else 0), -20],
                                            "easeInOut") for i in range(11)]),
        ], autoplay=True)])


# --- the end screen -------------------------------------------------------------------------------


def end_node(out, name, title, font, words):
    score_word, best_word = words
    caption = (174, 184, 255)
    children = [
        {"type": "colorLayer", "id": "shade", "position": [0, -300], "contentSize": [320, 1080],
         "color": [8, 10, 30], "opacity": 150, "z": -1},
        {"type": "sprite", "file": "pelx_end_panel.png", "position": [160, 250]},
        {"type": "sprite", "file": title, "position": [160, 388]},
        label(score_word, font, 11, [96, 338], caption),
        label(best_word, font, 11, [224, 338], caption),
        label("0", "codefontbold.ttf", 20, [96, 308], tag=5),
        label("0", "codefontbold.ttf", 20, [224, 308], (255, 223, 4), tag=6),
        {"type": "node", "tag": 9, "position": [160, 262]},
        {"type": "menu", "tag": 50, "children": [
            {"type": "menuItem", "tag": 3, "normal": "pelx_end_replay.png", "position": [160, 200]},
            {"type": "menuItem", "tag": 4, "normal": "pelx_end_share.png", "position": [70, 130]},
            {"type": "menuItem", "tag": 5, "normal": "pelx_end_rank.png", "position": [160, 130]},
            {"type": "menuItem", "tag": 6, "normal": "pelx_end_rate.png", "position": [250, 130]},
        ]},
    ]
    root = {"type": "node", "id": "end", "contentSize": [320, 480], "children": children}
    write_graph(out, name,
                "The end screen, laid out for 480 points: score (tag 5), best (6), the new-best "
                "badge's place (9) and the menu (50) of replay (3), share (4), leaderboard (5) "
                "and rating (6).", root, [])


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: pellix.py CONTENT_DIR")
    out = Path(argv[1]) / "pellix"
    out.mkdir(parents=True, exist_ok=True)
    for name, extent, make, animation in MODES:
        write_mode(out, name, extent, make(), animation)
    halo(out)
    guide(out, "pelx_word_guide.ccbi", "codefontbold.ttf", ("DRAG LEFT / RIGHT", "AVOID", "+1",
                                                              "SWEEP"))
    guide(out, "pelx_word_guide_cn.ccbi", "yh.ttf", ("左右拖动", "躲开", "+1", "全收"))
    end_node(out, "endNode.ccbi", "pelx_end_title.png", "codefontbold.ttf", ("SCORE", "BEST"))
    end_node(out, "endNode_cn.ccbi", "pelx_end_title_cn.png", "yh.ttf", ("得分", "最高"))


if __name__ == "__main__":
    main(sys.argv)
