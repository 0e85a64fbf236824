// A tap on a cell opens the ship's dialog with a growing preview; its confirm button buys the
// ship (coins permitting) or equips it. A purchase writes the coins, the owned flag and the
// equipped ship in one save.
#include "ShipyardRules.h"
#include "ZefShop.h"
#include "bk/Actions.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/NodeGraph.h"
#include "bk/Settings.h"
#include "shared/SettingsKeys.h"
#include "shared/VisibleRect.h"
#include "shared/ZefHelper.h"

using namespace bk;
using namespace shipyard;

void ZefShop::shopItemSelectButtonTapped(ControlButton* sender) {
    // One dialog at a time: a second finger lifted meanwhile must not open another.
    ZefAlertView* open = openDialog.get();
    if ((open && open->getParent()) || !sender) return;
    Node* cell = sender->getParent();
    if (!cell) return;
    const Vec2 at = cell->convertToWorldSpace(sender->getPosition());
    if (!isTapInList(at.y, VisibleRect::top().y)) return;  // under the header or off the list
    int index = -1;
    for (std::size_t i = 0; i < shopCells.size(); ++i)
        if (shopCells[i] == cell) index = static_cast<int>(i);
    if (index < 0) return;
    selectedIndex = index;
    showShipDialog(index);
    updateSelectingIndexAndPurchasingStatus();
}

void ZefShop::showShipDialog(int index) {
    ZefHelper* helper = ZefHelper::getInstance();
    const ShipInfo& ship = ships[static_cast<std::size_t>(index)];
    const bool owned = isOwned(index);
    const std::string message =
        shipMessage(ship, helper->localizedString("Speed"),
                    helper->localizedString(owned ? "Do you want to equip this ship?"
                                                  : "Do you want to buy this ship?"));
    ZefAlertView::ConfirmAction action;
    if (owned)
        action = [this, index](ZefAlertView* sender) { confirmEquipShip(sender, index); };
    else
        action = [this, index](ZefAlertView* sender) { confirmBuyShip(sender, index); };
    auto dialog = ZefAlertView::createWithMessage(message, true, action);
    showDialog(dialog);

    // Added after the drop-in has started, so it grows in place; it slides out with the dialog.
    Ref<Node> preview = loadNodeGraph(ship.shipFile, this);
    dialog->addChild(preview);
    preview->setPosition({0, previewY(dialog->messageHeight(), preview->getContentSize().height)});
    preview->setScale(0);
    preview->runAction(Sequence::create(DelayTime::create(kPreviewDelay),
                                        EaseBackOut::create(ScaleTo::create(kPreviewGrow, 1))));
}

void ZefShop::showDialog(const Ref<ZefAlertView>& dialog) {
    dialog->showInNode(this);
    openDialog = dialog;
}

void ZefShop::confirmBuyShip(ZefAlertView*, int shipIndex) {
    const ShipInfo* bought = shipAt(shipIndex);
    if (!bought) return;
    Settings& settings = Director::getInstance().settings();
    const int coins = settings.getInt(game::kCoinsKey, 0);
    const int price = wholePrice(*bought);
    switch (decidePurchase(coins, price, isOwned(shipIndex))) {
        case Purchase::NotEnoughMoney:
            showDialog(ZefAlertView::createWithMessage(
                ZefHelper::getInstance()->localizedString("Money is not enough"), false, nullptr));
            return;
        case Purchase::EquipOnly:
            equip(shipIndex);
            return;
        case Purchase::Buy:
            break;
    }
    // The three keys go to disk together: a crash leaves either none of them or all three.
    settings.setInt(game::kCoinsKey, coins - price);
    updateMyMoneyLabel();
    settings.setBool(ownedKey(shipIndex), true);
    settings.setInt(game::kEquippedShipKey, shipIndex);
    settings.flush();
    updateSelectingIndexAndPurchasingStatus();
}

void ZefShop::confirmEquipShip(ZefAlertView*, int shipIndex) {
    if (!isOwned(shipIndex)) {
        bk::log("ship %d is not owned; it is not equipped", shipIndex);
        return;
    }
    equip(shipIndex);
}

void ZefShop::equip(int index) {
    Settings& settings = Director::getInstance().settings();
    settings.setInt(game::kEquippedShipKey, index);
    settings.flush();
    updateSelectingIndexAndPurchasingStatus();
}
