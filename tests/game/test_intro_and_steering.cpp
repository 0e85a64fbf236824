/*
 * Drives the game scene on a headless stage from launch through the first touch into steering, and
 * reads the outcome from settings, recorded audio and the scene's getters. Settings go in before
 * launch(), because the scene picks its ship and its music state from them. The stored "out" count
 * decides what the first touch plays: a cut-scene when it is a multiple of ten, the guide
 * otherwise. The steering tests use up that first touch in SetUp, so their own touches reach the
 * ship.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "GameFixture.h"

using namespace bk;
using game::test::GameFixture;

namespace {
int timesPlayed(const RecordingAudio& audio, const std::string& file) {
    return static_cast<int>(audio.effectsNamed(file).size());
}
}  // namespace

// The touch reads the count before raising it: runs 0 and 10 find 0 and 10 and play the cut-scene,
// runs 1 to 9 find 1 to 9. Every pass also opens a scene that is never touched, and the total of
// 11 shows that opening alone does not count.
TEST_F(GameFixture, OutCounterPicksTheCutSceneEveryTenthRun) {
    std::vector<bool> cutScenes;
    for (int run = 0; run < 11; ++run) {
        stage.audio().clear();
        ZefHelper::destroyInstance();
        director().runWithScene(BrakkelMain::scene());
        if (run == 0) launch();  // the first run through the real start-up
        stage.step();
        press(0, kLeft);
        cutScenes.push_back(timesPlayed(stage.audio(), "start.mp3") == 1);
        director().replaceScene(BrakkelMain::scene());
        stage.step();
    }
    EXPECT_EQ(settings().getInt("out", 0), 11);
    const std::vector<bool> expected{true,  false, false, false, false, false,
                                     false, false, false, false, true};
    EXPECT_EQ(cutScenes, expected);
}

TEST_F(GameFixture, CutSceneSilencesMusicAndBringsItBackOnlyWhenMusicIsOn) {
    for (bool musicOn : {true, false}) {
        SCOPED_TRACE(musicOn);
        settings().setBool("musicOn", musicOn);
        // The first pass raised the count to 1, which would give the second pass the guide, so it
        // goes back to 0.
        settings().setInt("out", 0);
        launch();
        stage.step();
        // Drops what launch recorded, so that a playMusic counted below was made after the touch.
        stage.audio().clear();
        press(0, kLeft);
        EXPECT_FLOAT_EQ(stage.audio().musicVolume(), 0.0f);
        EXPECT_EQ(timesPlayed(stage.audio(), "start.mp3"), 1);
        // 480 frames at 60 a second end just short of 8.2 s; the 15 after them add 0.25 s and pass
        // it.
        stage.step(60 * 8);  // 8.0 s: still in the cut-scene
        EXPECT_FALSE(game()->isRoundsStarted());
        stage.step(15);  // past 8.2 s
        EXPECT_TRUE(game()->isRoundsStarted());
        EXPECT_FLOAT_EQ(stage.audio().musicVolume(), musicOn ? 0.3f : 0.0f);
        const bool restarted =
            std::count(stage.audio().calls().begin(), stage.audio().calls().end(),
                       std::string("playMusic bgm.mp3 loop=1")) == 1;
        EXPECT_EQ(restarted, musicOn);
    }
}

TEST_F(GameFixture, FreshInstallShowsZeroCoinsAndZeroScore) {
    launch();
    EXPECT_EQ(game()->getBankLabel()->getString(), "0");
    EXPECT_EQ(game()->getScoreLabel()->getString(), "0000");
    EXPECT_EQ(game()->getLivesLabel()->getString(), "x1");
    EXPECT_FLOAT_EQ(game()->getMaxTurnSpeed(), 90.0f);
}

TEST_F(GameFixture, LastShipHasFiveLivesAndDoubleSpeed) {
    // Both settings are needed: the index picks ship 9 and the flag marks it as bought; without
    // the flag ship 0 would sail, with 1 life and a top speed of 90.
    settings().setInt("sIndex", 9);
    settings().setBool("sU:9", true);
    launch();
    EXPECT_EQ(game()->getLives(), 5);
    EXPECT_FLOAT_EQ(game()->getMaxTurnSpeed(), 180.0f);
}

// A ship outside the catalogue, or one never bought, is not sailed: ship 0 is, and the stored
// index stays as it is.
TEST_F(GameFixture, AShipThatIsNotThereOrNotOwnedSailsShipZeroAndKeepsTheSetting) {
    for (const int index : {42, 2}) {
        SCOPED_TRACE(index);
        settings().setInt("sIndex", index);
        launch();
        EXPECT_FLOAT_EQ(game()->getMaxTurnSpeed(), 90.0f);
        EXPECT_EQ(game()->getLives(), 1);
        EXPECT_TRUE(stage.logged("sIndex " + std::to_string(index)));
        EXPECT_EQ(settings().getInt("sIndex", 0), index);
    }
}

// With "out" at 1 the first touch plays the guide and not the 8.2 s cut-scene. Finger 9 spends
// that touch, and the log is cleared after it, so log lines a test finds come from its own
// touches.
class Steering : public GameFixture {
protected:
    void SetUp() override {
        settings().setInt("out", 1);
        launch();
        press(9, kRight);  // the first touch only starts the intro
        release(9, kRight);
        stage.clearLog();
    }
};

TEST_F(Steering, HoldingBuildsSpeedAndReleaseLetsItDie) {
    press(0, kLeft);
    EXPECT_TRUE(game()->isSteeringLeft());
    EXPECT_TRUE(stage.logged("touch began 1"));
    // Touches come before schedules: the press frame already ran one steering step from 67.5.
    EXPECT_FLOAT_EQ(game()->getTurnSpeed(), 67.5f + 22.5f / 60);
    stage.step(59);
    // Each frame closes 1/60 of the gap to the top speed of 90: after 60 frames 22.5 * (59/60)^60
    // = 8.2 is left of it, so the speed is 81.8.
    EXPECT_NEAR(game()->getTurnSpeed(), 81.8f, 0.05f);
    EXPECT_LT(game()->getWorldPivot()->getRotation(), 0);  // counter-clockwise: the ship goes left
    EXPECT_EQ(game()->getShipNode()->getScaleX(), 1.0f);

    const float held = game()->getTurnSpeed();
    stage.touch(TouchPhase::Ended, 0, kLeft);
    stage.step(60);
    // A lifted finger leaves 55/60 of the speed per frame, and (55/60)^60 is 0.0054.
    EXPECT_NEAR(game()->getTurnSpeed() / held, 0.0054f, 0.0003f);
    EXPECT_TRUE(stage.logged("touch ended 1"));
}

TEST_F(Steering, RightHalfMirrorsTheShipAndTurnsClockwise) {
    press(0, {160, 100});  // exactly on the centre line steers right
    EXPECT_FALSE(game()->isSteeringLeft());
    EXPECT_EQ(game()->getShipNode()->getScaleX(), -1.0f);
    stage.step(10);
    EXPECT_GT(game()->getWorldPivot()->getRotation(), 0);
    EXPECT_NE(game()->getSailingSoundId(), 0u);
    EXPECT_EQ(stage.audio().effectsNamed("sailing.mp3").back().loop, true);
}

TEST_F(Steering, SecondFingerTakesOverAndTheFirstLiftChangesNothing) {
    press(0, kLeft);
    press(1, kRight);
    EXPECT_FALSE(game()->isSteeringLeft());
    // Finger 1 steers now, so the lift of finger 0 must not end the steering.
    release(0, kLeft);
    EXPECT_TRUE(game()->isTouchHeld());
    release(1, kRight);
    EXPECT_FALSE(game()->isTouchHeld());
    EXPECT_EQ(game()->getSailingSoundId(), 0u);
}

TEST_F(Steering, TapJerksTheShipThenDecays) {
    // Both phases are queued before a single step, so the touch begins and ends within one frame;
    // it still sets the speed, and 67.5 * 55/60 leaves 61.875.
    stage.touch(TouchPhase::Began, 0, kLeft);
    stage.touch(TouchPhase::Ended, 0, kLeft);
    stage.step();
    EXPECT_FALSE(game()->isTouchHeld());
    EXPECT_FLOAT_EQ(game()->getTurnSpeed(),
                    67.5f * (1 - 5.0f / 60));  // set to 67.5, then one decay step
    stage.step(60);
    EXPECT_LT(game()->getTurnSpeed(), 1.0f);
    EXPECT_LT(game()->getWorldPivot()->getRotation(), -5.0f);
}

TEST_F(Steering, CancelledTouchEndsTheSteering) {
    press(0, kLeft);
    stage.touch(TouchPhase::Cancelled, 0, kLeft);
    stage.step(60);
    EXPECT_FALSE(game()->isTouchHeld());
    EXPECT_LT(game()->getTurnSpeed(), 1.0f);
    EXPECT_EQ(game()->getSailingSoundId(), 0u);
}

TEST_F(Steering, NoSteeringAfterGameOver) {
    game()->setGameOver(true);
    press(0, kLeft);
    EXPECT_FALSE(game()->isTouchHeld());
    EXPECT_EQ(game()->getTurnSpeed(), 0.0f);
}

// Coming back from the background resumes only what going away paused: the sailing loop the
// game paused when the finger lifted stays paused (resuming it would leave it looping with no
// id to stop it).
TEST_F(Steering, ReturnFromTheBackgroundLeavesTheGamesOwnPausesAlone) {
    press(0, kLeft);
    press(1, kRight);  // takes over the same loop
    release(1, kRight);
    ASSERT_EQ(stage.audio().effectsNamed("sailing.mp3").size(), 1u);
    EXPECT_EQ(stage.audio().effectsNamed("sailing.mp3")[0].state,
              RecordingAudio::Effect::State::Paused);
    press(2, kLeft);  // a new steering touch: a new loop, playing
    app->applicationDidEnterBackground();
    auto loops = stage.audio().effectsNamed("sailing.mp3");
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[1].state, RecordingAudio::Effect::State::Paused);
    EXPECT_TRUE(stage.audio().musicPaused());
    app->applicationWillEnterForeground();
    // The earlier copy still holds the states from the background, so the list is read again.
    loops = stage.audio().effectsNamed("sailing.mp3");
    EXPECT_EQ(loops[0].state, RecordingAudio::Effect::State::Paused);
    EXPECT_EQ(loops[1].state, RecordingAudio::Effect::State::Playing);
    EXPECT_FALSE(stage.audio().musicPaused());
}

TEST_F(GameFixture, TheRunCounterHoldsAtTheLargestInteger) {
    settings().setInt("out", INT_MAX);
    launch();
    stage.step();
    stage.audio().clear();
    press(0, kLeft);
    EXPECT_EQ(settings().getInt("out", 0), INT_MAX);
    EXPECT_EQ(timesPlayed(stage.audio(), "start.mp3"), 0);  // the guide, not the cut-scene
}
