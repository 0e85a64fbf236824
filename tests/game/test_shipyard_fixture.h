#pragma once
// The shipyard on a headless stage after the real start-up, with taps on its cells and on the
// buttons of the dialog it opens.
#include <string>

#include "GameFixture.h"
#include "bk/ControlButton.h"
#include "shared/VisibleRect.h"
#include "shipyard/ShipyardRules.h"
#include "shipyard/ZefShop.h"

namespace game::test {

class ShipyardFixture : public GameFixture {
protected:
    explicit ShipyardFixture(bk::Size frame = {640, 960}) : GameFixture(frame) {}

    // Settings written before this are what the shop shows.
    void openShop() {
        launch();
        director().replaceScene(ZefShop::scene());
        stage.step();
        ASSERT_NE(shop(), nullptr);
    }
    ZefShop* shop() {
        bk::Scene* scene = director().getRunningScene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<ZefShop*>(scene->getChildren().front().get());
    }

    bk::ControlButton* cellButton(int index, int tag) {
        bk::Node* cell = shop()->getCell(index);
        return cell ? dynamic_cast<bk::ControlButton*>(cell->getChildByTag(tag)) : nullptr;
    }
    bk::Vec2 centreOf(const bk::Node* node) {
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }
    std::string priceText(int index) {
        auto* label = dynamic_cast<bk::LabelTTF*>(shop()->getCell(index)->getChildByTag(3));
        return label ? label->getString() : "(no price label)";
    }
    bool hasMark(int index) {
        return cellButton(index, shipyard::kTagSelect)->getChildByTag(shipyard::kTagEquipped);
    }

    void tap(bk::Vec2 at, int id = 0) {
        press(id, at);
        release(id, at);
    }
    // Taps a cell's select button and lets the dialog drop in.
    void openDialogOf(int index) {
        tap(centreOf(cellButton(index, shipyard::kTagSelect)));
        stage.step(kDropInFrames);
    }
    // Taps a button of the open dialog and waits until the dialog is gone.
    void confirm() { tapAndClose({70, -130}); }
    void cancel() { tapAndClose({-70, -130}); }
    void tapSingleButton() { tapAndClose({0, -130}); }
    void tapAndClose(bk::Vec2 fromCentre) {
        tap(VisibleRect::center() + fromCentre);
        stage.step(kCloseFrames);
    }

    static constexpr int kDropInFrames = 24;  // 0.3 s and a little
    static constexpr int kCloseFrames = 16;   // past the 0.23 s removal
};

}  // namespace game::test
