// The alert dialog over the running main game: which button runs the action, when the dialog
// goes, the guard against a second tap, and the shade that keeps touches from the game.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "shared/VisibleRect.h"
#include "shared/ZefAlertView.h"

using namespace bk;
using game::test::GameFixture;

namespace {

// Fixture for the dialog tests: SetUp launches the main game and steps one frame, so game() has a
// running layer to hang dialogs on. The counters belong to the fixture, so a test that shows
// several dialogs must reset them itself.
class AlertView : public GameFixture {
protected:
    void SetUp() override {
        launch();
        stage.step();
    }
    // A dialog over the game's title screen, dropped in and settled.
    Ref<ZefAlertView> show(bool withCancel) {
        // The callback writes to the fixture through `this`, and the sender is kept as a bare
        // pointer for comparison only; the returned Ref is what keeps the dialog alive for checks
        // after it has left the scene.
        auto dialog = ZefAlertView::createWithMessage("Do you want to buy this ship?", withCancel,
                                                      [this](ZefAlertView* sender) {
                                                          ++actionRuns;
                                                          actionSender = sender;
                                                      });
        dialog->showInNode(game());
        stage.step(24);
        return dialog;
    }
    // Takes two frames, one for the press and one for the release, so waits counted after a tap
    // start one frame past the release.
    void tap(Vec2 at) {
        press(0, at);
        release(0, at);
    }
    // The y axis points up: a dy of -130 is the button row below the centre, with confirm at dx
    // 70, cancel at dx -70 and a lone button at dx 0.
    static Vec2 fromCentre(float dx, float dy) { return VisibleRect::center() + Vec2{dx, dy}; }

    int actionRuns = 0;
    ZefAlertView* actionSender = nullptr;
};

TEST_F(AlertView, OnlyConfirmRunsTheActionAndTheDialogGoesAFifthOfASecondLater) {
    const struct {
        const char* name;
        bool withCancel;
        float dx;
        int closeState, runs;
    } cases[] = {
        {"confirm", true, 70, ZefAlertView::kClosedByConfirm, 1},
        {"cancel", true, -70, ZefAlertView::kClosedByCancel, 0},
        {"single button", false, 0, ZefAlertView::kClosedByCancel, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, the cancel case would still find the 1 left by the confirm case.
        actionRuns = 0;
        actionSender = nullptr;
        Ref<ZefAlertView> dialog = show(c.withCancel);
        ASSERT_EQ(dialog->getParent(), game());
        EXPECT_EQ(dialog->getLocalZOrder(), 50);
        EXPECT_EQ(dialog->getDimLayer()->getOpacity(), ZefAlertView::kShadeOpacity);

        tap(fromCentre(c.dx, -130));
        EXPECT_EQ(dialog->getCloseState(), c.closeState);
        // The release frame counts too: 1 + 11 = 12 frames, 0.2 s at 60 a second. The four below
        // make 16, about 0.27 s.
        stage.step(11);  // 0.2 s after the tap: sliding out, still there
        EXPECT_EQ(dialog->getParent(), game());
        EXPECT_EQ(actionRuns, 0);
        stage.step(4);  // past 0.23 s
        EXPECT_EQ(dialog->getParent(), nullptr);
        EXPECT_EQ(actionRuns, c.runs);
        EXPECT_EQ(actionSender, c.runs ? dialog.get() : nullptr);
    }
}

// The dialog node stays at the centre throughout; the menu's own offset travels from top to 0 and
// then to -top while the shade fades in and out.
TEST_F(AlertView, DropsInFromAboveAndSlidesOutDownwards) {
    auto dialog = ZefAlertView::createWithMessage("Money is not enough", false, nullptr);
    dialog->showInNode(game());
    Menu* menu = dialog->getButtonMenu();
    const float top = VisibleRect::top().y;
    EXPECT_EQ(dialog->getPosition(), VisibleRect::center());
    EXPECT_FLOAT_EQ(menu->getPositionY(), top);
    EXPECT_EQ(dialog->getDimLayer()->getOpacity(), 0);
    stage.step(20);
    EXPECT_FLOAT_EQ(menu->getPositionY(), 0);
    EXPECT_EQ(dialog->getDimLayer()->getOpacity(), ZefAlertView::kShadeOpacity);

    tap(fromCentre(0, -130));
    // With the release frame this is 13 frames, about 0.217 s: the slide has finished, but the
    // 0.23 s removal is not yet due.
    stage.step(12);
    EXPECT_FLOAT_EQ(menu->getPositionY(), -top);
    EXPECT_EQ(dialog->getDimLayer()->getOpacity(), 0);
}

TEST_F(AlertView, OnlyTheFirstTapCounts) {
    Ref<ZefAlertView> dialog = show(true);
    tap(fromCentre(70, -130));
    // The buttons are still under the finger as the dialog starts to slide.
    tap(fromCentre(-70, -130));
    // Confirm once more: a guard that only blocked the other button would run the action twice.
    tap(fromCentre(70, -130));
    EXPECT_EQ(dialog->getCloseState(), ZefAlertView::kClosedByConfirm);
    stage.step(20);
    EXPECT_EQ(actionRuns, 1);
    EXPECT_EQ(dialog->getParent(), nullptr);
}

TEST_F(AlertView, TouchesOnTheShadeReachNothingBelow) {
    Ref<ZefAlertView> dialog = show(true);
    // Drops earlier lines, so the "touch menu" entry expected below can only come from these taps
    // and proves they were delivered.
    stage.clearLog();
    for (Vec2 at : {Vec2{60, 240}, Vec2{260, 240}, Vec2{290, 450}, fromCentre(0, -130)}) {
        SCOPED_TRACE(at.x);
        tap(at);
    }
    EXPECT_TRUE(stage.logged("touch menu"));
    EXPECT_EQ(dialog->getCloseState(), ZefAlertView::kOpen);
    EXPECT_FALSE(director().isInTransition());  // the shipyard button did not fire
    ASSERT_NE(game(), nullptr);
    EXPECT_FALSE(game()->isIntroStarted());  // nor did the game see its first touch
}

TEST_F(AlertView, ADialogShownByTheActionComesOnTopAndTheFirstGoes) {
    Ref<ZefAlertView> second;
    auto first = ZefAlertView::createWithMessage(
        "Do you want to buy this ship?", true, [&](ZefAlertView* sender) {
            // The action runs while the sender is still attached; were it removed first,
            // getParent() would give null here.
            second = ZefAlertView::createWithMessage("Money is not enough", false, nullptr);
            second->showInNode(sender->getParent());
        });
    first->showInNode(game());
    stage.step(24);
    tap(fromCentre(70, -130));
    stage.step(16);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(second->getParent(), game());
    const std::vector<Node*> order = game()->sortedChildren();
    EXPECT_EQ(order.back(), second.get());  // drawn above everything else
}

}  // namespace
