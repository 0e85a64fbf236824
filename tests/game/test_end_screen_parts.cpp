// The end screens' shared parts: the best score under a scene's key, the new-best badge, the end
// node's entrance, and its buttons wired by tag.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "bk/Director.h"
#include "bk/Menu.h"
#include "bk/Scene.h"
#include "bk/Settings.h"
#include "shared/BestScore.h"
#include "shared/EndNode.h"
#include "support/Stage.h"

namespace {

using bk::Node;

// Exercises the helpers that end screens share, on small nodes built by hand instead of a real end
// screen. The fixture owns a stage and makes an empty scene its running one; tests of movement add
// their node to that scene and advance time with stage.step, while the others call a helper and
// inspect the result at once. Scores go through the director's settings and the platform is read
// from its device, so tests prepare both there before calling.
class EndScreenParts : public ::testing::Test {
protected:
    EndScreenParts() : scene(bk::Scene::create()) { stage.director().runWithScene(scene); }

    // Members are built in this order and destroyed in reverse, so the scene is created and
    // released while the stage exists.
    bk::test::Stage stage;
    bk::Ref<bk::Scene> scene;
};

TEST_F(EndScreenParts, OnlyAScoreAboveTheStoredBestIsKept) {
    bk::Settings& settings = stage.director().settings();
    const struct {
        int stored;  // -1: nothing stored yet
        int score;
        int best;
        bool isNew;
    } cases[] = {
        {-1, 0, 0, false}, {-1, 3, 3, true}, {5, 5, 5, false}, {5, 4, 5, false}, {5, 9, 9, true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " then " + std::to_string(c.score));
        // A key of its own for each case keeps a score stored by one from counting as the best of
        // the next.
        const std::string key = "best" + std::to_string(n++);
        if (c.stored >= 0) settings.setInt(key, c.stored);
        const game::BestScore best = game::keepBestScore(key.c_str(), c.score);
        EXPECT_EQ(best.best, c.best);
        // The optional holds the score itself when it is a new best. A tie, or a 0 with nothing
        // stored, leaves it empty.
        EXPECT_EQ(best.newBest, c.isNew ? std::optional<int>(c.score) : std::nullopt);
        EXPECT_EQ(settings.hasKey(key), c.stored >= 0 || c.isNew)
            << "a run that beats nothing writes nothing";
        if (settings.hasKey(key)) {
            // The fallback of -1 equals none of the expected bests, so a failed read cannot pass
            // as a stored value.
            EXPECT_EQ(settings.getInt(key, -1), c.best);
        }
    }
}

TEST_F(EndScreenParts, TheBadgeTakesThePlaceholdersPlaceAndDepth) {
    auto end = Node::create();
    auto place = Node::create();
    place->setPosition({40, 60});
    end->addChild(place, 7, 9);
    game::showNewBestBadge(end.get(), 9, "missing-badge.png");
    EXPECT_EQ(end->getChildByTag(9), nullptr);
    ASSERT_EQ(end->getChildren().size(), 1u);
    EXPECT_EQ(end->getChildren().front()->getPosition(), (bk::Vec2{40, 60}));
    EXPECT_EQ(end->getChildren().front()->getLocalZOrder(), 7);

    // The first call removed the node with tag 9 and the badge does not take over that tag, so a
    // repeated call finds no place to fill.
    game::showNewBestBadge(end.get(), 9, "missing-badge.png");  // no placeholder: nothing added
    EXPECT_EQ(end->getChildren().size(), 1u);
}

TEST_F(EndScreenParts, TheEndNodeMovesWaitsThenFadesInAndSaysWhenItIsShown) {
    auto end = Node::create();
    end->setCascadeOpacityEnabled(true);
    end->setOpacity(0);
    scene->addChild(end);
    // The move takes no time, the wait 0.5 s and the fade 0.25 s, so the node is fully shown after
    // 0.75 s.
    const game::EndNodeLook look{0, {0, 0}, {0, -480}, 0, 0.5f, 0.25f};
    int shown = 0;
    game::bringInEndNode(end.get(), look, [&] { ++shown; });
    stage.step();
    EXPECT_EQ(end->getPosition(), (bk::Vec2{0, -480}));
    // With the step before, 29 frames have passed, about 0.48 s, just short of the wait's end.
    stage.step(28);  // within the wait
    EXPECT_EQ(end->getOpacity(), 0);
    // This makes 47 frames, about 0.78 s, past the end of the fade.
    stage.step(18);
    EXPECT_EQ(end->getOpacity(), 255);
    EXPECT_EQ(shown, 1);
}

TEST_F(EndScreenParts, ASlideOvershootsItsRestAndEndsThere) {
    auto end = Node::create();
    end->setPosition({0, 480});
    scene->addChild(end);
    const game::EndNodeLook look{0, {0, 480}, {0, 0}, 0.4f};
    game::bringInEndNode(end.get(), look);
    float lowest = 480;
    // 30 frames are 0.5 s, enough for the 0.4 s slide to finish. The lowest point is tracked on
    // the way, because the end position alone would not show the overshoot.
    for (int i = 0; i < 30; ++i) {
        stage.step();
        lowest = std::min(lowest, end->getPositionY());
    }
    EXPECT_LT(lowest, 0.0f);
    EXPECT_FLOAT_EQ(end->getPositionY(), 0.0f);
}

TEST_F(EndScreenParts, ButtonsAreWiredByTagAndAMissingOneIsLogged) {
    auto replay = bk::MenuItemImage::create("a.png", "a.png", nullptr);
    auto rank = bk::MenuItemImage::create("a.png", "a.png", nullptr);
    auto menu = bk::Menu::createWithItems({replay, rank});
    // Buttons are looked up by tag, so the tags must be set before connectEndButtons runs.
    replay->setTag(3);
    rank->setTag(5);
    int replays = 0;
    game::connectEndButtons(menu.get(), {{3, [&] { ++replays; }}, {4, [] {}}}, "test");
    replay->activate();
    EXPECT_EQ(replays, 1);
    EXPECT_TRUE(stage.logged("test: endNode has no button with tag 4"));

    game::hideOnAndroid(menu.get(), {5});
    EXPECT_TRUE(rank->isVisible());
    // The same call hid nothing before this change, so the platform is looked at on each call.
    stage.director().device().platform = "android";
    game::hideOnAndroid(menu.get(), {5});
    EXPECT_FALSE(rank->isVisible());
    EXPECT_TRUE(replay->isVisible());
}

}  // namespace
