#!/usr/bin/env python3
"""Node graphs of the main game's rounds: the sixteen obstacle patterns, the treasure box and the
two explosions.

    python3 main_rounds.py CONTENT_DIR

Writes CONTENT_DIR/publish/*.ccbi, reading picture sizes from the pictures already made (see
main_game.py, whose writing helpers it shares).

A pattern is a 320 x 480 root that the game puts with its centre on the globe's centre, turned
to one of eight directions. Its direct children are what the game checks every frame: a child of
exactly the coin's size (bk_coin.png, 17.5 x 17) is a coin, anything else an obstacle. Children
start well outside the globe (the game explodes a child within 70 points of the centre) and near
the edges of the design screen, so a player sees them coming.

- Patterns with "noA" in their name have no timeline: the game flies each child straight at the
  centre at 80 points a second (faster in later rounds). Their layout alone is the design.
- The others play "Default Timeline", which brings every child onto the globe or off every
  phone's screen (9:21 included) by its end. No timeline keys a child's visibility: the game hides
  a spent child and it must stay hidden.
"""
import math
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in art/nodegraphs
import main_game as mg  # noqa: E402  (the shared writing helpers)

key, track, timeline, sprite = mg.key, mg.track, mg.timeline, mg.sprite

# The pattern's root: the design screen, its centre on the globe's centre.
W, H = 320.0, 480.0
CX, CY = W / 2, H / 2
# Half the height of the tallest phone the game fits (9:21: 320 x 747 points), plus a margin: a
# child this far from the centre is out of sight on every screen.
OFF_SCREEN = 390.0
COIN = "bk_coin.png"

# Obstacles: the picture, and whether it falls foot first (so it is turned to face the globe).
KINDS = {
    "rock": ("bk_rock.png", False),
    "mine": ("bk_mine.png", False),
    "iceberg": ("bk_iceberg.png", True),
    "storm": ("bk_storm.png", True),
    "coin": (COIN, False),
}


def polar(r, degrees):
    """The point r from the centre in the direction `degrees` clockwise from straight up."""
    a = math.radians(degrees)
    return [CX + r * math.sin(a), CY + r * math.cos(a)]


def facing(p):
    """The clockwise rotation that turns a sprite's foot (its -y side) towards the centre."""
    dx, dy = CX - p[0], CY - p[1]
    return math.degrees(math.atan2(-dx, -dy))


def unwrap(angles):
    """Angles without jumps of a whole turn between neighbours, so rotations interpolate."""
    out = [angles[0]]
    for a in angles[1:]:
        while a - out[-1] > 180:
            a -= 360
        while a - out[-1] < -180:
            a += 360
        out.append(a)
    return out


class Pattern:
    def __init__(self, name, comment):
        self.name, self.comment = name, comment
        self.children, self.tracks = [], []
        self.count = {}

    def add(self, kind, at, **extra):
        picture, faces = KINDS[kind]
        n = self.count.get(kind, 0) + 1
        self.count[kind] = n
        node_id = f"{kind}{n}"
        if faces and "rotation" not in extra:
            extra["rotation"] = facing(at)
        self.children.append(sprite(node_id, picture, list(at), **extra))
        return node_id

    def move(self, node_id, keys):
        self.tracks.append(track(node_id, "position", keys))

    def turn(self, node_id, keys):
        self.tracks.append(track(node_id, "rotation", keys))

    def fade_out(self, node_id, start, end):
        self.tracks.append(track(node_id, "opacity", [key(0, 255), key(start, 255), key(end, 0)]))

    def write(self, out, duration=None):
        root = {"type": "node", "id": "pattern", "contentSize": [W, H], "anchor": [0.5, 0.5],
                "children": self.children}
        timelines = [timeline("Default Timeline", duration, self.tracks)] if duration else []
        assert (duration is None) == ("noA" in self.name), self.name
        mg.write_graph(out, self.name + ".ccbi", self.comment, root, timelines)


def path_keys(point_at, duration, step):
    """Position keys sampled along point_at(t) for t in 0..duration (linear between)."""
    n = max(1, round(duration / step))
    return [key(duration * i / n, point_at(duration * i / n)) for i in range(n + 1)]


def facing_keys(point_at, duration, step):
    n = max(1, round(duration / step))
    times = [duration * i / n for i in range(n + 1)]
    angles = unwrap([facing(point_at(t)) if t < duration else facing(point_at(t * 0.999))
                     for t in times])
    return [key(t, a) for t, a in zip(times, angles)]


def spiral_in(pattern, kind, r0, start, twist, duration, step=0.15, spin=0.0):
    """A child closing in on the centre from (r0, start) while its direction turns by `twist`."""
    def at(t):
        f = t / duration
        return polar(r0 * (1 - f), start + twist * f)
    node = pattern.add(kind, at(0))
    pattern.move(node, path_keys(at, duration, step))
    if KINDS[kind][1]:
        pattern.turn(node, facing_keys(at, duration, step))
    elif spin:
        pattern.turn(node, [key(0, 0), key(duration, spin)])
    return node


def straight(pattern, kind, start, end, duration, spin=0.0, fade=None, **extra):
    node = pattern.add(kind, start, **extra)
    pattern.move(node, [key(0, start), key(duration, end)])
    if spin:
        pattern.turn(node, [key(0, 0), key(duration, spin)])
    if fade:
        pattern.fade_out(node, *fade)
    return node


# --- animated patterns ---------------------------------------------------------------------------


def m_01(out):
    p = Pattern("test_m_01", "A net of mines over half the sky closes on the globe at once: "
                "sail round to the open half.")
    d = 3.4
    for a in range(-88, 89, 22):
        straight(p, "mine", polar(250, a), [CX, CY], d, spin=120)
    p.write(out, d)


def m_02(out):
    p = Pattern("test_m_02", "A pinwheel: three arms of tumbling rocks turn as they close in; "
                "keep between two arms.")
    d = 4.2
    for arm in (0, 120, 240):
        for r0 in (200, 235, 270):
            spiral_in(p, "rock", r0, arm, 100, d, spin=240)
    p.write(out, d)


def pincer(p, kind_of, radii, side_angle, sweep, d):
    for side in (-1, 1):
        for i, r0 in enumerate(radii):
            spiral_in(p, kind_of(i), r0, side * side_angle, -side * sweep, d)


def m_03(out):
    p = Pattern("test_m_03", "A pincer: two trains of icebergs sweep up from both sides and meet "
                "over the globe; wait at the top or under it.")
    d = 4.0
    pincer(p, lambda i: "iceberg", (250, 280, 310), 110, 70, d)
    p.write(out, d)


def front(p, row, d):
    """A row falling straight down across the globe; (x, how far behind the row's lead, kind).
    What the globe does not catch falls off the bottom of every screen and fades there."""
    travel = 250 + OFF_SCREEN + max(behind for _, behind, _ in row)
    for x, behind, kind in row:
        start = [CX + x, CY + 250 + behind]
        end = [start[0], start[1] - travel]
        # Storms fall foot first: straight down, not towards the centre.
        extra = {"rotation": 0} if KINDS[kind][1] else {}
        straight(p, kind, start, end, d, fade=(d - 0.6, d), **extra)


def m_04(out):
    p = Pattern("test_m_04", "A storm front sweeps across the globe: hide on the far side, or in "
                "one of the two narrow gaps beside the middle.")
    d = 5.6
    front(p, [(x, 0.3 * abs(x), "storm") for x in (-100, -50, 0, 50, 100)], d)
    p.write(out, d)


def stream_in(pattern, kind, r0, arrive_at, turn_rate, speed, duration, step=0.15):
    """A child flying in at a constant `speed` while its direction turns at `turn_rate` degrees
    a second, passing the ship's circle (92 points out) at `arrive_at`; children of one stream
    keep their spacing all the way in."""
    start = arrive_at - turn_rate * (r0 - 92.0) / speed

    def at(t):
        return polar(max(r0 - speed * t, 0.0), start + turn_rate * min(t, r0 / speed))
    node = pattern.add(kind, at(0))
    pattern.move(node, path_keys(at, duration, step))
    return node


def m_01_gold(out):
    p = Pattern("test_m_01_gold", "A curved stream of coins winds in; ride along under it to "
                "catch them one after another.")
    speed, turn_rate = 100.0, 20.0
    radii = [200 + 17 * i for i in range(10)]
    d = round(radii[-1] / speed + 0.1, 1)
    for i, r0 in enumerate(radii):
        stream_in(p, "coin", r0, -30 + 7 * i, turn_rate, speed, d)
    p.write(out, d)


def m_03_gold(out):
    p = Pattern("test_m_03_gold", "The pincer again, each train an iceberg followed by coins: let "
                "the iceberg pass, then take the coins.")
    d = 4.0
    pincer(p, lambda i: "iceberg" if i == 0 else "coin", (250, 285, 310, 335, 360), 110, 70, d)
    p.write(out, d)


def m_04_gold(out):
    p = Pattern("test_m_04_gold", "Golden rain: three columns of coins fall onto the top of the "
                "globe, mines pass by at the sides.")
    d = 5.6
    row = [(x, behind + 30 * k, "coin") for x, behind in ((-36, 20), (0, 0), (36, 20))
           for k in range(3)]
    row += [(-95, 10, "mine"), (95, 10, "mine")]
    front(p, row, d)
    p.write(out, d)


# --- patterns without animation --------------------------------------------------------------------


def layout(name, comment, items):
    """items: (kind, r, direction) of children flown straight in by the game."""
    p = Pattern(name, comment)
    for kind, r, a in items:
        assert r > 100, (name, r)
        p.add(kind, polar(r, a))
    return p


def layout_xy(p, kind, x, y):
    assert math.hypot(x, y) > 100
    p.add(kind, [CX + x, CY + y])


def unanimated(out):
    layout("test_m_05_noA", "A volley of rocks from one side, one after another: move out of "
           "their way once.",
           [("rock", 170, 0), ("rock", 200, 12), ("rock", 230, -12), ("rock", 260, 6),
            ("rock", 290, -6)]).write(out)
    layout("test_m_05_noA_gold", "A lane of coins between two lines of rocks: sit in the lane "
           "and let the coins come.",
           [("coin", 150 + 25 * i, 0) for i in range(6)] +
           [("rock", 200, 28), ("rock", 200, -28), ("rock", 260, 30),
            ("rock", 260, -30)]).write(out)
    # The farthest mine is 240 points out: the pattern lives 240 / 80 + 1.7 = 4.7 s.
    layout("test_m_06_noA", "A cross of mines from four sides: wait on a diagonal.",
           [("mine", r, a) for a in (0, 90, 180, 270) for r in (200, 240)]).write(out)
    p = Pattern("test_m_07_noA_hori", "Rocks from the left and the right at once: stay at the "
                "top or the bottom of the globe.")
    for side in (-1, 1):
        for x, y in ((190, 0), (215, 24), (215, -24), (250, 0)):
            layout_xy(p, "rock", side * x, y)
    p.write(out)
    layout("test_m_08_noA", "A half shell of icebergs: get to the other half of the globe.",
           [("iceberg", 230, a) for a in range(-77, 78, 22)]).write(out)
    layout("test_m_09_noA", "Three clusters of mines from three sides: find the gap between two.",
           [("mine", r, c + da) for c in (0, 120, 240)
            for r, da in ((205, 0), (235, -9), (235, 9))]).write(out)
    layout("test_m_010_noA", "Two rings of rocks, the outer one turned half a step: dodge the "
           "first, then shift for the second.",
           [("rock", 175, 45 * k) for k in range(8)] +
           [("rock", 250, 22.5 + 45 * k) for k in range(8)]).write(out)
    layout("test_m_012_noA", "A spiral of storm clouds arriving one after another round the "
           "globe: run ahead of it or through it.",
           [("storm", 150 + 12 * i, 30 * i) for i in range(12)]).write(out)
    p = Pattern("test_m_013_noA", "A wall of mines from one side and icebergs from the other: "
                "the sides of the globe are safe.")
    for x in range(-150, 151, 30):
        layout_xy(p, "mine", x, 230)
    for x, y in ((-35, -235), (0, -250), (35, -235)):
        layout_xy(p, "iceberg", x, y)
    p.write(out)


# --- the treasure box ------------------------------------------------------------------------------

# The game puts the box 45 points out from the globe's centre, below the globe's own layers, so
# only what lies beyond the sea's rim (75 points out) shows: the chest floats in the surf.
CHEST_LIFT = 36.0


def treasure_box(pics, out):
    w, h = pics.size("bk_box.png")
    gw, gh = pics.size("bk_glint.png")
    c = [w / 2, h / 2 + CHEST_LIFT]

    def at(dy):
        return [c[0], c[1] + dy]

    glint_at = [c[0] + 6.5, c[1] + 5.5]
    children = [
        sprite("chest", "bk_box.png", c),
        sprite("glint", "bk_glint.png", glint_at, scaleX=0, scaleY=0),
    ]
    arrive = timeline("Default Timeline", 0.6, [
        track("chest", "position", [key(0, at(70), "backOut"), key(0.45, at(0))]),
        track("chest", "scale", [key(0, 0.6, "easeOut"), key(0.45, 1.0)]),
        track("chest", "opacity", [key(0, 0), key(0.12, 255)]),
        track("glint", "scale", [key(0, 0), key(0.4, 0, "backOut"), key(0.55, 1.2, "easeIn"),
                                 key(0.6, 0)]),
    ], autoplay=True, next_name="bob", comment="Dropped onto the globe: it falls and bounces.")
    bob = timeline("bob", 2.4, [
        track("chest", "position", mg.wave(2.4, 2.4, at(-1.5), at(1.5), start_high=False)),
        track("chest", "rotation", mg.rocking_keys(2.4, 5.0)),
        track("glint", "scale", [key(0, 0), key(0.6, 0, "easeOut"), key(0.85, 1.0, "easeIn"),
                                 key(1.15, 0)]),
        track("glint", "rotation", [key(0, 0), key(2.4, 90)]),
    ], next_name="bob", comment="Floating in the surf, with a twinkle of gold.")
    down = timeline("down", 0.5, [
        track("chest", "position", [key(0, at(0), "easeOut"), key(0.12, at(9), "easeIn"),
                                    key(0.5, at(-42))]),
        track("chest", "scale", [key(0, 1.0, "easeOut"), key(0.12, 1.15, "easeIn"),
                                 key(0.5, 0.5)]),
        track("chest", "rotation", [key(0, 0), key(0.5, -25)]),
        track("chest", "opacity", [key(0, 255), key(0.3, 255), key(0.5, 0)]),
        track("glint", "scale", [key(0, 1.6, "easeOut"), key(0.25, 0)]),
    ], comment="Collected or knocked away: it hops and sinks out of sight.")
    root = mg.box_root("box", [w, h], children)
    mg.write_graph(out, "bk_earth_box.ccbi",
                   "A treasure box floating on the globe. The game plays \"down\" when the ship "
                   "collects it or an obstacle knocks it away, and removes it afterwards.",
                   root, [arrive, bob, down])


# --- explosions ------------------------------------------------------------------------------------


def boom(pics, out):
    """Where a child reaches the globe: a flash and a plume of sea water. The game turns it to
    point away from the globe's centre, 55 points out, under the globe's layers, and removes it
    after 0.5 s."""
    w, h = 40.0, 50.0
    base = [w / 2, h / 2]
    flash_at = [base[0], base[1] + 24]
    splash_at = [base[0], base[1] + 11]
    children = [
        sprite("flash", "bk_flash.png", flash_at, scaleX=0.3, scaleY=0.3),
        sprite("splash", "bk_splash.png", splash_at, anchor=[0.5, 0], scaleX=0.9, scaleY=0.1),
        {"type": "particles", "id": "spray", "file": "bk_spray.plist",
         "position": [base[0], base[1] + 26]},
    ]
    tl = timeline("Default Timeline", 0.5, [
        track("flash", "scale", [key(0, 0.3, "easeOut"), key(0.12, 1.0, "easeIn"),
                                 key(0.32, 0.55)]),
        track("flash", "opacity", [key(0, 255), key(0.12, 255, "easeIn"), key(0.32, 0)]),
        track("flash", "rotation", [key(0, 0), key(0.32, 40)]),
        track("splash", "scale", [key(0, [0.9, 0.1], "easeOut"), key(0.16, [1.0, 1.05],
                                                                       "easeInOut"),
                                  key(0.5, [1.15, 0.55])]),
        track("splash", "opacity", [key(0, 255), key(0.25, 255, "easeIn"), key(0.5, 0)]),
    ], autoplay=True)
    mg.write_graph(out, "bk_boom.ccbi", boom.__doc__.replace("\n    ", " "),
                   mg.box_root("boom", [w, h], children), [tl])


def ship_boom(pics, out):
    """Where the ship is struck: a flash, a shock ring, smoke and sparks. The game centres it on
    the ship for the 1.0 s the ship cannot be struck again."""
    w, h = pics.size("bk_ring.png")
    c = [w / 2, h / 2]
    puffs = [(-150, 22), (-70, 20), (10, 24), (90, 19), (165, 23)]
    children = [sprite("ring", "bk_ring.png", c, scaleX=0.2, scaleY=0.2)]
    tracks = [
        track("ring", "scale", [key(0, 0.2, "easeOut"), key(0.5, 1.7)]),
        track("ring", "opacity", [key(0, 255), key(0.15, 255, "easeIn"), key(0.5, 0)]),
    ]
    for i, (a, dist) in enumerate(puffs):
        pid = f"puff{i + 1}"
        r = math.radians(a)
        end = [c[0] + dist * math.sin(r), c[1] + dist * math.cos(r)]
        children.append(sprite(pid, "bk_puff.png", c, scaleX=0.3, scaleY=0.3, opacity=0))
        tracks += [
            track(pid, "position", [key(0, c, "easeOut"), key(0.9, end)]),
            track(pid, "scale", [key(0, 0.3, "easeOut"), key(0.45, 1.1), key(1.0, 1.25)]),
            track(pid, "opacity", [key(0, 0), key(0.08, 235), key(0.5, 200, "easeIn"),
                                   key(1.0, 0)]),
            track(pid, "rotation", [key(0, a * 0.2), key(1.0, a * 0.2 + (40 if i % 2 else -40))]),
        ]
    children += [
        sprite("flash", "bk_flash.png", c, scaleX=0.2, scaleY=0.2),
        {"type": "particles", "id": "sparks", "file": "bk_sparks.plist", "position": c},
    ]
    tracks += [
        track("flash", "scale", [key(0, 0.2, "easeOut"), key(0.14, 1.25, "easeIn"),
                                 key(0.45, 0.5)]),
        track("flash", "opacity", [key(0, 255), key(0.2, 255, "easeIn"), key(0.45, 0)]),
        track("flash", "rotation", [key(0, 0), key(0.45, -50)]),
    ]
    tl = timeline("Default Timeline", 1.0, tracks, autoplay=True)
    mg.write_graph(out, "bk_shipboom.ccbi", ship_boom.__doc__.replace("\n    ", " "),
                   mg.box_root("shipboom", [w, h], children), [tl])


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: main_rounds.py CONTENT_DIR")
    pics = mg.Pictures(argv[1])
    out = Path(argv[1]) / "publish"
    out.mkdir(parents=True, exist_ok=True)
    for make in (m_01, m_02, m_03, m_04, m_01_gold, m_03_gold, m_04_gold, unanimated):
        make(out)
    treasure_box(pics, out)
    boom(pics, out)
    ship_boom(pics, out)


if __name__ == "__main__":
    main(sys.argv)
