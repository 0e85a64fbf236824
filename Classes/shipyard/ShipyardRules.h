#pragma once
// The shipyard's numbers and the rules that need no scene: the list's geometry, the cell texts,
// which taps count, the dialog's message and what a confirmed purchase does.
#include <cstdio>
#include <string>

#include "shared/DesignSize.h"
#include "shared/ShipInfo.h"
#include "shared/ShipOwnership.h"

namespace shipyard {

constexpr float kFade = 0.3f;  // back to the main game
constexpr float kLayoutHeight = 480;
constexpr float kCellHeight = 70;
constexpr float kNameSize = 13;
constexpr float kLongNameSize = 10;
constexpr std::size_t kLongNameBytes = 15;  // longer names take the small size
constexpr float kPriceSize = 17;
constexpr float kPriceAfterCoin = 5;  // gap between a cell's coin and its price
constexpr float kMoneyMargin = 6;     // between the balance and its pill's round right end
constexpr float kListX = 13;
constexpr float kListBottomGap = 5;  // between the panel's lower edge and the list
// A cell's button counts only between these: above it the header covers the list, below it the
// list has ended.
constexpr float kHeaderBand = 100;  // down from the top of the screen
constexpr float kLowestTap = 60;
constexpr float kPreviewY = 100;        // above the dialog's centre
constexpr float kPreviewClearance = 4;  // between a tall message and the preview
constexpr float kPreviewDelay = 0.1f;
constexpr float kPreviewGrow = 0.2f;

// Tags of "shop.ccbi".
constexpr int kTagLogo = 66;
constexpr int kTagBackground = 77;
constexpr int kTagPanel = 11;
constexpr int kTagList = 5;
constexpr int kTagMoney = 4;
constexpr int kTagMoneyBox = 12;  // the pill behind the balance
constexpr int kTagBack = 3;
// Tags of "shopCell.ccbi".
constexpr int kTagSelect = 1;
constexpr int kTagShip = 2;
constexpr int kTagPrice = 3;
constexpr int kTagName = 30;
constexpr int kTagCoin = 31;  // the coin before a price, hidden for owned ships
constexpr int kTagEquipped = 111;

inline std::string printed(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

using ::wholePrice;
using game::ownedKey;

// "bk_shop_ship01.png" ... "bk_shop_ship09.png", then "bk_shop_ship010.png".
inline std::string shipImageName(int index) {
    return printed("bk_shop_ship0%d.png", index + 1);
}

// Counted in bytes, so a Chinese name of six characters is already long.
inline float nameFontSize(const std::string& name) {
    return name.size() > kLongNameBytes ? kLongNameSize : kNameSize;
}

// Lower edge of cell `index` in the list's container: cell 0 at the top.
inline float cellY(int cellCount, int index) {
    return static_cast<float>(cellCount) * kCellHeight - static_cast<float>(index) * kCellHeight -
           kCellHeight;
}

// The panel grows with the height of the screen, by t / 480 (two thirds of t over the design
// width).
inline double panelScaleY(float top) {
    return top * (2.0 / 3.0) / game::kDesignWidth;
}

// The list's view: 310 points on a 480-point screen, in proportion elsewhere.
inline float listViewHeight(float top) {
    return static_cast<float>(top * 0.6458333333333334 / 310) * 310;
}

// Whether a tap on a cell's button at world height `y` counts, on a screen `top` points tall.
inline bool isTapInList(float y, float top) {
    return !(y > top - kHeaderBand || y < kLowestTap);
}

// "<name>:\n<Speed> x1.0\nHP x1\n\n<question>", the speed always with one decimal.
inline std::string shipMessage(const ShipInfo& ship, const std::string& speedWord,
                               const std::string& question) {
    char speed[32];
    std::snprintf(speed, sizeof speed, " x%.1f\n", static_cast<double>(ship.speedFactor));
    std::string text = ship.name + ":\n" + speedWord + speed;
    text += printed("HP x%d\n", ship.hp);
    text += "\n";
    return text + question;
}

// Height of the preview's centre above the dialog's: 100 points, or higher when the message
// (centred on the dialog) is so tall that it would run into the ship.
inline float previewY(float messageHeight, float previewHeight) {
    const float clear = messageHeight / 2 + previewHeight / 2 + kPreviewClearance;
    return clear > kPreviewY ? clear : kPreviewY;
}

// What confirming a buy dialog does with this balance, price and ownership. A ship already
// owned (a second dialog for it, say) is only equipped: nobody pays twice.
enum class Purchase { Buy, EquipOnly, NotEnoughMoney };
inline Purchase decidePurchase(int coins, int price, bool owned) {
    if (owned) return Purchase::EquipOnly;
    return coins < price ? Purchase::NotEnoughMoney : Purchase::Buy;
}

}  // namespace shipyard
