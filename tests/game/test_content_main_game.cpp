// The main game's node graphs as the game finds them: through the "publish" search path and the
// "resources-iphonehd" resolution folder of the made content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContentStage.h"
#include "GameScenes.h"
#include "bk/AnimationManager.h"
#include "bk/FileUtils.h"
#include "bk/NodeGraph.h"
#include "bk/Scene.h"
#include "bk/Sprite.h"
#include "support/Stage.h"

using namespace bk;

namespace {

constexpr float kFrame = 1.0f / 60;

const std::vector<std::string> kShips = {
    "bk_ship",       "bk_ship_00_01", "bk_ship_01",    "bk_ship_01_01", "bk_ship_02",
    "bk_ship_02_01", "bk_ship_03",    "bk_ship_03_01", "bk_ship_04",    "bk_ship_04_01",
};
// Graphs that run by themselves from the moment the scene is made, for as long as it lives.
const std::vector<std::string> kLooping = {"bk_bg_change.ccbi", "bk_sunmoon.ccbi",
                                           "bk_earthmove.ccbi", "bk_earthmove01.ccbi"};

std::vector<std::string> allGraphs() {
    std::vector<std::string> files = kLooping;
    for (const char* f : {"bk_earth_shadow.ccbi", "bk_genera.ccbi", "bk_captain.ccbi"})
        files.push_back(f);
    for (const std::string& ship : kShips) files.push_back(ship + ".ccbi");
    return files;
}

using game::test::ContentStage;

// What the game does to a root (place, mirror) must survive every timeline.
void expectRootUntouched(const Node& root, Vec2 position, float scaleX) {
    EXPECT_FLOAT_EQ(root.getPositionX(), position.x);
    EXPECT_FLOAT_EQ(root.getPositionY(), position.y);
    EXPECT_FLOAT_EQ(root.getScaleX(), scaleX);
    EXPECT_FLOAT_EQ(root.getScaleY(), 1.0f);
    EXPECT_FLOAT_EQ(root.getRotation(), 0.0f);
}

}  // namespace

TEST(MainGameContent, EveryGraphLoadsCleanlyWithASizedCentredRoot) {
    for (const std::string& file : allGraphs()) {
        SCOPED_TRACE(file);
        ContentStage stage;
        Ref<Node> root = stage.show(file);
        stage.step(2);
        EXPECT_TRUE(stage.logLines().empty()) << stage.logLines().front();
        ASSERT_NE(animationManagerOf(root.get()), nullptr);
        EXPECT_GT(root->getContentSize().width, 0);
        EXPECT_GT(root->getContentSize().height, 0);
        // The game places each of them by its centre.
        EXPECT_EQ(root->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
        EXPECT_FALSE(root->getChildren().empty());
    }
}

TEST(MainGameContent, ShipsAreTheSizeOfTheirPictureAndSteerWithGoAndStop) {
    for (const std::string& ship : kShips) {
        SCOPED_TRACE(ship);
        ContentStage stage;
        Ref<Node> root = stage.show(ship + ".ccbi");
        // The game lifts the ship by half its height above the globe: the root must be the
        // picture's size, or the ship hovers or sinks.
        EXPECT_EQ(root->getContentSize(), Sprite::create(ship + ".png")->getContentSize());

        AnimationManager* anim = animationManagerOf(root.get());
        ASSERT_NE(anim, nullptr);
        EXPECT_GT(anim->getSequenceDuration("go"), 0);
        EXPECT_GT(anim->getSequenceDuration("stop"), 0);
        EXPECT_TRUE(anim->isPlaying()) << "floats at rest from the start";

        // Steering right: the game mirrors the root, then plays the timelines.
        root->setPosition({0, 128});
        root->setScale(-1, 1);
        ASSERT_TRUE(anim->runAnimationsForSequenceNamed("go"));
        stage.step(9);
        expectRootUntouched(*root, {0, 128}, -1);
        stage.step(81);
        EXPECT_TRUE(anim->isPlaying()) << "a held touch keeps the ship sailing";
        expectRootUntouched(*root, {0, 128}, -1);
        ASSERT_TRUE(anim->runAnimationsForSequenceNamed("stop"));
        stage.step(9);
        expectRootUntouched(*root, {0, 128}, -1);
        stage.step(static_cast<int>(anim->getSequenceDuration("stop") / kFrame));
        EXPECT_TRUE(anim->isPlaying()) << "back to floating after stop";
        expectRootUntouched(*root, {0, 128}, -1);
        EXPECT_TRUE(stage.logLines().empty()) << stage.logLines().front();
    }
}

TEST(MainGameContent, CutSceneFiguresTalkWithoutMovingWhereTheGamePutsThem) {
    ContentStage stage;
    Ref<Node> general = stage.show("bk_genera.ccbi");
    Ref<Node> captain = stage.show("bk_captain.ccbi");
    AnimationManager* generalAnim = animationManagerOf(general.get());
    ASSERT_NE(generalAnim, nullptr);
    EXPECT_GT(generalAnim->getSequenceDuration("Default Timeline"), 0);
    EXPECT_FALSE(generalAnim->isPlaying()) << "the game starts him when he has arrived";
    EXPECT_TRUE(animationManagerOf(captain.get())->isPlaying()) << "nothing starts the captain";

    general->setPosition({260, 55});
    captain->setPosition({60, 55});
    captain->setScaleX(-1);
    ASSERT_TRUE(generalAnim->runAnimationsForSequenceNamed("Default Timeline"));
    for (int frame = 0; frame < 60 * 4; ++frame) {
        stage.step();
        if (frame % 20 != 0) continue;
        expectRootUntouched(*general, {260, 55}, 1);
        expectRootUntouched(*captain, {60, 55}, -1);
    }
    EXPECT_TRUE(stage.logLines().empty()) << stage.logLines().front();
}

TEST(MainGameContent, BackgroundAndGlobeKeepMovingForAWholeRun) {
    ContentStage stage;
    std::vector<Ref<Node>> roots;
    for (const std::string& file : kLooping) roots.push_back(stage.show(file));
    // The sun must set as the sky turns to dusk, however long the run: same day length.
    EXPECT_FLOAT_EQ(animationManagerOf(roots[0].get())->getSequenceDuration("Default Timeline"),
                    animationManagerOf(roots[1].get())->getSequenceDuration("Default Timeline"));
    stage.step(60 * 60 * 5, kFrame);  // five minutes
    for (std::size_t i = 0; i < roots.size(); ++i) {
        SCOPED_TRACE(kLooping[i]);
        AnimationManager* anim = animationManagerOf(roots[i].get());
        EXPECT_EQ(anim->getRunningSequenceName(), "Default Timeline");
    }
    EXPECT_TRUE(stage.logLines().empty()) << stage.logLines().front();
}
