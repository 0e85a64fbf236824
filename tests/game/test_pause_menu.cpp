// The pause menu: the settings overlay of the title screen, the pause of a run and its resume,
// the music and sound switches, and the faults around them (fading title buttons, a finger
// lifted while paused, a sailing loop left behind, a second overlay).
#include <gtest/gtest.h>

#include <algorithm>

#include "GameScenes.h"
#include "bk/Audio.h"
#include "bk/NodeGraph.h"
#include "brakkel/BrakkelRules.h"
#include "shared/VisibleRect.h"
#include "test_rounds_fixture.h"

using namespace bk;
using namespace brakkel;
using game::test::RoundsFixture;

namespace {

// Positions of the buttons in the menu's child list, used as indices by menuButton; a child put in
// before them in the content file would shift them all.
enum PauseChild { kMusic = 0, kSound = 1, kReplay = 2, kContinue = 3 };

class PauseMenu : public RoundsFixture {
protected:
    // Looks the button up anew at each call, so a test keeps no pointer into a menu that has
    // closed. No menu, too few children or a child of another type gives nullptr, which tap
    // reports as a failure.
    ControlButton* menuButton(int index) {
        Node* menu = game()->getPauseMenu();
        if (!menu || menu->getChildrenCount() <= static_cast<std::size_t>(index)) return nullptr;
        return dynamic_cast<ControlButton*>(menu->getChildren()[index].get());
    }
    // A node's position is in its parent's coordinates, so the parent converts it; the node must
    // have a parent.
    Vec2 centreOf(const Node* node) {
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }
    // A tap with a finger of its own, so a steering finger can stay down meanwhile.
    void tap(const Node* node) {
        // A fatal assertion returns from this function only: the test goes on after a failed tap.
        ASSERT_NE(node, nullptr);
        // The point is worked out before the press, because the tap may remove the node, as the
        // continue button's does.
        const Vec2 at = centreOf(node);
        press(9, at);
        release(9, at);
    }
    void openFromTitle() {
        launch();
        stage.step();
        tap(game()->getSettingsButton());
        ASSERT_NE(game()->getPauseMenu(), nullptr);
    }
    // Play with a pattern flown in by code, a little of it gone by.
    void playFlownPattern() {
        // startPlay takes the table's address, so the table lives in the fixture and not in a
        // local that would end with this helper.
        table = onlyPattern("far_noA.ccbi");
        startPlay(&table, 5);
        untilLaunch();
        stage.step(20);
    }
    // A copy of the newest loop's state at this moment, so each check calls it again. There must
    // have been a steering touch, since back() on an empty list is undefined.
    RecordingAudio::Effect sailing() { return stage.audio().effectsNamed("sailing.mp3").back(); }
    static int children(const Node* layer, int z) {
        int n = 0;
        for (const Ref<Node>& child : layer->getChildren()) n += child->getLocalZOrder() == z;
        return n;
    }
};

}  // namespace

TEST_F(PauseMenu, TheSettingsOverlayOnTheTitleScreenPausesNothing) {
    settings().setBool("musicOn", false);
    openFromTitle();
    ColorLayer* shade = game()->getPauseDimLayer();
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->getLocalZOrder(), kPauseShadeZ);
    EXPECT_EQ(shade->getOpacity(), kPauseShadeOpacity);
    EXPECT_EQ(shade->getPosition(), (Vec2{0, 0}));
    Node* menu = game()->getPauseMenu();
    EXPECT_EQ(menu->getLocalZOrder(), kPauseMenuZ);
    EXPECT_EQ(menu->getPosition(), VisibleRect::center());
    for (int i : {kMusic, kSound, kReplay, kContinue})
        ASSERT_NE(menuButton(i), nullptr) << "child " << i << " is a button";
    EXPECT_EQ(menuButton(kMusic)->getOpacity(), 100) << "music off";
    EXPECT_EQ(menuButton(kSound)->getOpacity(), 255) << "sound on";

    // Nothing stops: the title's logo grows on, the scene's update runs.
    EXPECT_FALSE(game()->isPaused());
    // The paused flag is kept per node, so the layer's own flag says nothing about its children.
    for (const Ref<Node>& child : game()->getChildren()) EXPECT_FALSE(child->isPaused());
    stage.step(30);

    // Music on is heard at once, at 0.3; the music was never restarted.
    const std::size_t musicStarts = std::count(
        stage.audio().calls().begin(), stage.audio().calls().end(), "playMusic bgm.mp3 loop=1");
    EXPECT_EQ(stage.audio().musicVolume(), 0.0f);
    // The switch moves only the volume: the music goes on playing at 0 meanwhile, so the number of
    // playMusic calls must be the same before and after the tap.
    tap(menuButton(kMusic));
    EXPECT_TRUE(settings().getBool("musicOn", false));
    EXPECT_FLOAT_EQ(stage.audio().musicVolume(), kMusicVolume);
    EXPECT_EQ(menuButton(kMusic)->getOpacity(), 255);
    EXPECT_TRUE(stage.audio().isMusicPlaying());
    EXPECT_EQ(std::count(stage.audio().calls().begin(), stage.audio().calls().end(),
                         "playMusic bgm.mp3 loop=1"),
              static_cast<long>(musicStarts));
    tap(menuButton(kMusic));
    EXPECT_FALSE(settings().getBool("musicOn", true));
    EXPECT_EQ(stage.audio().musicVolume(), 0.0f);
    EXPECT_EQ(menuButton(kMusic)->getOpacity(), 100);

    // A tap on the shade does not start the intro.
    stage.clearLog();
    press(0, {160, 40});
    release(0, {160, 40});
    EXPECT_TRUE(stage.logged("touch menu"));
    EXPECT_FALSE(game()->isIntroStarted());

    tap(menuButton(kContinue));
    EXPECT_EQ(game()->getPauseMenu(), nullptr);
    EXPECT_EQ(game()->getPauseDimLayer(), nullptr);
    // Null getters alone would not show that the nodes left the scene, so the layer's children are
    // counted by z-order too.
    EXPECT_EQ(children(game(), kPauseMenuZ) + children(game(), kPauseShadeZ), 0);
    press(0, {160, 40});
    release(0, {160, 40});
    EXPECT_TRUE(game()->isIntroStarted()) << "the title takes its first touch again";
}

TEST_F(PauseMenu, PauseFreezesPlayAndContinueGoesOnFromThere) {
    playFlownPattern();
    // A steering tap: the turn decays from here on.
    press(0, kLeft);
    release(0, kLeft);
    stage.step(5);
    Node* pattern = lastPattern();
    Node* obstacle = pattern->getChildren()[1].get();
    tap(game()->getPauseButton());
    ASSERT_NE(game()->getPauseMenu(), nullptr);
    EXPECT_TRUE(game()->isPaused());
    EXPECT_TRUE(pattern->isPaused());
    EXPECT_TRUE(obstacle->isPaused());
    // The menu sits under the paused layer but must keep running, or its continue button could not
    // answer.
    EXPECT_FALSE(game()->getPauseMenu()->isPaused());
    EXPECT_FALSE(menuButton(kContinue)->isPaused());

    const Vec2 at = obstacle->getPosition();
    const float rotation = game()->getWorldPivot()->getRotation();
    const float speed = game()->getTurnSpeed();
    // A turn that had already died away would make the comparisons below pass without proving
    // anything.
    ASSERT_GT(speed, 1.0f);
    const int launched = launches();
    stage.step(4 * 60);
    EXPECT_EQ(obstacle->getPosition(), at);
    EXPECT_EQ(game()->getWorldPivot()->getRotation(), rotation);
    EXPECT_EQ(game()->getTurnSpeed(), speed);
    EXPECT_EQ(launches(), launched) << "no round tick";

    // A touch on the shade reaches nothing: no steering starts.
    stage.clearLog();
    press(0, kRight);
    release(0, kRight);
    EXPECT_TRUE(stage.logged("touch menu"));
    EXPECT_FALSE(stage.logged("touch began"));
    EXPECT_EQ(game()->getTurnSpeed(), speed);

    tap(menuButton(kContinue));
    EXPECT_FALSE(game()->isPaused());
    EXPECT_FALSE(obstacle->isPaused());
    EXPECT_NE(obstacle->getPosition(), at);
    EXPECT_LT(game()->getTurnSpeed(), speed) << "the turn decays on from where it was";
    // One decay step leaves 0.917 of the speed and two leave 0.840; three would leave 0.770 and
    // fail, so no time from the pause may be made up on resuming.
    EXPECT_GT(game()->getTurnSpeed(), speed * 0.8f);
    EXPECT_LT(game()->getWorldPivot()->getRotation(), rotation) << "still turning left";
    untilLaunch();
    EXPECT_EQ(launches(), launched + 1) << "the rounds go on";
}

TEST_F(PauseMenu, SoundOffSilencesAPlayingSailingLoop) {
    playFlownPattern();
    stage.touch(TouchPhase::Began, 0, kLeft);  // held all along
    stage.step();
    ASSERT_EQ(sailing().state, RecordingAudio::Effect::State::Playing);
    tap(game()->getPauseButton());
    tap(menuButton(kSound));
    // The switch acts on the volume of the effects as a whole, so it also reaches a loop that
    // began before the tap and needs no id for it.
    EXPECT_FALSE(settings().getBool("soundOn", true));
    EXPECT_EQ(stage.audio().effectsVolume(), 0.0f);
    EXPECT_EQ(menuButton(kSound)->getOpacity(), 100);
    tap(menuButton(kSound));
    EXPECT_EQ(stage.audio().effectsVolume(), 1.0f);
    EXPECT_EQ(menuButton(kSound)->getOpacity(), 255);
}

// A paused layer hears no touches: the lift of the steering finger must not be lost.
TEST_F(PauseMenu, ASteeringFingerLiftedWhilePausedEndsTheSteeringOnContinue) {
    playFlownPattern();
    // Both passes share one run, so each has to end with the finger up; the second pass lifts it
    // at its end.
    for (bool liftWhilePaused : {true, false}) {
        SCOPED_TRACE(liftWhilePaused ? "lifted while paused" : "still down");
        stage.touch(TouchPhase::Began, 0, kLeft);
        stage.step();
        ASSERT_TRUE(game()->isTouchHeld());
        tap(game()->getPauseButton());
        if (liftWhilePaused) {
            stage.touch(TouchPhase::Ended, 0, kLeft);
            stage.step();
        }
        tap(menuButton(kContinue));
        EXPECT_EQ(game()->isTouchHeld(), !liftWhilePaused);
        EXPECT_EQ(sailing().state, liftWhilePaused ? RecordingAudio::Effect::State::Paused
                                                   : RecordingAudio::Effect::State::Playing);
        const float speed = game()->getTurnSpeed();
        stage.step();
        // A held finger drives the speed up towards its limit, a lifted one lets it fall, so one
        // frame is enough to tell them apart.
        EXPECT_EQ(game()->getTurnSpeed() < speed, liftWhilePaused) << "decays only when lifted";
        if (!liftWhilePaused) release(0, kLeft);
    }
}

TEST_F(PauseMenu, ReplayWhileAFingerIsHeldStopsTheSailingLoop) {
    playFlownPattern();
    stage.touch(TouchPhase::Began, 0, kLeft);
    stage.step();
    // The id is noted while the old scene lives; afterwards the loop is searched by it among all
    // effects, since game() then returns the new scene.
    const EffectId loop = sailing().id;
    tap(game()->getPauseButton());
    tap(menuButton(kReplay));
    stage.step(30);
    ASSERT_NE(game(), nullptr);
    EXPECT_FALSE(game()->isIntroStarted()) << "a new scene at the title screen";
    const auto& effects = stage.audio().effects();
    const auto it = std::find_if(effects.begin(), effects.end(),
                                 [loop](const RecordingAudio::Effect& e) { return e.id == loop; });
    ASSERT_NE(it, effects.end());
    // Paused, as after a plain lift, would not do: with its scene gone nothing would be left to
    // stop the loop.
    EXPECT_EQ(it->state, RecordingAudio::Effect::State::Stopped);
}

TEST_F(PauseMenu, ASecondTapOnThePauseButtonOpensNothing) {
    playFlownPattern();
    tap(game()->getPauseButton());
    Node* first = game()->getPauseMenu();
    // The direct call gets past the shade and tests the handler's own guard; the tap after it
    // tests that the shade keeps touches off the button.
    game()->pauseButtonTapped(game()->getPauseButton());
    tap(game()->getPauseButton());  // under the shade
    EXPECT_EQ(game()->getPauseMenu(), first);
    EXPECT_EQ(children(game(), kPauseMenuZ), 1);
    EXPECT_EQ(children(game(), kPauseShadeZ), 1);
    tap(menuButton(kContinue));
    EXPECT_FALSE(game()->isPaused()) << "one continue resumes it all";
}

// The title's buttons fade for 0.2 s after the first touch; they must not answer meanwhile.
TEST_F(PauseMenu, TheTitleButtonsStopAnsweringWhenTheIntroStarts) {
    settings().setInt("out", 3);
    launch();
    stage.step();
    Handle<ControlButton> settingsButton(game()->getSettingsButton());
    Handle<ControlButton> shipyardButton(game()->getShipyardButton());
    press(0, {160, 200});
    release(0, {160, 200});
    ASSERT_TRUE(game()->isIntroStarted());
    EXPECT_FALSE(settingsButton->isEnabled());
    EXPECT_EQ(settingsButton->getState(), ControlState::Disabled);
    // Both taps come during the fade, 12 frames at 60 a second, when a button that is still on
    // screen could answer.
    tap(settingsButton.get());
    EXPECT_EQ(game()->getPauseMenu(), nullptr);
    BrakkelMain* playing = game();
    tap(shipyardButton.get());
    stage.step(30);
    EXPECT_EQ(game(), playing) << "no way to the shipyard";
    stepUntil([this] { return game()->isRoundsStarted(); });
}

TEST_F(PauseMenu, AMenuWithoutItsContinueButtonClosesOnATapOnTheShade) {
    playFlownPattern();
    // This folder is searched before the real content. It is added only after play has started, so
    // that the pattern still comes from the real content and the pause menu from here.
    director().files().addSearchPath(BK_FIXTURES_DIR "/broken-overlays", true);
    tap(game()->getPauseButton());
    ASSERT_NE(game()->getPauseMenu(), nullptr);
    EXPECT_TRUE(game()->isPaused());
    EXPECT_TRUE(stage.logged("no continue button"));
    press(0, kLeft);
    release(0, kLeft);
    EXPECT_EQ(game()->getPauseMenu(), nullptr);
    EXPECT_FALSE(game()->isPaused());
    EXPECT_FALSE(game()->isTouchHeld()) << "the tap only closed the menu";
}

// menuButton finds the buttons by position, so their order is checked in the real content itself;
// children after the fourth may be of any type.
TEST(PauseMenuContent, ItsFirstFourChildrenAreTheButtons) {
    bk::test::Stage stage;
    stage.director().files().setDefaultRoot(BK_CONTENT_DIR);
    useContentSearchPaths(stage.director().files(), "main");
    Ref<Node> menu = loadNodeGraph("bk_pause_menu.ccbi", nullptr);
    ASSERT_GE(menu->getChildrenCount(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NE(dynamic_cast<ControlButton*>(menu->getChildren()[i].get()), nullptr) << i;
}
