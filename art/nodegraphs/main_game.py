#!/usr/bin/env python3
"""Node graphs of the main game: the sky, the sun and moon, the globe layers, the ten ships and
the two cut-scene figures.

    python3 main_game.py CONTENT_DIR

Writes CONTENT_DIR/publish/*.ccbi. Content sizes come from the pictures already made in
CONTENT_DIR/publish/resources-iphonehd (2 pixels a point), so a redrawn picture keeps its graph
in step. The output is a pure function of those sizes: the same pictures give the same bytes.
"""
import json
import struct
import sys
from pathlib import Path

PICTURES = "publish/resources-iphonehd"

# One day in the sky, in seconds. The sky and the sun and moon share it and both start when the
# scene is made, so they stay in step: the sun sets as the sky turns to dusk.
DAY = 60.0

# The sky pictures reach this far above and below the 320 x 480 design screen, so taller phones
# (up to 9:21) see sky to their edges. Heights below are in design-screen points and are shifted
# by it into the pictures' taller roots.
BAND = 80.0

# The sun and the moon ride opposite ends of one arm turning about a point below the globe, so
# each sinks fully out of sight at the sides and stays out of sight at the bottom. The arm turns
# slowly while one of them is in the sky and quickly while neither is.
ORBIT_CENTRE_Y = 150.0  # in the 320 x 480 design screen
ORBIT_RADIUS = 250.0
SUN_START = -40.0  # morning: the title screen opens with the sun up on the left
# The sun (or the moon) is out of sight at the sides beyond this angle from the top.
HIDDEN_AT = 52.0
ARC_SECONDS = {"day": 26.0, "dusk": 6.0, "night": 22.0, "dawn": 6.0}


def sun_angle_keys():
    """(time, angle of the sun) at the corners of the day; linear between them."""
    day_speed = (2 * HIDDEN_AT) / ARC_SECONDS["day"]
    sunset = (HIDDEN_AT - SUN_START) / day_speed
    moonrise = sunset + ARC_SECONDS["dusk"]
    moonset = moonrise + ARC_SECONDS["night"]
    sunrise = moonset + ARC_SECONDS["dawn"]
    assert abs(sunrise + (360 + SUN_START - (360 - HIDDEN_AT)) / day_speed - DAY) < 1e-6
    return [(0.0, SUN_START), (sunset, HIDDEN_AT), (moonrise, 180 - HIDDEN_AT),
            (moonset, 180 + HIDDEN_AT), (sunrise, 360 - HIDDEN_AT), (DAY, 360 + SUN_START)]


_ANGLES = sun_angle_keys()
SUNSET, MOONRISE, MOONSET, SUNRISE = (t for t, _ in _ANGLES[1:5])

# Cloud colours through the day (the day sky, dusk, night).
CLOUD_DAY = [255, 255, 255]
CLOUD_DUSK = [255, 196, 186]
CLOUD_NIGHT = [96, 110, 168]


# --- writing -------------------------------------------------------------------------------------


def num(v):
    """Rounded so the files stay short and the same on every machine."""
    r = round(float(v), 3)
    if r == int(r):
        return int(r)
    return r


def clean(value):
    if isinstance(value, dict):
        return {k: clean(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [clean(v) for v in value]
    if isinstance(value, float):
        return num(value)
    return value


def is_leaf(value):
    if isinstance(value, dict):
        return all(not isinstance(v, (dict, list)) or
                   (isinstance(v, list) and all(not isinstance(x, (dict, list)) for x in v))
                   for v in value.values())
    return False


def dump(value, indent=0):
    """JSON with one key frame (or other small object) a line."""
    pad = "  " * indent
    if isinstance(value, dict) and value and not is_leaf(value):
        items = [f'{pad}  {json.dumps(k)}: {dump(v, indent + 1).lstrip()}'
                 for k, v in value.items()]
        return pad + "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list) and value and any(isinstance(v, (dict, list)) for v in value):
        items = [dump(v, indent + 1) for v in value]
        return pad + "[\n" + ",\n".join(items) + "\n" + pad + "]"
    return pad + json.dumps(value, separators=(", ", ": "))


def write_graph(out_dir, name, comment, root, timelines):
    doc = {"format": "bk.nodegraph", "version": 1, "comment": comment, "root": root}
    if timelines:
        doc["timelines"] = timelines
    text = dump(clean(doc)) + "\n"
    (out_dir / name).write_text(text, encoding="utf-8")


# --- reading picture sizes -----------------------------------------------------------------------


class Pictures:
    def __init__(self, content_dir):
        self.dir = Path(content_dir) / PICTURES

    def size(self, name):
        """Size in points of a made picture."""
        path = self.dir / name
        try:
            head = path.read_bytes()[:24]
        except OSError:
            sys.exit(f"main_game.py: {path} is missing (run art/make, which makes pictures first)")
        if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
            sys.exit(f"main_game.py: {path} is not a PNG file")
        w, h = struct.unpack(">II", head[16:24])
        return [w / 2, h / 2]


# --- building blocks -----------------------------------------------------------------------------


def key(t, value, easing=None, rate=None):
    k = {"time": t, "value": value}
    if easing:
        k["easing"] = easing
    if rate is not None:
        k["rate"] = rate
    return k


def track(node, prop, keys):
    return {"node": node, "property": prop, "keys": keys}


def timeline(name, duration, tracks, autoplay=False, next_name=None, comment=None):
    t = {"name": name}
    if comment:
        t["comment"] = comment
    t["duration"] = duration
    if autoplay:
        t["autoplay"] = True
    if next_name:
        t["next"] = next_name
    t["tracks"] = tracks
    return t


def sprite(node_id, file, position, **extra):
    s = {"type": "sprite", "id": node_id, "file": file, "position": position}
    s.update(extra)
    return s


def box_root(node_id, size, children, **extra):
    """A root the code places by its centre: the content size of its picture, anchor centred."""
    r = {"type": "node", "id": node_id, "contentSize": size, "anchor": [0.5, 0.5]}
    r.update(extra)
    r["children"] = children
    return r


def wave(duration, period, low, high, start_high=False, easing="easeInOut"):
    """Key frames going between `low` and `high` every half `period` (whole periods only)."""
    cycles = max(1, round(duration / period))
    half = duration / cycles / 2
    keys = []
    for i in range(cycles * 2 + 1):
        up = (i % 2 == 0) == start_high
        keys.append(key(i * half, high if up else low, easing if i < cycles * 2 else None))
    return keys


def segments(duration, stops, easing="easeInOut"):
    """Key frames from (time, value) stops, held where two stops share a value."""
    keys = []
    for i, (t, v) in enumerate(stops):
        keys.append(key(t, v, easing if i + 1 < len(stops) else None))
    assert keys[-1]["time"] <= duration
    return keys


def drift(duration, start_x, y, left, right, laps):
    """A cloud crossing between `left` and `right` |laps| times a loop (leftwards when laps is
    negative), starting at `start_x`: past the far edge it jumps back to the near one, out of
    sight."""
    span = right - left
    speed = span * abs(laps) / duration
    sign = 1 if laps > 0 else -1
    enter, leave = (left, right) if sign > 0 else (right, left)
    keys = [key(0, [start_x, y])]
    x, t = start_x, 0.0
    while True:
        t_edge = t + abs(leave - x) / speed
        if t_edge >= duration - 1e-9:
            break
        keys.append(key(t_edge, [leave, y]))
        keys.append(key(t_edge, [enter, y]))
        x, t = enter, t_edge
    keys.append(key(duration, [x + sign * (duration - t) * speed, y]))
    return keys


# --- the sky -------------------------------------------------------------------------------------

# The sky: dusk comes in as the sun goes down the right side, night as the moon rises on the
# left, and the day comes back while neither is up, before the sun rises.
DUSK_IN = (SUNSET - 6.0, SUNSET + 1.0)
NIGHT_IN = (MOONRISE - 3.0, MOONRISE + 3.0)
NIGHT_OUT = (MOONSET, SUNRISE)


def cloud_colours():
    # Tinted with the sky: day, dusk while the dusk picture shows, night, back to day.
    stops = [
        (0, CLOUD_DAY), (DUSK_IN[0], CLOUD_DAY), (DUSK_IN[1], CLOUD_DUSK),
        (NIGHT_IN[0], CLOUD_DUSK), (NIGHT_IN[1], CLOUD_NIGHT), (NIGHT_OUT[0], CLOUD_NIGHT),
        (NIGHT_OUT[1], CLOUD_DAY), (DAY, CLOUD_DAY),
    ]
    return segments(DAY, stops)


def bg_change(pics, out):
    size = pics.size("bk_bg_day.png")
    w, h = size
    c = [w / 2, h / 2]
    # Far clouds: faint and slow, out of the band of the score and lives at the top. The game
    # scales the root 1.2 about its centre, so x from -70 to w + 70 starts and ends out of sight.
    clouds = [
        ("cloud_far_a", "bk_cloud_02.png", 60, 345, 190, -1),
        ("cloud_far_b", "bk_cloud_01.png", 250, 150, 200, -1),
        ("cloud_far_c", "bk_cloud_02.png", 110, 80, 170, -1),
    ]
    children = [
        sprite("day", "bk_bg_day.png", c),
        sprite("dusk", "bk_bg_dusk.png", c, opacity=0),
        sprite("night", "bk_bg_night.png", c, opacity=0),
    ]
    tracks = [
        # Dusk fades in over the day; night over dusk; night fades out over the day (dusk is
        # cleared under the night, where it does not show).
        track("dusk", "opacity", segments(DAY, [
            (0, 0), (DUSK_IN[0], 0), (DUSK_IN[1], 255), (NIGHT_IN[1], 255), (NIGHT_IN[1] + 1, 0),
            (DAY, 0)])),
        track("night", "opacity", segments(DAY, [
            (0, 0), (NIGHT_IN[0], 0), (NIGHT_IN[1], 255), (NIGHT_OUT[0], 255),
            (NIGHT_OUT[1], 0), (DAY, 0)])),
    ]
    for cid, file, x, y, opacity, laps in clouds:
        y += BAND
        children.append(sprite(cid, file, [x, y], opacity=opacity))
        tracks.append(track(cid, "position", drift(DAY, x, y, -70, w + 70, laps)))
        tracks.append(track(cid, "color", cloud_colours()))
    root = box_root("sky", size, children)
    write_graph(out, "bk_bg_change.ccbi",
                "The sky through a day: day, dusk and night pictures cross-fading, far clouds "
                "drifting and taking the colour of the hour. Loops.",
                root, [timeline("Default Timeline", DAY, tracks, autoplay=True,
                                next_name="Default Timeline")])


def sunmoon(pics, out):
    w, h = pics.size("bk_bg_day.png")
    r = ORBIT_RADIUS
    # Both stay upright while the arm turns (and the moon sways a little, asleep).
    turn = [key(t, a) for t, a in _ANGLES]
    upright = [key(t, -a) for t, a in _ANGLES]
    # Hidden while out of sight, in case a tall screen shows more of the bottom.
    sun_opacity = segments(DAY, [(0, 255), (SUNSET, 255), (SUNSET + 1.5, 0), (SUNRISE - 1.5, 0),
                                 (SUNRISE, 255), (DAY, 255)], easing=None)
    moon_opacity = segments(DAY, [(0, 0), (MOONRISE - 1.5, 0), (MOONRISE, 255), (MOONSET, 255),
                                  (MOONSET + 1.5, 0), (DAY, 0)], easing=None)
    near_y = 360 + BAND
    orbit = {
        "type": "node", "id": "orbit", "position": [w / 2, ORBIT_CENTRE_Y + BAND],
        "rotation": SUN_START, "children": [
            sprite("sun", "bk_sun.png", [0, r], rotation=-SUN_START),
            {"type": "node", "id": "moon_arm", "position": [0, -r], "rotation": -SUN_START,
             "children": [sprite("moon", "bk_moon.png", [0, 0], opacity=0)]},
        ],
    }
    # A near cloud drifts across in front of the sun, faster than the far ones.
    children = [orbit, sprite("cloud_near", "bk_cloud_01.png", [250, near_y])]
    tracks = [
        track("orbit", "rotation", turn),
        track("sun", "rotation", upright),
        track("sun", "scale", wave(DAY, 3.0, 1.0, 1.07)),
        track("sun", "opacity", sun_opacity),
        track("moon_arm", "rotation", upright),
        track("moon", "rotation", wave(DAY, 6.0, -7, 7)),
        track("moon", "opacity", moon_opacity),
        track("cloud_near", "position", drift(DAY, 250, near_y, -90, w + 90, -2)),
        track("cloud_near", "color", cloud_colours()),
    ]
    root = box_root("sunmoon", [w, h], children)
    write_graph(out, "bk_sunmoon.ccbi",
                "The sun and the moon on opposite ends of one slow arm turning below the globe, "
                "in step with the sky of bk_bg_change (same length, both start with the scene); "
                "a near cloud passes in front. Loops.",
                root, [timeline("Default Timeline", DAY, tracks, autoplay=True,
                                next_name="Default Timeline")])


# --- the globe -----------------------------------------------------------------------------------


def spinning_layer(pics, out, name, picture, seconds, turns, comment, extra=None):
    size = pics.size(picture)
    root = box_root("globe", size, [sprite("layer", picture, [size[0] / 2, size[1] / 2])])
    tracks = [track("layer", "rotation", [key(0, 0), key(seconds, 360 * turns)])]
    if extra:
        tracks += extra(seconds)
    write_graph(out, name, comment, root,
                [timeline("Default Timeline", seconds, tracks, autoplay=True,
                          next_name="Default Timeline")])


def globe(pics, out):
    spinning_layer(pics, out, "bk_earthmove.ccbi", "bk_earth_sea.png", 80.0, 1,
                   "The sea under the islands, turning slowly clockwise. Loops.")
    spinning_layer(pics, out, "bk_earthmove01.ccbi", "bk_earth_wave.png", 50.0, -1,
                   "The foam on the rim, turning the other way and breathing. Loops.",
                   lambda s: [track("layer", "scale", wave(s, 2.5, 1.0, 1.025))])
    size = pics.size("bk_earth_shadow.png")
    root = box_root("globe", size, [sprite("shadow", "bk_earth_shadow.png",
                                           [size[0] / 2, size[1] / 2])])
    write_graph(out, "bk_earth_shadow.ccbi", "Shade and highlight over the globe; still.",
                root, [])


# --- ships ---------------------------------------------------------------------------------------

# Per ship: how far it leans into a turn (degrees, bow down), how much it rocks and bobs at rest
# and while sailing, and the length of one rocking swing. Small boats are lively, big ships
# heavy and slow, the ducks waddle.
SHIPS = [
    # file stem,     lean, rock, bob, swing
    ("bk_ship",        7.0, 3.0, 1.2, 2.4),
    ("bk_ship_00_01",  7.0, 3.0, 1.2, 2.2),
    ("bk_ship_01",     5.0, 2.0, 1.0, 3.0),
    ("bk_ship_01_01",  6.0, 2.5, 1.2, 2.6),
    ("bk_ship_02",     5.0, 2.0, 1.0, 3.0),
    ("bk_ship_02_01",  5.0, 2.0, 1.0, 2.8),
    ("bk_ship_03",     4.0, 1.6, 0.8, 3.2),
    ("bk_ship_03_01",  4.0, 1.6, 0.8, 3.2),
    ("bk_ship_04",     8.0, 4.0, 1.8, 1.6),
    ("bk_ship_04_01",  8.0, 4.0, 1.8, 1.4),
]
GO = 0.3       # leaning into the turn
STOP = 0.6     # settling back when the finger lifts


def ship(pics, out, stem, lean, rock, bob, swing):
    picture = stem + ".png"
    w, h = pics.size(picture)
    foam_w, foam_h = pics.size("bk_ship_foam.png")
    # The ship rocks about a point low in the hull, near the water line.
    pivot_y = h * 0.18
    keel = 1.5  # foam sits on the water line, a little above the keel
    children = [
        {"type": "node", "id": "rock", "position": [w / 2, pivot_y], "children": [
            sprite("hull", picture, [0, h / 2 - pivot_y]),
        ]},
        # Spray at the stern (the ships face left) and a curl at the bow, only while sailing.
        sprite("wake", "bk_ship_foam.png", [w - foam_w * 0.3, keel + foam_h / 2], opacity=0,
               scaleX=0.3, scaleY=0.3),
        sprite("bow", "bk_ship_foam.png", [foam_w * 0.35, keel + foam_h / 2], opacity=0,
               scaleX=-0.3, scaleY=0.3),
    ]

    def at(lift):
        return [w / 2, pivot_y + lift]

    down = -lean  # bow down: counter-clockwise, the bow is on the left
    idle = timeline(
        "idle", swing * 2,
        [track("rock", "rotation", rocking_keys(swing * 2, rock)),
         track("rock", "position", wave(swing * 2, swing, at(0), at(bob)))],
        autoplay=True, next_name="idle", comment="Floating at rest.")
    go = timeline(
        "go", GO,
        [track("rock", "rotation", [key(0, 0, "easeOut"), key(GO, down)]),
         track("rock", "position", [key(0, at(0), "easeOut"), key(GO, at(bob))]),
         # The sails fill: a quick stretch and back.
         track("hull", "scale", [key(0, [1, 1], "easeOut"), key(GO * 0.4, [1.07, 0.95],
                                                                    "easeInOut"),
                                 key(GO, [1, 1])]),
         track("wake", "opacity", [key(0, 0, "easeOut"), key(GO, 255)]),
         track("wake", "scale", [key(0, [0.3, 0.3], "backOut"), key(GO, [1, 1])]),
         track("bow", "opacity", [key(0, 0, "easeOut"), key(GO, 220)]),
         track("bow", "scale", [key(0, [-0.3, 0.3], "backOut"), key(GO, [-0.8, 0.8])])],
        next_name="sailing", comment="A steering touch begins: lean into the turn, sails fill.")
    chop = 0.8
    sailing = timeline(
        "sailing", chop,
        [track("rock", "rotation", wave(chop, chop, down, down + lean * 0.25, start_high=False)),
         track("rock", "position", wave(chop, chop, at(bob * 0.3), at(bob), start_high=True)),
         track("wake", "opacity", [key(0, 255)]),
         track("wake", "scale", wave(chop, chop / 2, [0.85, 0.85], [1, 1], start_high=True)),
         track("bow", "opacity", [key(0, 220)]),
         track("bow", "scale", wave(chop, chop, [-0.65, 0.65], [-0.8, 0.8], start_high=True))],
        next_name="sailing", comment="Held: cutting through the chop.")
    stop = timeline(
        "stop", STOP,
        [track("rock", "rotation", [key(0, down, "easeOut"), key(STOP * 0.45, lean * 0.35,
                                                                   "easeInOut"),
                                    key(STOP, 0)]),
         track("rock", "position", [key(0, at(bob), "easeInOut"), key(STOP, at(0))]),
         track("wake", "opacity", [key(0, 255, "easeIn"), key(STOP * 0.7, 0)]),
         track("wake", "scale", [key(0, [1, 1]), key(STOP * 0.7, [1.3, 0.6])]),
         track("bow", "opacity", [key(0, 220, "easeIn"), key(STOP * 0.5, 0)]),
         track("bow", "scale", [key(0, [-0.8, 0.8]), key(STOP * 0.5, [-1.1, 0.5])])],
        next_name="idle", comment="The finger lifts: the ship rights itself and floats.")
    root = box_root("ship", [w, h], children)
    write_graph(out, stem + ".ccbi",
                f"{stem}: the ship floating above the globe. The game plays \"go\" and \"stop\" "
                "as steering begins and ends and mirrors the root to sail right.",
                root, [idle, go, sailing, stop])


def rocking_keys(duration, rock):
    """Level, one way, the other way, level again: the loop starts where "stop" ends."""
    q = duration / 4
    return [key(0, 0, "easeOut"), key(q, rock, "easeInOut"), key(3 * q, -rock, "easeIn"),
            key(duration, 0)]


# --- the cut-scene -------------------------------------------------------------------------------


def figure(pics, out, name, picture, comment, timelines_of):
    w, h = pics.size(picture)
    bw, bh = pics.size("bk_talk.png")
    children = [
        # Bobbing from the feet (the bottom edge), so the figure stays on the screen's edge.
        {"type": "node", "id": "body", "position": [w / 2, 0], "children": [
            sprite("figure", picture, [0, h / 2]),
        ]},
        # The bubble's tail points down-left; flipped, it points down-right at the head from
        # the upper left, towards the middle of the screen.
        sprite("talk", "bk_talk.png", [bw * 0.3, h + 6], scaleX=0, scaleY=0),
    ]
    root = box_root(name, [w, h], children)
    write_graph(out, name + ".ccbi", comment, root, timelines_of(w, h))


def bubble_keys(t_in, t_out=None):
    """Scale keys of the speech bubble: pops in at t_in with a shout, out at t_out."""
    keys = [key(0, [0, 0]), key(t_in, [0, 0], "backOut"), key(t_in + 0.3, [-1, 1], "easeInOut"),
            key(t_in + 0.5, [-1.12, 1.12], "easeInOut"), key(t_in + 0.7, [-1, 1])]
    if t_out is not None:
        keys += [key(t_out, [-1, 1], "backIn"), key(t_out + 0.25, [0, 0])]
    return keys


def talking(start, stop, beat, height):
    """Body bobs, as if speaking with feeling."""
    keys = [key(0, [0, 0]), key(start, [0, 0], "easeOut")]
    t, up = start, True
    while t + beat <= stop + 1e-9:
        t += beat
        keys.append(key(t, [0, height if up else 0], "easeOut" if up else "easeIn"))
        up = not up
    if not up:
        keys.append(key(t + beat, [0, 0]))
    return keys


def squash(start, stop, beat):
    keys = [key(0, [1, 1]), key(start, [1, 1], "easeOut")]
    t, up = start, True
    while t + beat <= stop + 1e-9:
        t += beat
        keys.append(key(t, [0.98, 1.03] if up else [1.02, 0.98], "easeInOut"))
        up = not up
    keys.append(key(t + beat, [1, 1]))
    return keys


def cut_scene(pics, out):
    def genera_timelines(w, h):
        # Played when he has arrived; he leaves 1.6 s later, so everything happens early.
        d = 1.6
        return [timeline("Default Timeline", d, [
            track("talk", "scale", bubble_keys(0.05)),
            track("talk", "rotation", [key(0, 0), key(0.35, 0, "easeInOut"), key(0.5, -8,
                                                                                  "easeInOut"),
                                       key(0.65, 6, "easeInOut"), key(0.8, 0)]),
            track("body", "position", _offset(talking(0.0, 1.4, 0.2, 5), w / 2)),
            track("figure", "scale", squash(0.0, 1.4, 0.2)),
        ], comment="The general arrives and shouts: the bubble pops, he stamps.")]

    def captain_timelines(w, h):
        # Plays as soon as he is made: he slides in (0.5 s), talks, listens, and slides out
        # at 3.5 s.
        d = 3.5
        return [timeline("Default Timeline", d, [
            track("talk", "scale", bubble_keys(0.45, 2.0)),
            track("body", "position", _offset(talking(0.5, 2.0, 0.25, 4), w / 2)),
            track("figure", "scale", squash(0.5, 2.0, 0.25)),
            track("figure", "rotation", [key(0, 0), key(2.3, 0, "easeInOut"),
                                         key(2.6, -4, "easeInOut"), key(2.9, 3, "easeInOut"),
                                         key(3.2, 0)]),
        ], autoplay=True, comment="The captain calls out, then nods along to the general.")]

    figure(pics, out, "bk_genera", "bk_genera.png",
           "The general of the cut-scene. The game plays \"Default Timeline\" when he has "
           "slid in.", genera_timelines)
    figure(pics, out, "bk_captain", "bk_captain.png",
           "The captain of the cut-scene (the game mirrors him to stand on the left); his "
           "timeline plays as he is made.", captain_timelines)


def _offset(keys, x):
    for k in keys:
        k["value"] = [x, k["value"][1]]
    return keys


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: main_game.py CONTENT_DIR")
    pics = Pictures(argv[1])
    out = Path(argv[1]) / "publish"
    out.mkdir(parents=True, exist_ok=True)
    bg_change(pics, out)
    sunmoon(pics, out)
    globe(pics, out)
    for ship_values in SHIPS:
        ship(pics, out, *ship_values)
    cut_scene(pics, out)


if __name__ == "__main__":
    main(sys.argv)
