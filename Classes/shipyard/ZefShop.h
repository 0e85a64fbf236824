#pragma once
// ZefShop: the shipyard. The ten ships of the catalogue in a scrolling list with their prices,
// which are owned and which is equipped, the coin balance, and the way back to the main game.
// Tapping a ship opens a dialog with its preview that buys it (coins permitting) or equips it.
// Everything it shows is read from the settings store: game::kCoinsKey, game::ownedKey and
// game::kEquippedShipKey.
#include <vector>

#include "bk/ControlButton.h"
#include "bk/Label.h"
#include "bk/Scene.h"
#include "bk/ScrollView.h"
#include "shared/ShipInfo.h"
#include "shared/ZefAlertView.h"

class ZefShop : public bk::Layer {
public:
    static bk::Ref<ZefShop> create();
    static bk::Ref<bk::Scene> scene();
    ZefShop() = default;

    void updateMyMoneyLabel();
    void updateSelectingIndexAndPurchasingStatus();
    void goBack(bk::ControlButton* sender);

    // Buying and equipping. A dialog's confirm action carries the index of the ship it was
    // opened for.
    void shopItemSelectButtonTapped(bk::ControlButton* sender);
    void confirmBuyShip(ZefAlertView* sender, int shipIndex);
    void confirmEquipShip(ZefAlertView* sender, int shipIndex);

    // --- read by tests ---
    int getCellCount() const { return cellCount; }
    int getSelectedIndex() const { return selectedIndex; }
    bk::LabelTTF* getMoneyLabel() const { return moneyLabel.get(); }
    bk::Node* getCell(int index) const;
    bk::ScrollView* getList() const { return list.get(); }
    bk::Node* getLayout() const { return layout.get(); }
    ZefAlertView* getOpenDialog() const { return openDialog.get(); }

private:
    bool init();
    void buildLayout();
    void buildList();
    bk::Ref<bk::Node> makeCell(int index);
    const ShipInfo* shipAt(int index) const;  // null outside the catalogue
    bool isOwned(int index) const;
    void showShipDialog(int index);
    void showDialog(const bk::Ref<ZefAlertView>& dialog);
    void equip(int index);

    // Members in the documented order. Node members are non-owning handles: the scene graph
    // owns the nodes.
    int cellCount = 0;
    bk::Handle<bk::LabelTTF> moneyLabel;
    int selectedIndex = 0;            // the ship whose dialog was opened last
    bk::RefList<bk::Node> shopCells;  // list order is catalogue order

    std::vector<ShipInfo> ships;  // the catalogue, in list order
    bk::Handle<bk::Node> layout;  // the root of "shop.ccbi"
    bk::Handle<bk::ScrollView> list;
    bk::Handle<ZefAlertView> openDialog;  // the latest dialog, while it is on screen
};
