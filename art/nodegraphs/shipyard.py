#!/usr/bin/env python3
"""Node graphs of the shipyard: the screen ("shop.ccbi") and one cell of its list
("shopCell.ccbi").

    python3 shipyard.py CONTENT_DIR

Writes CONTENT_DIR/publish/shop.ccbi and shopCell.ccbi. Button sizes come from the pictures
already made in CONTENT_DIR/publish/resources-iphonehd (2 pixels a point), so a redrawn picture
keeps its graph in step.

The game finds the nodes by tag. shop.ccbi: 66 the title logo, 77 the backdrop, 11 the panel
behind the list, 5 the list (a scroll view), 4 the balance, 12 the pill behind it (the balance
shrinks to fit inside), 3 the way back. shopCell.ccbi: 1 the
select button, 2 the ship button, 3 the price, 30 the name, 31 the coin before the price.
"""
import json
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # importing main_game must leave no __pycache__ behind
from main_game import Pictures, sprite  # noqa: E402


W, H = 320, 480          # the layout; the game hangs it from the top of the screen
HEADER_Y = 439           # middle of the band above the panel
PANEL_TOP = 398          # the panel hangs from here and grows downwards on tall screens
LIST_X, LIST_W, LIST_H = 13, 294, 310
CELL_W, CELL_H = LIST_W, 70

NAME_COLOR = [21, 60, 104]
PRICE_COLOR = [226, 120, 0]


def size_of(content_dir, name):
    """Size in points of a made picture."""
    return Pictures(content_dir).size(name)


def write_graph(out_dir, name, comment, root):
    doc = {"format": "bk.nodegraph", "version": 1, "comment": comment, "root": root}
    (out_dir / name).write_text(json.dumps(doc, indent=1) + "\n", encoding="utf-8")


def button(node_id, tag, file, position, size):
    return {"type": "button", "id": node_id, "tag": tag, "background": file,
            "preferredSize": size, "position": position}


def label(node_id, tag, text, position, size, color, anchor):
    return {"type": "label", "id": node_id, "tag": tag, "text": text, "font": "ws.ttf",
            "fontSize": size, "color": color, "anchor": anchor, "position": position}


def shop(content, out):
    panel_w, panel_h = size_of(content, "bk_shop_panel.png")
    money_w, _ = size_of(content, "bk_shop_money.png")
    coin_w, _ = size_of(content, "bk_ui_coin.png")
    money_x = W - 8 - money_w / 2
    children = [
        sprite("backdrop", "bk_shop_bg.png", [W / 2, H / 2], tag=77, z=-1),
        # Hangs from its top edge, so the game can stretch it downwards.
        sprite("panel", "bk_shop_panel.png", [W / 2, PANEL_TOP], tag=11, anchor=[0.5, 1]),
        {"type": "scrollView", "id": "list", "tag": 5, "viewSize": [LIST_W, LIST_H],
         "contentSize": [LIST_W, LIST_H],
         "position": [LIST_X, PANEL_TOP - panel_h + 5]},
        sprite("logo", "bk_shop_logo.png", [W / 2, HEADER_Y + 2], tag=66),
        button("back", 3, "bk_shop_back.png", [34, HEADER_Y], size_of(content, "bk_shop_back.png")),
        sprite("money_bg", "bk_shop_money.png", [money_x, HEADER_Y], tag=12),
        sprite("money_coin", "bk_ui_coin.png", [money_x - money_w / 2 + coin_w / 2 + 3, HEADER_Y]),
        label("money", 4, "0", [money_x - money_w / 2 + coin_w + 8, HEADER_Y - 1], 16,
              [255, 255, 255], [0, 0.5]),
    ]
    root = {"type": "node", "id": "shop", "contentSize": [W, H], "children": children}
    write_graph(out, "shop.ccbi",
                "The shipyard: backdrop, the panel and list of ships, the title, the way back "
                "and the coin balance in the header. The game hangs it from the top of the "
                "screen and fills the list with shopCell.ccbi.", root)


def cell(content, out):
    card_w, card_h = size_of(content, "bk_shop_cell.png")
    ship_w, ship_h = size_of(content, "bk_shop_ship01.png")
    select_w, select_h = size_of(content, "bk_shop_select.png")
    coin_w, _ = size_of(content, "bk_ui_coin.png")
    mid = CELL_H / 2
    card_left = (CELL_W - card_w) / 2
    ship_x = card_left + 4 + ship_w / 2
    text_x = ship_x + ship_w / 2 + 7
    coin_scale = 0.75
    children = [
        sprite("card", "bk_shop_cell.png", [CELL_W / 2, mid + 1]),
        button("ship", 2, "bk_shop_ship01.png", [ship_x, mid + 1], [ship_w, ship_h]),
        label("name", 30, "Name", [text_x, mid + 13], 13, NAME_COLOR, [0, 0.5]),
        sprite("coin", "bk_ui_coin.png", [text_x + coin_w * coin_scale / 2, mid - 12], tag=31,
               scaleX=coin_scale, scaleY=coin_scale),
        label("price", 3, "0", [text_x + coin_w * coin_scale + 5, mid - 13], 17, PRICE_COLOR,
              [0, 0.5]),
        button("select", 1, "bk_shop_select.png",
               [CELL_W - card_left - 6 - select_w / 2, mid + 1], [select_w, select_h]),
    ]
    root = {"type": "node", "id": "cell", "contentSize": [CELL_W, CELL_H], "children": children}
    write_graph(out, "shopCell.ccbi",
                "One ship of the shipyard's list: the ship's picture (a button), its name and "
                "price, and the round select button that holds the equipped mark.", root)


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: shipyard.py CONTENT_DIR")
    out = Path(argv[1]) / "publish"
    out.mkdir(parents=True, exist_ok=True)
    shop(argv[1], out)
    cell(argv[1], out)


if __name__ == "__main__":
    main(sys.argv)
