#!/usr/bin/env python3
"""Node graphs of the main game's end of a run and its pause menu.

    python3 main_gameover.py CONTENT_DIR

Writes CONTENT_DIR/publish/:

  endNode.ccbi, endNode_cn.ccbi   the game-over panel, laid out on 320 x 480 points with its
                                  origin at the lower-left corner (the game centres it on the
                                  visible height). Tags the game relies on: 2, 3, 4 the places of
                                  the score, best and total labels (empty nodes, removed once
                                  read); 5 shipyard, 6 replay, 7 share, 8 leaderboard, 9 rating
                                  (buttons); 67 where the coin flying into the total starts, 68
                                  the coin beside the total where it lands; 69 the well the
                                  total sits in (an empty node of its size: the total shrinks
                                  to fit inside).
  bk_pause_menu.ccbi              the pause menu, centred on its origin: its first four children
                                  are the music switch, the sound switch, replay and continue
                                  (buttons, in that order); the card behind them comes after.

Button sizes come from the pictures already made in CONTENT_DIR/publish/resources-iphonehd
(2 pixels a point), so a redrawn picture keeps its graph in step.
"""
import json
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # importing main_game must leave no __pycache__ behind
from main_game import Pictures, sprite  # noqa: E402


W, H = 320, 480
CENTRE_X = W / 2

# The card: the run's points on its white plate, the best score below, the total in the well.
CARD_Y = 268
SCORE_WORD_Y = 338
SCORE_Y = 308
BEST_Y = 252
TOTAL_Y = 204
TOTAL_COIN_X = 110   # the coin beside the total ...
TOTAL_TEXT_X = 126   # ... and where the total's text starts
TOTAL_WELL = [64, 188, 192, 34]  # bk_end_panel.svg's dark well: left, bottom, width, height
COIN_START = [252, 314]  # beside the run's points, on the plate
TITLE_Y = 404

# Buttons: shipyard and replay side by side, then share, leaderboard and rating. On Android the
# leaderboard (the middle one) is hidden; share and rating stay balanced about the middle.
BIG_ROW_Y, SMALL_ROW_Y = 128, 66
SHIPYARD_X, REPLAY_X = 94, 226
SHARE_X, RANK_X, RATE_X = 100, 160, 220

# Pause menu, about its centre.
PAUSE_CARD_Y = 8
SWITCH_ROW_Y, BUTTON_ROW_Y = 40, -56
PAUSE_LEFT_X, PAUSE_RIGHT_X = -48, 48


def size_of(content_dir, name):
    """Size in points of a made picture."""
    return Pictures(content_dir).size(name)


def write_graph(out_dir, name, comment, root):
    doc = {"format": "bk.nodegraph", "version": 1, "comment": comment, "root": root}
    (out_dir / name).write_text(json.dumps(doc, indent=1) + "\n", encoding="utf-8")


def place(node_id, tag, position, anchor):
    return {"type": "node", "id": node_id, "tag": tag, "position": position, "anchor": anchor}


def button(content, node_id, file, position, tag=None):
    node = {"type": "button", "id": node_id, "background": file,
            "preferredSize": size_of(content, file), "position": position}
    if tag is not None:
        node["tag"] = tag
    return node


def end_node(content, out, suffix):
    def local(name):
        stem, ext = name.split(".", 1)
        return f"{stem}{suffix}.{ext}"

    children = [
        sprite("card", "bk_end_panel.png", [CENTRE_X, CARD_Y]),
        sprite("title", local("bk_end_title.png"), [CENTRE_X, TITLE_Y]),
        sprite("score_word", local("bk_end_word_score.png"), [CENTRE_X, SCORE_WORD_Y]),
        place("score_place", 2, [CENTRE_X, SCORE_Y], [0.5, 0.5]),
        place("best_place", 3, [CENTRE_X, BEST_Y], [0.5, 0.5]),
        place("total_place", 4, [TOTAL_TEXT_X, TOTAL_Y], [0, 0.5]),
        {"type": "node", "id": "total_well", "tag": 69, "position": TOTAL_WELL[:2],
         "anchor": [0, 0], "contentSize": TOTAL_WELL[2:]},
        sprite("total_coin", "bk_ui_coin.png", [TOTAL_COIN_X, TOTAL_Y + 1], tag=68),
        place("coin_start", 67, COIN_START, [0.5, 0.5]),
        button(content, "shipyard", local("bk_end_shipyard.png"), [SHIPYARD_X, BIG_ROW_Y], 5),
        button(content, "replay", local("bk_end_replay.png"), [REPLAY_X, BIG_ROW_Y], 6),
        button(content, "share", "bk_end_share.png", [SHARE_X, SMALL_ROW_Y], 7),
        button(content, "rank", "bk_end_rank.png", [RANK_X, SMALL_ROW_Y], 8),
        button(content, "rate", "bk_end_rate.png", [RATE_X, SMALL_ROW_Y], 9),
    ]
    root = {"type": "node", "id": "end", "contentSize": [W, H], "children": children}
    language = " (Chinese pictures)" if suffix else ""
    write_graph(out, f"endNode{suffix}.ccbi",
                "The main game's game-over panel" + language + ": title, the card with the "
                "places of the score, best and total labels, the coin beside the total, and the "
                "shipyard, replay, share, leaderboard and rating buttons.", root)


def pause_menu(content, out):
    children = [
        button(content, "music", "bk_pause_music.png", [PAUSE_LEFT_X, SWITCH_ROW_Y]),
        button(content, "sound", "bk_pause_sound.png", [PAUSE_RIGHT_X, SWITCH_ROW_Y]),
        button(content, "replay", "bk_pause_replay.png", [PAUSE_LEFT_X, BUTTON_ROW_Y]),
        button(content, "continue", "bk_pause_play.png", [PAUSE_RIGHT_X, BUTTON_ROW_Y]),
        sprite("card", "bk_pause_bg.png", [0, PAUSE_CARD_Y], z=-1),
    ]
    root = {"type": "node", "id": "pause", "children": children}
    write_graph(out, "bk_pause_menu.ccbi",
                "The main game's pause menu, centred on its origin: the music and sound "
                "switches, replay and continue (the first four children, in that order) on "
                "their card.", root)


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: main_gameover.py CONTENT_DIR")
    out = Path(argv[1]) / "publish"
    out.mkdir(parents=True, exist_ok=True)
    end_node(argv[1], out, "")
    end_node(argv[1], out, "_cn")
    pause_menu(argv[1], out)


if __name__ == "__main__":
    main(sys.argv)
