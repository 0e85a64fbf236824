// Play in the circle-avoiding scene: the finger runs the point, a ring ends the run, the end
// screen keeps the best score, the pause layer stops only the turning and switches the audio.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "test_drimble_fixture.h"

using namespace bk;
using drimble::test::DrimbleFixture;

namespace {

// One ring in the middle of every group: the first group reaches the point after about a second
// of running.
const char* const kCentreRing = "{160,160}";

class DrimblePlay : public DrimbleFixture {
public:
    // Runs until the first group's ring catches the point; the finger stays down.
    void dieByRing() {
        useLayouts({kCentreRing});
        launchDrimble();
        down(0);
        for (int i = 0; i < 300 && !drimble()->isPointDead(); ++i) stage.step();
        ASSERT_TRUE(drimble()->isPointDead());
    }
    bool sent(const std::string& name) {
        for (const auto& m : stage.platform().messages())
            if (m.name == name) return true;
        return false;
    }
    const bk::PlatformMessage* lastMessage(const std::string& name) {
        const bk::PlatformMessage* found = nullptr;
        for (const auto& m : stage.platform().messages())
            if (m.name == name) found = &m;
        return found;
    }
    // Whether the running layer is another one than `before`.
    bool replaced(const std::weak_ptr<Node>& before) {
        Drimble* now = drimble();
        return now && before.lock().get() != now;
    }
    std::weak_ptr<Node> current() { return drimble()->shared_from_this(); }
    static constexpr int kEndScreenFrames = 60;     // 1.0 s after the hit
    static constexpr int kEndCompleteFrames = 114;  // then 1.6 s and 0.3 s
};

TEST_F(DrimblePlay, TheFirstTouchHidesTheCaptionAndRunsLiftingStopsAndHoldingRestarts) {
    useLayouts({});
    launchDrimble();
    Drimble* d = drimble();
    stage.step(20);
    EXPECT_EQ(d->getTapToStartSprite()->getOpacity(), 255);
    down(0);
    EXPECT_TRUE(d->hasStarted());
    EXPECT_TRUE(d->isPointRunning());
    EXPECT_EQ(d->getPointEmitter()->getGravity(), Vec2(0, -2000));
    ASSERT_EQ(stage.audio().effectsNamed("running.mp3").size(), 1u);
    const auto loop = stage.audio().effectsNamed("running.mp3")[0];
    EXPECT_TRUE(loop.loop);
    EXPECT_FLOAT_EQ(loop.pitch, 1.0f);
    EXPECT_FLOAT_EQ(loop.gain, 1.0f);
    stage.step(36);
    EXPECT_EQ(d->getTapToStartSprite()->getOpacity(), 0);

    up(0);
    EXPECT_FALSE(d->isPointRunning());
    EXPECT_EQ(d->getPointEmitter()->getGravity(), Vec2(0, 0));
    EXPECT_EQ(effectsPlaying("running.mp3"), 0);
    const float groupY = d->getCircleGroups()[0]->getPositionY();
    stage.step(10);
    EXPECT_FLOAT_EQ(d->getCircleGroups()[0]->getPositionY(), groupY);

    down(1);
    EXPECT_TRUE(d->isPointRunning());
    EXPECT_EQ(d->getPointEmitter()->getGravity(), Vec2(0, -2000));
    EXPECT_EQ(effectsPlaying("running.mp3"), 1);
    EXPECT_LT(d->getCircleGroups()[0]->getPositionY(), groupY);
}

TEST_F(DrimblePlay, ATouchTakenAwayStopsTheRunLikeALift) {
    launchDrimble();
    down(0);
    stage.touch(TouchPhase::Cancelled, 0, kAnywhere);
    stage.step();
    EXPECT_FALSE(drimble()->isPointRunning());
    EXPECT_EQ(effectsPlaying("running.mp3"), 0);
}

TEST_F(DrimblePlay, ARingExactlySixtyPointsAwayIsNotAHitButOneAt59Point9Is) {
    struct Case {
        const char* layout;
        float turn;     // degrees, clockwise
        Vec2 offset;    // of the ring's centre from the group's, in window points, after turning
        float closer;   // the distance that hits
        float further;  // the one that does not
    };
    const Case cases[] = {
        {kCentreRing, 0, {0, 0}, 59.9f, 60.0f},
        // 100 below the centre in the square is 160 above it in the window; a quarter turn
        // clockwise takes it to the right. Turning costs exactness, so a little more room.
        {"{160,110}", 90, {160, 0}, 59.5f, 60.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        for (const bool hit : {false, true}) {
            useLayouts({c.layout});
            launchDrimble();
            Drimble* d = drimble();
            tap(kAnywhere);  // started, not running
            Node* group = d->getCircleGroups()[0];
            group->stopAllActions();
            group->setRotation(c.turn);
            const Vec2 point = d->getPointEmitter()->getPosition();
            const float distance = hit ? c.closer : c.further;
            group->setPosition(point + Vec2(0, distance) - c.offset);
            stage.step();
            EXPECT_EQ(d->isPointDead(), hit) << "at " << distance;
        }
    }
}

TEST_F(DrimblePlay, AHitExplodesAndTheEndScreenFollowsASecondLater) {
    dieByRing();
    Drimble* d = drimble();
    EXPECT_FALSE(d->isPointRunning());
    EXPECT_EQ(effectsPlaying("running.mp3"), 0);
    ASSERT_EQ(stage.audio().effectsNamed("boom.mp3").size(), 1u);
    EXPECT_FALSE(stage.audio().effectsNamed("boom.mp3")[0].loop);
    EXPECT_FLOAT_EQ(d->getPointEmitter()->getEmissionRate(), 0.0f);
    ParticleSystem* boom = nullptr;
    for (const Ref<Node>& child : d->getChildren())
        if (child->getLocalZOrder() == 13) boom = dynamic_cast<ParticleSystem*>(child.get());
    ASSERT_NE(boom, nullptr);
    EXPECT_EQ(boom->getPosition(), d->getPointEmitter()->getPosition());
    EXPECT_FLOAT_EQ(boom->getScale(), 2.0f);
    const int score = d->getScore();
    EXPECT_GT(score, 0);

    // A touch while dead is not claimed and starts nothing.
    down(1);
    EXPECT_FALSE(d->isPointRunning());
    EXPECT_EQ(stage.audio().effectsNamed("running.mp3").size(), 1u);
    up(1);

    stage.step(kEndScreenFrames - 4);
    EXPECT_EQ(d->getEndNode(), nullptr);
    EXPECT_FALSE(sent("showFullScreenAds"));
    stage.step(2);
    ASSERT_NE(d->getEndNode(), nullptr);
    EXPECT_TRUE(d->isOverlayUp());
    EXPECT_EQ(settings().getInt("data", 0), score);
    const bk::PlatformMessage* ads = lastMessage("showFullScreenAds");
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->params, (MessageParams{{"best", std::to_string(score)}}));

    Node* end = d->getEndNode();
    std::vector<std::string> texts;
    for (const Ref<Node>& child : end->getChildren())
        if (auto* label = dynamic_cast<LabelTTF*>(child.get())) texts.push_back(label->getString());
    EXPECT_THAT(texts, ::testing::ElementsAre(std::to_string(score), std::to_string(score)));
    EXPECT_FLOAT_EQ(end->getChildByTag(11)->getScale(), 1.5f);
    EXPECT_EQ(end->getPosition(), Vec2(0, VisibleRect::top().y - 960));

    stage.step(30);  // the score and the point have faded
    EXPECT_EQ(d->getScoreLabel()->getOpacity(), 0);
    EXPECT_EQ(d->getPointEmitter()->getOpacity(), 0);
    EXPECT_FALSE(d->isReplayReady());
    stage.step(kEndCompleteFrames - 30);
    EXPECT_TRUE(d->isReplayReady());
    EXPECT_EQ(end->getOpacity(), 255);

    // Only the end screen's buttons answer; a tap on the background does nothing.
    const auto before = current();
    tap(kAnywhere);
    EXPECT_FALSE(replaced(before));
}

TEST_F(DrimblePlay, ARunUnderTheBestSendsAnEmptyDictionaryAndShowsTheOldBest) {
    settings().setInt("data", 500);
    dieByRing();
    stage.step(kEndScreenFrames + 2);
    const bk::PlatformMessage* ads = lastMessage("showFullScreenAds");
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->params, MessageParams{});
    EXPECT_EQ(settings().getInt("data", 0), 500);
    std::vector<std::string> texts;
    for (const Ref<Node>& child : drimble()->getEndNode()->getChildren())
        if (auto* label = dynamic_cast<LabelTTF*>(child.get())) texts.push_back(label->getString());
    EXPECT_THAT(texts, ::testing::Contains("500"));
}

TEST_F(DrimblePlay, ThePauseLayerStopsOnlyTheTurning) {
    useLayouts({});
    launchDrimble();
    Drimble* d = drimble();
    stage.step(11);
    tap(pauseButton());
    ASSERT_NE(d->getPauseMenu(), nullptr);
    EXPECT_TRUE(d->isOverlayUp());
    EXPECT_EQ(d->getPauseMenu()->getLocalZOrder(), 30);
    EXPECT_EQ(d->getPauseBackground()->getLocalZOrder(), 15);
    const float turned = d->getCircleGroups()[0]->getRotation();
    stage.step(30);
    EXPECT_FLOAT_EQ(d->getCircleGroups()[0]->getRotation(), turned);

    // A new touch does nothing under the pause layer...
    down(0);
    EXPECT_FALSE(d->hasStarted());
    up(0);
    tap(pauseItem(3));  // continue
    EXPECT_FALSE(d->isOverlayUp());
    EXPECT_EQ(d->getPauseMenu(), nullptr);
    stage.step();
    EXPECT_GT(d->getCircleGroups()[0]->getRotation(), turned);

    // ...but a finger already down keeps running, and groups that come in keep still too.
    down(0);
    tap(pauseButton(), 1);
    const int score = d->getScore();
    stage.step(200);
    EXPECT_GT(d->getScore(), score);
    for (const Ref<Node>& group : d->getCircleGroups()) EXPECT_TRUE(group->isPaused());
    tap(pauseItem(3), 1);
    for (const Ref<Node>& group : d->getCircleGroups()) EXPECT_FALSE(group->isPaused());
}

TEST_F(DrimblePlay, PausingDuringTheDeadSecondLetsTheEndScreenOpenUnderTheButtons) {
    dieByRing();
    Drimble* d = drimble();
    up(0);
    tap(pauseButton());
    ASSERT_NE(d->getPauseMenu(), nullptr);
    stage.step(kEndScreenFrames);
    ASSERT_NE(d->getEndNode(), nullptr);
    EXPECT_GT(d->getPauseMenu()->getLocalZOrder(), d->getEndNode()->getLocalZOrder());
    tap(pauseItem(3));  // continue
    EXPECT_FALSE(d->isOverlayUp());
    stage.step(kEndCompleteFrames);
    EXPECT_TRUE(d->isReplayReady());
    const auto before = current();
    tap(kAnywhere);
    EXPECT_TRUE(replaced(before));
}

TEST_F(DrimblePlay, ThePauseLayerCannotOpenOverTheEndScreen) {
    dieByRing();
    stage.step(kEndScreenFrames + kEndCompleteFrames);
    tap(pauseButton());
    EXPECT_EQ(drimble()->getPauseMenu(), nullptr);
    EXPECT_EQ(drimble()->getPauseBackground(), nullptr);
}

TEST_F(DrimblePlay, TheSwitchesShowTheStoredValuesAndFlipThem) {
    settings().setBool("musicOn", false);
    launchDrimble();
    Drimble* d = drimble();
    tap(pauseButton());
    Node* music = d->getPauseMenu()->getChildren()[0].get();
    Node* sound = d->getPauseMenu()->getChildren()[1].get();
    EXPECT_EQ(music->getOpacity(), 100);
    EXPECT_EQ(sound->getOpacity(), 255);

    tap(pauseItem(0));
    EXPECT_TRUE(settings().getBool("musicOn", false));
    EXPECT_FLOAT_EQ(stage.audio().musicVolume(), 1.0f);
    EXPECT_EQ(music->getOpacity(), 255);
    tap(pauseItem(1));
    EXPECT_FALSE(settings().getBool("soundOn", true));
    EXPECT_FLOAT_EQ(stage.audio().effectsVolume(), 0.0f);
    EXPECT_EQ(sound->getOpacity(), 100);
    tap(pauseItem(1));
    EXPECT_FLOAT_EQ(stage.audio().effectsVolume(), 1.0f);
}

// Four buttons 100 points apart from 130 left of the centre would put the last one past the
// right edge of a 320-point window; the row is centred instead.
TEST_F(DrimblePlay, EveryPauseButtonIsInsideTheWindowAndAnswers) {
    launchDrimble();
    Drimble* d = drimble();
    tap(pauseButton());
    const Rect window = VisibleRect::getVisibleRect();
    for (const Ref<Node>& item : d->getPauseMenu()->getChildren()) {
        const Rect box = item->getBoundingBox();
        const Vec2 min = d->getPauseMenu()->convertToWorldSpace({box.minX(), box.minY()});
        const Vec2 max = d->getPauseMenu()->convertToWorldSpace({box.maxX(), box.maxY()});
        EXPECT_TRUE(window.containsPoint(min) && window.containsPoint(max));
    }
    tap(pauseItem(3));
    EXPECT_FALSE(d->isOverlayUp());
}

TEST_F(DrimblePlay, ReplayFromThePauseLayerWithAFingerDownStopsTheRunSound) {
    useLayouts({});
    launchDrimble();
    down(0);
    ASSERT_EQ(effectsPlaying("running.mp3"), 1);
    tap(pauseButton(), 1);
    const auto before = current();
    tap(pauseItem(2), 1);  // replay
    EXPECT_TRUE(replaced(before));
    EXPECT_EQ(effectsPlaying("running.mp3"), 0);
    EXPECT_FALSE(drimble()->isPointRunning());
}

TEST_F(DrimblePlay, OnAndroidTheEndScreenShowsOnlyReplay) {
    for (const char* platform : {"android", "ios"}) {
        SCOPED_TRACE(platform);
        director().device().platform = platform;
        dieByRing();
        stage.step(kEndScreenFrames + 2);
        Node* menu = drimble()->getEndNode()->getChildByTag(50);
        const bool android = std::string(platform) == "android";
        EXPECT_TRUE(menu->getChildByTag(3)->isVisible());
        for (int tag : {4, 5, 6}) EXPECT_EQ(menu->getChildByTag(tag)->isVisible(), !android);
    }
}

TEST_F(DrimblePlay, EndScreenButtonsAnswerOnlyOnceTheyShow) {
    dieByRing();
    stage.step(kEndScreenFrames + 30);  // open, still transparent
    tap(endItem(5));
    EXPECT_FALSE(sent("popRank"));
    stage.step(kEndCompleteFrames);
    tap(endItem(5));
    EXPECT_TRUE(sent("popRank"));
    tap(endItem(6));
    EXPECT_TRUE(sent("popRate"));
    const auto before = current();
    tap(endItem(3));
    EXPECT_TRUE(replaced(before));
}

// The stage draws nothing, so the screenshot cannot be saved: sharing then would hand the
// platform part an older picture under this run's score.
TEST_F(DrimblePlay, AScreenshotThatCannotBeSavedIsNotShared) {
    dieByRing();
    stage.step(kEndScreenFrames + kEndCompleteFrames);
    stage.clearLog();
    tap(endItem(4));
    EXPECT_FALSE(sent("popShare"));
    EXPECT_TRUE(stage.logged("share.jpg could not be saved"));
}

// Every tap tries again; only the first of a run of failures is logged.
TEST_F(DrimblePlay, RepeatedFailedSharesAreLoggedOnce) {
    dieByRing();
    stage.step(kEndScreenFrames + kEndCompleteFrames);
    stage.clearLog();
    for (int i = 0; i < 3; ++i) tap(endItem(4));
    EXPECT_FALSE(sent("popShare"));
    int lines = 0;
    for (const std::string& line : stage.logLines())
        lines += line.find("could not be saved") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST_F(DrimblePlay, TheTapToStartCaptionShowsOnShortAndTallWindows) {
    launchDrimble();
    stage.step(30);
    const Sprite* caption = drimble()->getTapToStartSprite();
    const Rect box = caption->getBoundingBox();
    EXPECT_GE(box.minY(), 0.0f);
    EXPECT_FLOAT_EQ(caption->getPositionX(), VisibleRect::center().x);
}

class DrimbleTall : public DrimbleFixture {
public:
    DrimbleTall() : DrimbleFixture({1080, 2340}) {}
};

TEST_F(DrimbleTall, TheCaptionSits200PointsUnderThePointWhereThereIsRoom) {
    launchDrimble();
    stage.step(30);
    const Drimble* d = drimble();
    EXPECT_FLOAT_EQ(d->getTapToStartSprite()->getPositionY(),
                    d->getPointEmitter()->getPositionY() - 200);
    EXPECT_GE(d->getTapToStartSprite()->getBoundingBox().minY(), 0.0f);
}

}  // namespace
