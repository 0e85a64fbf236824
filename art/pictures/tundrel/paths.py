#!/usr/bin/env python3
"""Writes the frozen-river pieces of the line-following scene: other/path0.svg ... path23.svg.

    python3 art/pictures/tundrel/paths.py      then art/make

Every piece is 320 points wide (the canvas width) and placed by its centre, one above the other.
The river enters at the bottom and leaves at the top at x = 160, straight up and 64 points wide,
so any piece can follow any other. The scene reads the drawn frame beside the dot and calls a
pixel "off the river" when red, green and blue are all above 200: the river is drawn only in
colours below that, and everything on the snow around it only in colours above it, so nothing
but the river counts as the river. path0 is the start: a round pool 200 points above its bottom
edge, where the dot waits.
"""

import math
import os
import random

WIDTH = 320
CENTRE = 160
RIVER = 64  # width where pieces meet
DOT = 22  # the dot's picture, for the checks below
MARGIN = 38  # the river keeps this far from the screen's sides

# River colours: each has a channel at 200 or below (the scene's "on the river").
BANK = "#2F6E9A"
ICE = "#6BBCE8"
GLEAM = "#97D4F2"
CRACK = "#4A98CB"
FLOE = "#B4E1F6"
# Snow colours: every channel above 200 (the scene's "off the river").
DRIFT = "#EDF3F8"
DRIFT_SHADE = "#D9E4EE"
PINE = "#D2DFEC"
PINE_SHADE = "#C9D9E9"
SHADOW = "#6D8FAE"  # at 0.16 opacity over white: all channels above 220

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "other")


def smooth(u):
    u = min(max(u, 0.0), 1.0)
    return u * u * (3 - 2 * u)


def keyed(keys, t):
    """The value of (t, value) keys at t, eased between keys (zero slope at each key)."""
    if t <= keys[0][0]:
        return keys[0][1]
    for (t0, a), (t1, b) in zip(keys, keys[1:]):
        if t <= t1:
            return a + (b - a) * smooth((t - t0) / (t1 - t0))
    return keys[-1][1]


class Lane:
    def __init__(self, offsets, widths=None):
        self.offsets = offsets  # keys of (t, x offset from the centre)
        self.widths = widths or [(0, RIVER), (1, RIVER)]

    def at(self, v, h):
        t = v / h
        x = CENTRE + keyed(self.offsets, t)
        dv = 0.5
        slope = (keyed(self.offsets, (v + dv) / h) - keyed(self.offsets, (v - dv) / h)) / (2 * dv)
        half = keyed(self.widths, t) / 2 * math.sqrt(1 + slope * slope)
        return x, half, slope


class Piece:
    def __init__(self, height, lanes, pools=(), seed=0, note=""):
        self.h = height
        self.lanes = lanes
        self.pools = list(pools)  # (v, radius)
        self.seed = seed
        self.note = note


def fmt(n):
    s = f"{n:.2f}".rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def band(piece, lane, grow=0.0, shift=0.0, narrow=1.0, dx=0.0, dy=0.0):
    """The lane as a closed polygon, `grow` points wider on each side; `shift` moves it by a part
    of its half width; `narrow` scales its width. Runs past both ends so the ends stay opaque."""
    h = piece.h
    left, right = [], []
    v = -14.0
    while v <= h + 14.0:
        x, half, _ = lane.at(min(max(v, 0.0), h), h)
        half = half * narrow + grow
        x += shift * half
        y = h - v
        left.append((x - half + dx, y + dy))
        right.append((x + half + dx, y + dy))
        v += 2.0
    points = left + right[::-1]
    return "M" + " L".join(f"{fmt(px)} {fmt(py)}" for px, py in points) + " Z"


def circle(piece, pool, grow=0.0, dx=0.0, dy=0.0, fill="", extra=""):
    v, r = pool
    return (f'<circle cx="{fmt(CENTRE + dx)}" cy="{fmt(piece.h - v + dy)}" r="{fmt(r + grow)}" '
            f'fill="{fill}"{extra}/>')


def on_river(piece, x, v, clearance):
    """Whether (x, v) lies within `clearance` points of the river."""
    for lane in piece.lanes:
        for dv in (-clearance, 0, clearance):
            vv = min(max(v + dv, 0), piece.h)
            cx, half, _ = lane.at(vv, piece.h)
            if abs(x - cx) < half + clearance:
                return True
    for pv, r in piece.pools:
        if math.hypot(x - CENTRE, v - pv) < r + clearance:
            return True
    return False


def snow(piece, rng):
    """Drifts and little pines on the snow, pale enough to read as snow to the scene."""
    out = []
    tries = 0
    placed = []
    count = max(3, int(piece.h / 55))
    while len(placed) < count and tries < 400:
        tries += 1
        size = rng.uniform(10, 24)
        x = rng.uniform(size + 6, WIDTH - size - 6)
        v = rng.uniform(26, piece.h - 26)
        if on_river(piece, x, v, size + 12):
            continue
        if any(math.hypot(x - px, v - pv) < size + ps + 10 for px, pv, ps in placed):
            continue
        placed.append((x, v, size))
        y = piece.h - v
        if rng.random() < 0.45:
            # A little pine: three tiers over a drift.
            s = size * 0.55
            out.append(f'<ellipse cx="{fmt(x)}" cy="{fmt(y + s * 0.95)}" rx="{fmt(s * 1.1)}" '
                       f'ry="{fmt(s * 0.28)}" fill="{DRIFT_SHADE}"/>')
            for i, (w, top) in enumerate(((1.0, 0.1), (0.8, -0.45), (0.58, -0.95))):
                colour = PINE if i % 2 == 0 else PINE_SHADE
                out.append(
                    f'<path d="M{fmt(x)} {fmt(y + top * s - s * 0.75)} L{fmt(x + w * s * 0.8)} '
                    f'{fmt(y + top * s + s * 0.45)} L{fmt(x - w * s * 0.8)} '
                    f'{fmt(y + top * s + s * 0.45)} Z" fill="{colour}" stroke-linejoin="round"/>')
        else:
            # A drift: a low mound on its own shade.
            rx, ry = size, size * rng.uniform(0.34, 0.44)
            out.append(f'<ellipse cx="{fmt(x + 1.5)}" cy="{fmt(y + 0.6)}" rx="{fmt(rx * 1.08)}" '
                       f'ry="{fmt(ry * 0.32)}" fill="{DRIFT_SHADE}"/>')
            out.append(f'<path d="M{fmt(x - rx)} {fmt(y)} A{fmt(rx)} {fmt(ry)} 0 0 1 '
                       f'{fmt(x + rx)} {fmt(y)} Z" fill="{DRIFT}"/>')
            out.append(f'<path d="M{fmt(x - rx * 0.62)} {fmt(y - ry * 0.5)} A{fmt(rx * 0.7)} '
                       f'{fmt(ry * 0.75)} 0 0 1 {fmt(x - rx * 0.05)} {fmt(y - ry * 0.93)}" '
                       f'fill="none" stroke="#FFFFFF" stroke-width="1.4" stroke-linecap="round"/>')
    # A few flakes of frost.
    for _ in range(int(piece.h / 70)):
        x = rng.uniform(10, WIDTH - 10)
        v = rng.uniform(14, piece.h - 14)
        if on_river(piece, x, v, 10):
            continue
        y = piece.h - v
        r = rng.uniform(1.6, 2.6)
        out.append(f'<path d="M{fmt(x - r)} {fmt(y)} H{fmt(x + r)} M{fmt(x)} {fmt(y - r)} '
                   f'V{fmt(y + r)}" stroke="{DRIFT_SHADE}" stroke-width="0.9" '
                   f'stroke-linecap="round"/>')
    return out


def ice_detail(piece, rng):
    """Floes and sheen on the ice, kept clear of the banks and of the pieces' edges."""
    out = []
    lane = piece.lanes[0]
    v = rng.uniform(30, 60)
    while v < piece.h - 40:
        x, half, slope = lane.at(v, piece.h)
        y = piece.h - v
        side = rng.choice((-1, 1))
        if rng.random() < 0.5:
            fx = x + side * half * 0.35
            r = min(half * 0.28, 7.5)
            pts = []
            for k in range(6):
                a = k / 6 * 2 * math.pi + rng.uniform(-0.3, 0.3)
                rr = r * rng.uniform(0.7, 1.0)
                pts.append((fx + rr * math.cos(a), y + rr * 0.75 * math.sin(a)))
            out.append('<path d="M' + " L".join(f"{fmt(a)} {fmt(b)}" for a, b in pts) +
                       f' Z" fill="{FLOE}" stroke="{GLEAM}" stroke-width="0.8" '
                       'stroke-linejoin="round"/>')
        else:
            # A sheen: two short strokes along the flow.
            for k, (dx, length) in enumerate(((0.0, rng.uniform(12, 20)), (4.0, 7.0))):
                pts = []
                for j in range(4):
                    vv = min(v + k * 5 + length * j / 3, piece.h - 20)
                    cx, chalf, _ = lane.at(vv, piece.h)
                    pts.append((cx + side * (chalf * 0.42 + dx), piece.h - vv))
                out.append('<path d="M' + " L".join(f"{fmt(a)} {fmt(b)}" for a, b in pts) +
                           f'" fill="none" stroke="{FLOE}" stroke-width="1.8" '
                           'stroke-linecap="round" stroke-linejoin="round"/>')
        v += rng.uniform(48, 90)
    return out


def svg(piece, index):
    rng = random.Random(1000 + index * 7 + piece.seed)
    h = piece.h
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{fmt(h)}" '
             f'viewBox="0 0 {WIDTH} {fmt(h)}">',
             f'  <!-- River piece {index}: {piece.note}. Made by paths.py. -->',
             '  <defs><filter id="soft" x="-20%" y="-5%" width="140%" height="110%">'
             '<feGaussianBlur stdDeviation="2.4"/></filter></defs>']
    parts += ["  " + s for s in snow(piece, rng)]
    shadow = [f'<path d="{band(piece, lane, grow=3, dx=3.5, dy=2.5)}"/>' for lane in piece.lanes]
    shadow += [circle(piece, p, grow=3, dx=3.5, dy=2.5, fill=SHADOW) for p in piece.pools]
    parts.append(f'  <g fill="{SHADOW}" opacity="0.16" filter="url(#soft)">' + "".join(shadow) +
                 "</g>")
    for colour, grow in ((BANK, 2.5), (ICE, -1.0)):
        shapes = [f'<path d="{band(piece, lane, grow=grow)}"/>' for lane in piece.lanes]
        shapes += [circle(piece, p, grow=grow, fill=colour) for p in piece.pools]
        parts.append(f'  <g fill="{colour}">' + "".join(shapes) + "</g>")
    gleam = [f'<path d="{band(piece, lane, narrow=0.32, shift=-1.2)}"/>' for lane in piece.lanes]
    gleam += [circle(piece, (v, r), grow=-r * 0.42, dx=-r * 0.18, dy=-r * 0.18, fill=GLEAM)
              for v, r in piece.pools]
    parts.append(f'  <g fill="{GLEAM}">' + "".join(gleam) + "</g>")
    if index == 0:
        parts += start_marks(piece)  # in place of the ice's floes and sheen
    else:
        parts += ["  " + s for s in ice_detail(piece, rng)]
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def start_marks(piece):
    """Where the dot waits: a ring on the pool and chevrons up the river."""
    v, r = piece.pools[0]
    y = piece.h - v
    out = [f'  <circle cx="{CENTRE}" cy="{fmt(y)}" r="{fmt(DOT / 2 + 5)}" fill="none" '
           f'stroke="{CRACK}" stroke-width="2" stroke-dasharray="4.5 3.4"/>']
    for k in range(3):
        cy = y - r - 26 - k * 22
        out.append(f'  <path d="M{CENTRE - 12} {fmt(cy + 7)} L{CENTRE} {fmt(cy - 3)} '
                   f'L{CENTRE + 12} {fmt(cy + 7)}" fill="none" stroke="{GLEAM}" '
                   f'stroke-width="4" stroke-linecap="round" stroke-linejoin="round" '
                   f'opacity="{fmt(1 - k * 0.22)}"/>')
    return out


def mirror(keys):
    return [(t, -x) for t, x in keys]


def pieces():
    s = [(0, 0), (0.3, -50), (0.7, 50), (1, 0)]
    bump = [(0, 0), (0.5, -80), (1, 0)]
    wiggle = [(0, 0), (0.25, -45), (0.5, 0), (0.75, 45), (1, 0)]
    zigzag = [(0, 0), (0.2, 35), (0.4, -35), (0.6, 35), (0.8, -35), (1, 0)]
    swing = [(0, 0), (0.5, -88), (1, 0)]
    shelf = [(0, 0), (0.3, -70), (0.7, -70), (1, 0)]
    bend = [(0, 0), (0.5, -50), (1, 0)]
    narrow = [(0, RIVER), (0.5, 44), (1, RIVER)]
    meander = [(0, 0), (1 / 6, 25), (2 / 6, -25), (3 / 6, 25), (4 / 6, -25), (5 / 6, 25), (1, 0)]
    fast = [(0, 0), (0.3, -60), (1, 0)]
    hook = [(0, 0), (0.4, 70), (0.75, -30), (1, 0)]
    lane = [(0, RIVER), (0.5, 46), (1, RIVER)]
    return [
        Piece(420, [Lane([(0, 0), (1, 0)])], pools=[(200, 52)],
              note="the start, a pool where the dot waits"),
        Piece(240, [Lane([(0, 0), (1, 0)])], note="straight"),
        Piece(420, [Lane(s)], note="an S to the left first"),
        Piece(420, [Lane(mirror(s))], note="an S to the right first"),
        Piece(340, [Lane(bump)], note="out to the left and back"),
        Piece(340, [Lane(mirror(bump))], note="out to the right and back"),
        Piece(400, [Lane(wiggle)], note="a wiggle"),
        Piece(560, [Lane(zigzag)], note="a zigzag"),
        Piece(260, [Lane([(0, 0), (1, 0)], [(0, RIVER), (0.3, RIVER), (0.5, 42), (0.7, RIVER),
                                            (1, RIVER)])], note="straight through a narrow"),
        Piece(420, [Lane(bump[:1] + [(0.5, -55)] + bump[2:], lane),
                    Lane(mirror(bump[:1] + [(0.5, -55)] + bump[2:]), lane)],
              note="around an island"),
        Piece(460, [Lane(swing)], note="a long swing to the left"),
        Piece(460, [Lane(mirror(swing))], note="a long swing to the right"),
        Piece(400, [Lane(shelf)], note="over to the left, on, and back"),
        Piece(400, [Lane(mirror(shelf))], note="over to the right, on, and back"),
        Piece(300, [Lane(bend, narrow)], note="a narrowing bend to the left"),
        Piece(300, [Lane(mirror(bend), narrow)], note="a narrowing bend to the right"),
        Piece(540, [Lane(meander)], note="a meander"),
        Piece(320, [Lane([(0, 0), (1, 0)])], pools=[(160, 58)], note="through a pond"),
        Piece(380, [Lane(fast)], note="quickly left, slowly back"),
        Piece(380, [Lane(mirror(fast))], note="quickly right, slowly back"),
        Piece(480, [Lane([(0, 0), (0.5, -75), (1, 0)], [(0, RIVER), (0.5, 44), (1, RIVER)]),
                    Lane([(0, 0), (0.5, 75), (1, 0)], [(0, RIVER), (0.5, 44), (1, RIVER)])],
              note="around a wide island"),
        Piece(460, [Lane(hook)], note="a hook to the right"),
        Piece(460, [Lane(mirror(hook))], note="a hook to the left"),
        Piece(420, [Lane([(0, 0), (1, 0)], [(0, RIVER), (0.5, 48), (1, RIVER)]),
                    Lane([(0, 0), (0.5, 96), (1, 0)], [(0, RIVER), (0.5, 44), (1, RIVER)])],
              note="a loop to the right beside the straight way"),
    ]


def check(piece, index):
    """The promises the scene relies on: the same ends everywhere, room for the dot's probes,
    a slope a finger can follow, and the screen's sides left clear."""
    for lane in piece.lanes:
        for v in (0, piece.h):
            x, half, slope = lane.at(v, piece.h)
            assert abs(x - CENTRE) < 1e-6 and abs(half - RIVER / 2) < 1e-3, (index, v)
            assert abs(slope) < 1e-2, (index, v)
        v = 0.0
        while v <= piece.h:
            x, half, slope = lane.at(v, piece.h)
            width = 2 * half / math.sqrt(1 + slope * slope)
            assert width >= DOT + 2 + 18, (index, v, width)
            assert abs(slope) <= 1.0, (index, v, slope)
            assert x - half >= MARGIN and x + half <= WIDTH - MARGIN, (index, v, x, half)
            v += 1.0
    assert piece.h >= 200, index  # four pieces always reach past the top of a tall phone


def main():
    os.makedirs(OUT, exist_ok=True)
    all_pieces = pieces()
    assert len(all_pieces) == 24
    for index, piece in enumerate(all_pieces):
        check(piece, index)
        with open(os.path.join(OUT, f"path{index}.svg"), "w") as f:
            f.write(svg(piece, index))


if __name__ == "__main__":
    main()
