// Buying and equipping through the ship dialog: what each confirm does with the balance, the
// owned flags and the equipped ship, the message, taps the list does not take, and dialogs that
// must not act for another ship or charge twice.
#include <gtest/gtest.h>

#include <algorithm>

#include "bk/NodeGraph.h"
#include "test_shipyard_fixture.h"

using namespace bk;
using namespace shipyard;
using game::test::ShipyardFixture;

namespace {

// Drives purchases and equips through the shop's own dialogs and checks the result in the stored
// settings as well as on screen. A test writes the balance, owned flags and equipped index first,
// then opens the shop, since the shop shows what was stored by then. Taps open a dialog and press
// its buttons, and frames are stepped so that it can drop in or be removed before the next check.
// Dialogs are found among the shop's direct children, so their number tells whether a tap was
// taken, refused or doubled.
class ShipyardBuying : public ShipyardFixture {
protected:
    // Only the listed flags are written, as true; a flag left over from an earlier pass of the
    // same test stays set unless the caller clears it.
    void prepare(int coins, std::initializer_list<int> owned, int equipped) {
        settings().setInt("mKey", coins);
        for (int i : owned) settings().setBool(ownedKey(i), true);
        settings().setInt("sIndex", equipped);
    }
    std::vector<ZefAlertView*> dialogs() {
        std::vector<ZefAlertView*> open;
        for (const Ref<Node>& child : shop()->getChildren())
            if (auto* d = dynamic_cast<ZefAlertView*>(child.get())) open.push_back(d);
        return open;
    }
    // With no dialog or several, the count comes back as text, so a failed comparison prints "0"
    // or "2" instead of indexing an empty list.
    std::string onlyMessage() {
        const std::vector<ZefAlertView*> open = dialogs();
        return open.size() == 1 ? open[0]->getMessageText() : std::to_string(open.size());
    }
    bool owns(int i) { return settings().getBool(ownedKey(i), false); }
};

// The speed keeps its decimal even when whole (1.0f gives "x1.0"), and an empty question still
// leaves the blank line after the hit points.
TEST(ShipyardRules, TheMessageHasOneDecimalOfSpeedAndTheHitPoints) {
    ShipInfo first{1.0f, 1, "Rivov'u Doriz", 0, "bk_ship.ccbi"};
    ShipInfo last{2.0f, 5, "Super Duck!", 45000, "bk_ship_04_01.ccbi"};
    ShipInfo fancy{1.1f, 1, "Fancy", 250, "bk_ship_00_01.ccbi"};
    EXPECT_EQ(shipMessage(first, "Speed", "Q?"), "Rivov'u Doriz:\nSpeed x1.0\nHP x1\n\nQ?");
    EXPECT_EQ(shipMessage(last, "速度", "Q?"), "Super Duck!:\n速度 x2.0\nHP x5\n\nQ?");
    EXPECT_EQ(shipMessage(fancy, "Speed", ""), "Fancy:\nSpeed x1.1\nHP x1\n\n");
}

TEST_F(ShipyardBuying, ConfirmingBuysEquipsOrSaysTheMoneyIsNotEnough) {
    const struct {
        const char* name;
        int coins;
        std::vector<int> owned;
        int equipped, ship;
        const char* question;
        int coinsAfter, equippedAfter;
        bool ownedAfter, notEnough;
    } cases[] = {
        {"exactly the price", 250, {}, 0, 1, "Do you want to buy this ship?", 0, 1, true, false},
        {"one coin short", 249, {}, 0, 1, "Do you want to buy this ship?", 249, 0, false, true},
        {"the equipped ship", 70, {3}, 3, 3, "Do you want to equip this ship?", 70, 3, true, false},
        {"ship 0 is always owned",
         0,
         {5},
         5,
         0,
         "Do you want to equip this ship?",
         0,
         0,
         true,
         false},
        {"an owned ship", 10, {2}, 0, 2, "Do you want to equip this ship?", 10, 2, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings().setInt("mKey", c.coins);
        // All cases share one settings store. The first case buys ship 1, so without this reset
        // the second would be asked to equip it, not to buy it.
        for (int i = 1; i < 10; ++i) settings().setBool(ownedKey(i), false);
        for (int i : c.owned) settings().setBool(ownedKey(i), true);
        settings().setInt("sIndex", c.equipped);
        openShop();
        openDialogOf(c.ship);
        const std::string message = onlyMessage();
        EXPECT_NE(message.find(c.question), std::string::npos) << message;
        EXPECT_EQ(shop()->getSelectedIndex(), c.ship);
        confirm();

        // The default of -1 matches no expected value, so a key that was never written fails here
        // even where 0 is expected.
        EXPECT_EQ(settings().getInt("mKey", -1), c.coinsAfter);
        EXPECT_EQ(settings().getInt("sIndex", -1), c.equippedAfter);
        EXPECT_EQ(owns(c.ship), c.ownedAfter);
        EXPECT_EQ(shop()->getMoneyLabel()->getString(), std::to_string(c.coinsAfter));
        EXPECT_TRUE(hasMark(c.equippedAfter));
        // Going over all ten cells also catches a mark left behind on the ship that was equipped
        // before.
        for (int i = 0; i < 10; ++i) EXPECT_EQ(hasMark(i), i == c.equippedAfter) << i;
        EXPECT_EQ(priceText(c.ship) == "Purchased", c.ownedAfter);
        if (c.notEnough) {
            EXPECT_EQ(onlyMessage(), "Money is not enough");
            ASSERT_EQ(dialogs().size(), 1u);
            EXPECT_EQ(dialogs()[0]->getButtonMenu()->getChildrenCount(), 1u);
            // The message is a new dialog that appears once the first is confirmed, so it needs
            // its own drop-in time before its button is tapped. That one button sits in the
            // middle, where the two-button taps at 70 points to either side would not aim.
            stage.step(kDropInFrames);
            tapSingleButton();
            EXPECT_TRUE(dialogs().empty());
            EXPECT_EQ(settings().getInt("mKey", -1), c.coins);
        } else {
            EXPECT_TRUE(dialogs().empty());
        }
    }
}

TEST_F(ShipyardBuying, TheDialogNamesTheShipAndGrowsItsPreview) {
    openShop();
    openDialogOf(1);
    ASSERT_EQ(dialogs().size(), 1u);
    ZefAlertView* dialog = dialogs()[0];
    EXPECT_EQ(dialog->getMessageText(),
              "Fancy:\nSpeed x1.1\nHP x1\n\nDo you want to buy this ship?");
    // The preview is the last child: the ship's own node graph, grown to full size in place.
    Node* preview = dialog->getChildren().back().get();
    ASSERT_NE(animationManagerOf(preview), nullptr);
    EXPECT_FLOAT_EQ(preview->getScale(), 1);
    EXPECT_FLOAT_EQ(preview->getPositionX(), 0);
    EXPECT_GE(preview->getPositionY(), 100);
    // Cancelling must leave the ship unbought and ship 0 equipped; an index that was never stored
    // counts as 0 here.
    cancel();
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(settings().getInt("sIndex", 0), 0);
    EXPECT_FALSE(owns(1));
}

TEST_F(ShipyardBuying, ACellUnderTheHeaderOrBelowTheListTakesNoTap) {
    openShop();
    ScrollView* list = shop()->getList();
    const float top = VisibleRect::top().y;
    // Scroll the first cell so that its button's middle lies at `y`, and tap the part of the
    // button that still shows in the list.
    const struct {
        float y;
        bool opens;
    } cases[] = {{top - 110, true}, {top - 94, false}};
    // Taps count up to 100 points under the top. With the top at 480 the limit is 380: a button at
    // 370 opens its dialog, one at 386 does not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        // The middle is measured again in each pass because the pass before has scrolled the list;
        // adding the difference to the offset moves the button by just that much.
        const float now = centreOf(cellButton(0, kTagSelect)).y;
        list->setContentOffset(list->getContentOffset() + Vec2{0, c.y - now});
        const float listTop = list->getPositionY() + list->getViewSize().height;
        ControlButton* select = cellButton(0, kTagSelect);
        const Vec2 at{centreOf(select).x, std::min(c.y, listTop - 2)};
        // Proves that the point lies on the button, so that a dialog failing to open means the tap
        // was refused, not that it missed.
        ASSERT_TRUE(select->hitTest(at));
        tap(at);
        stage.step(kDropInFrames);
        EXPECT_EQ(dialogs().size(), c.opens ? 1u : 0u);
        if (c.opens) cancel();
        EXPECT_TRUE(dialogs().empty());
    }
}

TEST_F(ShipyardBuying, OneCellTappedWithTwoFingersOpensOneDialogAndChargesOnce) {
    prepare(1000, {}, 0);
    openShop();
    const Vec2 select = centreOf(cellButton(1, kTagSelect));
    const Vec2 ship = centreOf(cellButton(1, kTagShip));
    // Both fingers go down before either lifts, on two different buttons of one cell. Ship 1 costs
    // 250, so one charge leaves 750 of the 1000 coins and a second would leave 500.
    stage.touch(TouchPhase::Began, 0, select);
    stage.touch(TouchPhase::Began, 1, ship);
    stage.step();
    stage.touch(TouchPhase::Ended, 0, select);
    stage.touch(TouchPhase::Ended, 1, ship);
    stage.step(kDropInFrames);
    EXPECT_EQ(dialogs().size(), 1u);
    confirm();
    EXPECT_EQ(settings().getInt("mKey", -1), 750);
    EXPECT_TRUE(owns(1));
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(ShipyardBuying, AFingerOnAnotherCellCannotSwapTheShipOfTheOpenDialog) {
    // Ship 1 is owned (its dialog equips), ship 2 is not (its dialog would buy).
    for (bool confirmIt : {true, false}) {
        SCOPED_TRACE(confirmIt);
        prepare(5000, {1}, 0);
        settings().setBool(ownedKey(2), false);
        openShop();
        const Vec2 first = centreOf(cellButton(1, kTagSelect));
        const Vec2 second = centreOf(cellButton(2, kTagSelect));
        // The second finger is already down when the first one's release opens the dialog, so its
        // own release arrives with that dialog open.
        press(0, first);
        press(1, second);
        release(0, first);  // the equip dialog of ship 1 opens
        release(1, second);
        stage.step(kDropInFrames);
        ASSERT_EQ(dialogs().size(), 1u);
        EXPECT_NE(dialogs()[0]->getMessageText().find("equip"), std::string::npos);
        if (confirmIt)
            confirm();
        else
            cancel();
        // Confirming equips ship 1 and cancelling keeps ship 0. The 5000 coins stay whole in both
        // passes, as equipping is free and ship 2 must not be bought.
        EXPECT_EQ(settings().getInt("sIndex", -1), confirmIt ? 1 : 0);
        EXPECT_FALSE(owns(2));
        EXPECT_EQ(settings().getInt("mKey", -1), 5000);
    }
}

TEST_F(ShipyardBuying, EachConfirmActsForItsOwnShipOnly) {
    prepare(1000, {}, 0);
    openShop();
    // An equip for a ship nobody bought changes nothing.
    shop()->confirmEquipShip(nullptr, 2);
    EXPECT_EQ(settings().getInt("sIndex", -1), 0);
    EXPECT_TRUE(stage.logged("ship 2 is not owned"));
    // Two buy dialogs for one ship: the second only equips it.
    shop()->confirmBuyShip(nullptr, 1);
    // The first confirm has already equipped ship 1; going back to 0 makes the second one's equip
    // visible. The balance stays at 750, where another charge would leave 500.
    settings().setInt("sIndex", 0);
    shop()->confirmBuyShip(nullptr, 1);
    EXPECT_EQ(settings().getInt("mKey", -1), 750);
    EXPECT_EQ(settings().getInt("sIndex", -1), 1);
    EXPECT_TRUE(owns(1));
}

}  // namespace
