// Showing what the settings say: the balance, and for every cell its price or "Purchased" and
// the equipped mark. The buying and the building both redraw through here.
#include "ShipyardRules.h"
#include "ZefShop.h"
#include "bk/Director.h"
#include "bk/Settings.h"
#include "bk/Sprite.h"
#include "shared/SettingsKeys.h"
#include "shared/ZefHelper.h"

using namespace bk;
using namespace shipyard;

namespace {
// Orange for a price still to be paid, green for an owned ship.
constexpr Color3B kPriceColor{226, 120, 0};
constexpr Color3B kPurchasedColor{46, 150, 70};
}  // namespace

const ShipInfo* ZefShop::shipAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= ships.size()) return nullptr;
    // Points into the ships vector, so it holds only as long as that vector is unchanged.
    return &ships[static_cast<std::size_t>(index)];
}

bool ZefShop::isOwned(int index) const {
    const ShipInfo* s = shipAt(index);
    // An index outside the catalogue counts as not owned, which also keeps confirmEquipShip from
    // storing it.
    return s && isShipOwned(Director::getInstance().settings(), *s, index);
}

void ZefShop::updateMyMoneyLabel() {
    if (LabelTTF* label = moneyLabel.get())
        label->setString(
            printed("%d", Director::getInstance().settings().getInt(game::kCoinsKey, 0)));
}

void ZefShop::updateSelectingIndexAndPurchasingStatus() {
    // With nothing stored yet, ship 0 gets the mark.
    const int equipped = Director::getInstance().settings().getInt(game::kEquippedShipKey, 0);
    const std::string purchased = ZefHelper::getInstance()->localizedString("Purchased");
    for (std::size_t i = 0; i < shopCells.size() && i < ships.size(); ++i) {
        Node* cell = shopCells[i];
        const int index = static_cast<int>(i);
        const bool owned = isOwned(index);
        auto* price = dynamic_cast<LabelTTF*>(cell->getChildByTag(kTagPrice));
        if (price) {
            // Ownership decides the text here, whatever the price is.
            price->setString(owned ? purchased : printed("%d", wholePrice(ships[i])));
            price->setColor(owned ? kPurchasedColor : kPriceColor);
        }
        if (Node* coin = cell->getChildByTag(kTagCoin)) {
            // A price follows its coin; "Purchased" takes the coin's place.
            coin->setVisible(!owned);
            // The coin's box is used even while it is hidden. For a coin from x 200 to 220, a
            // price goes to 225 and "Purchased" to 200.
            const Rect box = coin->getBoundingBox();
            if (price) price->setPositionX(owned ? box.minX() : box.maxX() + kPriceAfterCoin);
        }

        Node* select = cell->getChildByTag(kTagSelect);
        // The price is already done by now, so only the mark is skipped.
        if (!select) continue;
        Node* mark = select->getChildByTag(kTagEquipped);
        // The mark is added only where it is missing, so repeated updates do not stack ticks.
        // After a change of ship, the same pass removes the old tick and adds the new one.
        if (index == equipped && !mark) {
            auto tick = Sprite::create("bk_shop_draw.png");
            const Size size = select->getContentSize();
            tick->setPosition({size.width / 2, size.height / 2});
            select->addChild(tick, 1, kTagEquipped);
        } else if (index != equipped && mark) {
            mark->removeFromParent();
        }
    }
}
