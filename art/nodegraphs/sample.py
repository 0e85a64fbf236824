#!/usr/bin/env python3
"""Writes the sample node graphs into CONTENT_DIR/sample/ (see docs/node-graph.md).

sample_boat.ccbi: a boat on a wave under a sign, with a spray of particles, a button and the
star of sample_star.ccbi on its sail; it sails in ("Default Timeline", which chains to the
looping "bob") and can "sink". sample_star.ccbi: a spinning, pulsing star ("Default Timeline",
looping) that can "pop". Both roots are plain nodes drawn around their origin.
"""
import json
import os
import sys


def key(time, value, easing=None, rate=None):
    k = {"time": time, "value": value}
    if easing:
        k["easing"] = easing
    if rate is not None:
        k["rate"] = rate
    return k


def track(node, prop, *keys):
    return {"node": node, "property": prop, "keys": list(keys)}


def graph(comment, root, timelines):
    return {"format": "bk.nodegraph", "version": 1, "comment": comment, "root": root,
            "timelines": timelines}


BOAT = graph(
    "Sample: a boat sails in and bobs on a wave; written by art/nodegraphs/sample.py.",
    {"type": "node", "id": "root", "children": [
        {"type": "scale9", "id": "sign", "file": "sample_panel.png",
         "insets": [10, 10, 10, 10], "preferredSize": [100, 28], "position": [0, 64], "z": 3,
         "children": [
             {"type": "label", "text": "Sample", "font": "ws.ttf", "fontSize": 14,
              "color": [93, 64, 55], "position": [50, 14]}]},
        {"type": "particles", "id": "spray", "file": "sample_spray.plist",
         "position": [-26, -10], "z": 0},
        {"type": "sprite", "id": "boat", "tag": 1, "file": "sample_boat.png", "z": 1,
         "cascadeOpacity": True, "children": [
             {"type": "sprite", "id": "flag", "file": "sample_flag.png", "anchor": [0, 0.5],
              "position": [31.5, 38]},
             {"type": "ref", "id": "star", "tag": 2, "file": "sample_star.ccbi",
              "position": [40, 21], "scaleX": 0.45, "scaleY": 0.45, "cascadeOpacity": True}]},
        {"type": "sprite", "id": "wave", "file": "sample_wave.png", "position": [0, -22],
         "z": 2},
        {"type": "button", "id": "go", "tag": 3, "background": "sample_button.png",
         "preferredSize": [56, 26], "title": "Go", "fontSize": 12,
         "titleColor": [255, 255, 255], "position": [0, -54], "z": 3},
    ]},
    [
        {"name": "Default Timeline", "duration": 0.8, "autoplay": True, "next": "bob",
         "tracks": [
             track("boat", "position", key(0, [-50, 0], "backOut"), key(0.8, [0, 0])),
             track("boat", "opacity", key(0, 0), key(0.3, 255)),
             track("sign", "scale", key(0, 0), key(0.2, 0, "backOut"), key(0.8, 1)),
         ]},
        {"name": "bob", "duration": 2, "next": "bob",
         "tracks": [
             track("boat", "rotation", key(0, -6, "easeInOut"), key(1, 6, "easeInOut"),
                   key(2, -6)),
             track("wave", "position", key(0, [-4, -22], "easeInOut"),
                   key(1, [4, -22], "easeInOut"), key(2, [-4, -22])),
             track("flag", "color", key(0, [255, 255, 255]), key(1, [255, 112, 67]),
                   key(2, [255, 255, 255])),
         ]},
        {"name": "sink", "duration": 1.2,
         "tracks": [
             track("boat", "position", key(0, [0, 0], "easeIn", 2), key(1.2, [0, -30])),
             track("boat", "opacity", key(0, 255), key(1.2, 0)),
             track("sign", "visible", key(0, True), key(0.6, False)),
         ]},
    ])

STAR = graph(
    "Sample: a star that spins and pulses, and can pop; written by art/nodegraphs/sample.py.",
    {"type": "node", "id": "root", "children": [
        {"type": "sprite", "id": "glow", "file": "sample_spark.png", "scaleX": 4, "scaleY": 4,
         "color": [255, 224, 130], "opacity": 160, "z": -1},
        {"type": "sprite", "id": "star", "tag": 1, "file": "sample_star.png"},
    ]},
    [
        {"name": "Default Timeline", "duration": 3, "autoplay": True, "next": "Default Timeline",
         "tracks": [
             track("star", "rotation", key(0, 0), key(3, 360)),
             track("star", "scale", key(0, 1, "easeInOut"), key(1.5, 1.25, "easeInOut"),
                   key(3, 1)),
             track("glow", "opacity", key(0, 110, "easeInOut"), key(1.5, 220, "easeInOut"),
                   key(3, 110)),
         ]},
        {"name": "pop", "duration": 0.5,
         "tracks": [
             track("star", "scale", key(0, 1, "backIn"), key(0.5, 1.8)),
             track("star", "opacity", key(0, 255), key(0.5, 0)),
             track("glow", "visible", key(0, False)),
         ]},
    ])


def scalar(v):
    return not isinstance(v, (dict, list))


def dumps(v, indent=0):
    """JSON with small objects and lists of numbers on one line, the rest one item a line."""
    flat = json.dumps(v, ensure_ascii=False)
    if scalar(v) or (isinstance(v, list) and all(scalar(x) for x in v)):
        return flat
    if isinstance(v, dict) and len(flat) <= 90 and "children" not in v:
        return flat
    pad, inner = " " * indent, " " * (indent + 2)
    if isinstance(v, list):
        return "[\n" + ",\n".join(inner + dumps(x, indent + 2) for x in v) + "\n" + pad + "]"
    items = ["%s%s: %s" % (inner, json.dumps(k), dumps(x, indent + 2)) for k, x in v.items()]
    return "{\n" + ",\n".join(items) + "\n" + pad + "}"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: sample.py CONTENT_DIR")
    folder = os.path.join(sys.argv[1], "sample")
    os.makedirs(folder, exist_ok=True)
    for name, doc in (("sample_boat.ccbi", BOAT), ("sample_star.ccbi", STAR)):
        with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as out:
            out.write(dumps(doc) + "\n")


if __name__ == "__main__":
    main()
