// The one-dot scene's pause layer and end screen: what they pause and switch, the best score
// under "data", the platform messages and their parameters, the screenshot and the replay.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "bk/NodeGraph.h"
#include "bk/Renderer.h"
#include "shared/VisibleRect.h"
#include "test_pellix_fixture.h"

using namespace bk;
using namespace pellix;
using pellix::test::Dot;
using pellix::test::kInPath;
using pellix::test::PellixFixture;

namespace {

// The button's centre in world points, 25 in from the right edge and 60 below the top of a 320 by
// 480 screen, which gives (295, 420). Taps aimed at it miss on a screen of another size.
constexpr Vec2 kPauseButton{320 - 25, 480 - 60};

// An item's position is in its menu's coordinates while a tap needs world coordinates, so the menu
// converts it. The index is the place among the menu's children, not a tag: the tests below use 0
// for music, 1 for sound, 2 for replay and 3 for continue.
Vec2 worldOfItem(Node* menu, int index) {
    Node* item = menu->getChildren().at(static_cast<std::size_t>(index)).get();
    return menu->convertToWorldSpace(item->getPosition());
}

// The buttons sit in the end node's child with tag 50 and are found by tag: 3 replays, 4 shares, 5
// opens the ranking and 6 the rating. The lookups are chained without a check, so the end screen
// must be up first.
Node* endButton(PellixMain* game, int tag) {
    return game->getEndNode()->getChildByTag(50)->getChildByTag(tag);
}

}  // namespace

// The mode has red dots 140 points either side of its middle, away from a ball that is not
// steered. Segments can scroll past for as long as a test likes without a hit ending the run.
class PellixPause : public PellixFixture {
protected:
    void SetUp() override {
        writeMode("side.ccbi", {{'r', -140, 0}, {'r', 140, 0}}, false);
        game = open({{"side.ccbi", 200}});
        stage.step();
    }
    // Set in SetUp. After a replay this scene is destroyed, so a test that replays must go on with
    // running() instead.
    PellixMain* game = nullptr;
};

TEST_F(PellixPause, BeforeTheStartThePauseButtonTakesTheTapButDoesNothing) {
    tap(kPauseButton);
    EXPECT_FALSE(game->getIsPaused());
    EXPECT_FALSE(game->getIsStarted()) << "the button's menu claims the tap";
    // Called directly, past the button: the layer itself must refuse before the start, whatever
    // the button does with the tap.
    game->showPauseLayer(nullptr);
    EXPECT_EQ(game->getPauseMenu(), nullptr);
}

// Checks both the game's own flag and the pause state of the nodes, then proves by a segment's
// height that scrolling stands still and later goes on.
TEST_F(PellixPause, PauseStopsTheSceneAndItsChildrenAndContinueResumes) {
    startRun();
    tap(kPauseButton);
    ASSERT_TRUE(game->getIsPaused());
    ASSERT_NE(game->getPauseBackground(), nullptr);
    ASSERT_NE(game->getPauseMenu(), nullptr);
    // The background lies just under its menu, 78 against 80, and both stay under the end screen's
    // 100.
    EXPECT_EQ(game->getPauseBackground()->getLocalZOrder(), 78);
    EXPECT_EQ(game->getPauseMenu()->getLocalZOrder(), 80);
    EXPECT_TRUE(static_cast<Node*>(game)->isPaused());
    EXPECT_TRUE(game->getSegments().front()->isPaused());
    // The menu has to be exempt from the pause, or its own continue button could not take a tap.
    EXPECT_FALSE(game->getPauseMenu()->isPaused());
    // The line sits at the music button's height, centred on the screen.
    Node* line = game->getPauseBackground()->getChildren().front().get();
    const Vec2 lineWorld = game->getPauseBackground()->convertToWorldSpace(line->getPosition());
    EXPECT_NEAR(lineWorld.y, worldOfItem(game->getPauseMenu(), 0).y, 0.01f);
    EXPECT_NEAR(lineWorld.x, 160, 0.01f);

    // The height is noted before the wait. At 250 points a second the 30 frames below would move
    // the segment 125 points if scrolling still ran, so an exact comparison is enough.
    const float y = game->getSegments().front()->getPositionY();
    tap(kPauseButton);  // the pause button is paused with the scene
    stage.step(30);
    EXPECT_EQ(game->getSegments().front()->getPositionY(), y);

    tap(worldOfItem(game->getPauseMenu(), 3));  // continue
    EXPECT_FALSE(game->getIsPaused());
    EXPECT_EQ(game->getPauseBackground(), nullptr);
    EXPECT_EQ(game->getPauseMenu(), nullptr);
    EXPECT_FALSE(static_cast<Node*>(game)->isPaused());
    stage.step();
    // Segments move downwards, so a smaller y after one frame means scrolling has resumed.
    EXPECT_LT(game->getSegments().front()->getPositionY(), y);
}

TEST_F(PellixPause, MusicAndSoundSwitchesStoreAndShowTheirState) {
    // Stored before the layer opens, because the button's first opacity comes from the setting.
    // "musicOn" is left absent, so one switch starts from a stored value and the other from the
    // default.
    settings().setBool("soundOn", false);
    startRun();
    tap(kPauseButton);
    // Both items are held through all the taps below, so a switch has to change its opacity in
    // place and not rebuild the menu.
    Node* music = game->getPauseMenu()->getChildren()[0].get();
    Node* sound = game->getPauseMenu()->getChildren()[1].get();
    EXPECT_EQ(music->getOpacity(), 255);  // "musicOn" absent reads as on
    EXPECT_EQ(sound->getOpacity(), 100);

    tap(worldOfItem(game->getPauseMenu(), 0));
    EXPECT_TRUE(settings().hasKey("musicOn"));
    // The default passed here is the opposite of the expected answer, so false can only come from
    // a stored value. The later reads with a default of false work the same way.
    EXPECT_FALSE(settings().getBool("musicOn", true));
    EXPECT_EQ(music->getOpacity(), 100);
    EXPECT_FLOAT_EQ(stage.audio().musicVolume(), 0);
    tap(worldOfItem(game->getPauseMenu(), 0));
    EXPECT_TRUE(settings().getBool("musicOn", false));
    EXPECT_EQ(music->getOpacity(), 255);
    EXPECT_FLOAT_EQ(stage.audio().musicVolume(), 1);

    tap(worldOfItem(game->getPauseMenu(), 1));
    EXPECT_TRUE(settings().getBool("soundOn", false));
    EXPECT_EQ(sound->getOpacity(), 255);
    EXPECT_FLOAT_EQ(stage.audio().effectsVolume(), 1);
}

// A red hit is followed by a one second wait before the end screen. This test pauses inside that
// wait and checks that the wait is held as well, then runs out after continue.
TEST_F(PellixFixture, PauseDuringTheSlideHoldsTheEndScreenUntilContinue) {
    writeMode("one_red.ccbi", {{'r', kInPath, 0}}, true);
    PellixMain* game = open({{"one_red.ccbi", 100}});
    startRun();
    ASSERT_TRUE(stepUntil([&] { return game->getIsGameOver(); }));
    // A quick tap while the button is still sliding away.
    stage.touch(TouchPhase::Began, 0, kPauseButton);
    stage.touch(TouchPhase::Ended, 0, kPauseButton);
    stage.step();
    ASSERT_TRUE(game->getIsPaused());
    // Two seconds, twice the whole wait: the end screen would be up by now if the wait ran on
    // during the pause.
    stage.step(120);
    EXPECT_EQ(game->getEndNode(), nullptr);
    tap(worldOfItem(game->getPauseMenu(), 3));
    // At most the full second is still left after continue, and 60 frames cover it.
    stage.step(60);
    EXPECT_NE(game->getEndNode(), nullptr);
}

// --- the end screen ----------------------------------------------------------------------------

class PellixEnd : public PellixFixture {
protected:
    // A run that scored `points` and ended.
    PellixMain* endWith(int points) {
        // Red dots off to the sides keep the run from scoring or ending by itself, so the score is
        // exactly what the next lines add.
        writeMode("side.ccbi", {{'r', -140, 0}, {'r', 140, 0}}, false);
        PellixMain* game = open({{"side.ccbi", 200}});
        startRun();
        // A run of 0 skips the call altogether, so it ends without a pop-up or a score change.
        if (points > 0) game->showScoreNearDot(points);
        // Drops what was sent while the scene opened and ran. The tests then count just the
        // messages of the end screen.
        stage.platform().clear();
        // Called directly in place of a red hit, which avoids the one second wait.
        game->showGameOverLayer(0);
        // A third of a second, enough for the end screen to fade in fully.
        stage.step(20);
        return game;
    }
    // Looks at the scene's direct children and goes no deeper. The burst of a new best is expected
    // there, and the count must be 0 without one.
    int particleSystems(PellixMain* game) {
        int n = 0;
        for (const auto& child : game->getChildren())
            n += dynamic_cast<ParticleSystem*>(child.get()) != nullptr;
        return n;
    }
};

// A score is a new best only when it is above the stored one, and a missing "data" counts as 0. So
// a tie changes nothing, and a first run of 0 does not even create the key.
TEST_F(PellixEnd, BestScoreUnderDataWithItsBadgeBurstAndAdvertisement) {
    const struct {
        const char* name;
        // Empty means the key is absent, which is not the same as a stored 0: the test also checks
        // whether the key exists afterwards.
        std::optional<int> stored;
        int score;
        bool newBest;
    } cases[] = {
        {"first run of 0", std::nullopt, 0, false},
        {"first run above 0", std::nullopt, 4, true},
        {"a tie", 7, 7, false},
        {"below the best", 9, 3, false},
        {"above the best", 9, 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own settings, or the 4 stored by the second case would still be
        // there for a later one. They are replaced before the scene opens.
        director().setSettings(std::make_unique<Settings>(""));
        if (c.stored) settings().setInt("data", *c.stored);
        PellixMain* game = endWith(c.score);
        ASSERT_NE(game->getEndNode(), nullptr);
        // The best expected on the label and in the settings: 12 over a stored 9 gives 12, 3
        // against 9 stays 9, and 0 with nothing stored gives 0.
        const int best = c.newBest ? c.score : c.stored.value_or(0);
        EXPECT_EQ(settings().hasKey("data"), c.newBest || c.stored.has_value());
        EXPECT_EQ(settings().getInt("data", 0), best);
        // The child with tag 9 is there when the best was not beaten and missing when it was.
        EXPECT_EQ(game->getEndNode()->getChildByTag(9) == nullptr, c.newBest);
        EXPECT_EQ(particleSystems(game), c.newBest ? 1 : 0);

        const auto& sent = stage.platform().messages();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].name, "showFullScreenAds");
        // The advertisement message has a dictionary even when there is nothing in it, unlike the
        // rank and rate messages, which have none.
        ASSERT_TRUE(sent[0].params.has_value());
        if (c.newBest) {
            EXPECT_EQ(*sent[0].params, (MessageParams{{"best", std::to_string(c.score)}}));
        } else {
            EXPECT_TRUE(sent[0].params->empty());
        }
        auto* scoreLabel = dynamic_cast<LabelTTF*>(game->getEndNode()->getChildByTag(5));
        auto* bestLabel = dynamic_cast<LabelTTF*>(game->getEndNode()->getChildByTag(6));
        ASSERT_NE(scoreLabel, nullptr);
        ASSERT_NE(bestLabel, nullptr);
        EXPECT_EQ(scoreLabel->getString(), std::to_string(c.score));
        EXPECT_EQ(bestLabel->getString(), std::to_string(best));
        EXPECT_EQ(bestLabel->getFontName(), "codefontbold.ttf");
        EXPECT_EQ(bestLabel->getFontSize(), 20);
    }
}

TEST_F(PellixEnd, EndScreenCentresTheDesignAndFadesIn) {
    PellixMain* game = endWith(1);
    Node* end = game->getEndNode();
    EXPECT_EQ(end->getPosition(), (Vec2{0, 0}));  // (480 - 480) / 2 on a 2:3 screen
    EXPECT_EQ(end->getOpacity(), 255);
    EXPECT_EQ(end->getLocalZOrder(), 100);
    // Unlike the pause layer, the end screen leaves the scene running beneath it.
    EXPECT_FALSE(static_cast<Node*>(game)->isPaused());
}

TEST_F(PellixEnd, AndroidShowsThreeButtonsWithShareAndRatingShifted) {
    // A second copy of the design, never shown, supplies the positions to compare with. Moving a
    // button in the design file then does not break the test. The reference keeps the copy alive
    // while its children are read.
    const Ref<Node> designed = loadNodeGraph("endNode.ccbi");
    Node* menu = designed->getChildByTag(50);
    const Vec2 share = menu->getChildByTag(4)->getPosition();
    const Vec2 rank = menu->getChildByTag(5)->getPosition();
    const Vec2 rate = menu->getChildByTag(6)->getPosition();

    PellixMain* game = endWith(1);
    EXPECT_TRUE(endButton(game, 5)->isVisible());
    EXPECT_EQ(endButton(game, 4)->getPosition(), share);
    EXPECT_EQ(endButton(game, 6)->getPosition(), rate);

    // The layout is chosen while the end screen is built, so the platform is set first and a new
    // run is ended after it.
    director().device().platform = "android";
    game = endWith(1);
    EXPECT_FALSE(endButton(game, 5)->isVisible());
    EXPECT_TRUE(endButton(game, 3)->isVisible());
    EXPECT_EQ(endButton(game, 4)->getPosition(), (Vec2{share.x + 45, share.y}));
    // With the rank button hidden, rating takes its place, moved 45 points right like the share
    // button.
    EXPECT_EQ(endButton(game, 6)->getPosition(), (Vec2{rank.x + 45, rank.y}));
}

TEST_F(PellixEnd, RankAndRateCarryNoDictionary) {
    PellixMain* game = endWith(2);
    // Removes the advertisement message that the end screen has already sent.
    stage.platform().clear();
    tap(game->getEndNode()->getChildByTag(50)->convertToWorldSpace(
        endButton(game, 5)->getPosition()));
    tap(game->getEndNode()->getChildByTag(50)->convertToWorldSpace(
        endButton(game, 6)->getPosition()));
    const auto& sent = stage.platform().messages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].name, "popRank");
    EXPECT_FALSE(sent[0].params.has_value());
    EXPECT_EQ(sent[1].name, "popRate");
    EXPECT_FALSE(sent[1].params.has_value());
}

TEST_F(PellixEnd, ShareWithoutAScreenshotSendsNothingAndLogsOnce) {
    PellixMain* game = endWith(2);  // no renderer: nothing can be drawn or saved
    stage.platform().clear();
    game->shareButtonTapped(nullptr);
    game->shareButtonTapped(nullptr);
    EXPECT_TRUE(stage.platform().messages().empty());
    int lines = 0;
    // Each matching line adds one, so two failed shares must leave a single line in the log.
    for (const std::string& line : stage.logLines())
        lines += line.find("nothing to share") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST_F(PellixEnd, ShareSavesTheScreenshotAndSendsItsPathAndTheScore) {
    std::unique_ptr<Renderer> renderer = Renderer::createOffscreen({640, 960});
    if (!renderer) GTEST_SKIP() << "no offscreen renderer";
    // The director gets a plain pointer, while this test owns the renderer. It is set before the
    // run so that the share below can draw the scene.
    director().setRenderer(renderer.get());
    PellixMain* game = endWith(6);
    stage.platform().clear();
    game->shareButtonTapped(nullptr);
    // Taken back before the checks, since a failed ASSERT returns at once and would destroy the
    // renderer while the director still pointed to it.
    director().setRenderer(nullptr);
    const std::string path = files().writablePath() + "share.jpg";
    EXPECT_TRUE(std::filesystem::exists(path));
    const auto& sent = stage.platform().messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "popShare");
    EXPECT_EQ(sent[0].params, (MessageParams{{"dir", path}, {"score", "6"}}));
}

TEST_F(PellixEnd, ReplayWithAFingerDownStartsAFreshSceneWithNothingCarriedOver) {
    PellixMain* game = endWith(3);
    // The handle does not keep the scene alive. It turns false once the scene is destroyed, which
    // is how the test sees that nothing holds on to the old one.
    const Handle<PellixMain> old(game);
    // Finger 0 stays down across the change of scene, so the taps on replay use finger 1.
    stage.touch(TouchPhase::Began, 0, {200, 60});  // a finger resting on the screen
    stage.step();
    // Gives the replay a sound to stop: the loop further down would prove nothing if no effect had
    // been started.
    stage.audio().playEffect("hit_blue_01.mp3");
    const Vec2 replay = game->getEndNode()->getChildByTag(50)->convertToWorldSpace(
        endButton(game, 3)->getPosition());
    tap(replay, 1);
    tap(replay, 1);  // a second tap during the fade changes nothing
    stage.step(30);
    PellixMain* next = running();
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(old) << "the old scene is gone";
    EXPECT_FALSE(next->getIsStarted());
    for (const auto& effect : stage.audio().effects())
        EXPECT_NE(effect.state, RecordingAudio::Effect::State::Playing) << effect.file;
    // The resting finger moves and lifts: the new scene sees none of it.
    const float x = next->getPlayerNode()->getPositionX();
    // The new scene never saw this finger go down, so its move must not steer and its lift must
    // not start the run.
    stage.touch(TouchPhase::Moved, 0, {260, 60});
    stage.touch(TouchPhase::Ended, 0, {260, 60});
    stage.step();
    EXPECT_FALSE(next->getIsStarted());
    EXPECT_FLOAT_EQ(next->getPlayerNode()->getPositionX(), x);
}

TEST_F(PellixPause, ReplayFromThePauseLayer) {
    startRun();
    tap(kPauseButton);
    const Handle<PellixMain> old(game);
    // From here on `game` must not be used, because the replay destroys that scene.
    tap(worldOfItem(game->getPauseMenu(), 2));
    stage.step(30);
    ASSERT_NE(running(), nullptr);
    EXPECT_FALSE(old);
    EXPECT_FALSE(running()->getIsStarted());
    EXPECT_FALSE(running()->getIsPaused());
}
