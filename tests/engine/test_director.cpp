/*
 * Drives the director frame by frame through a test stage and checks how it sizes the canvas,
 * swaps scenes, restarts its clock and lets nodes go. Scheduled callbacks and touch listeners
 * count what reaches them, so the tests compare plain numbers after a known number of steps.
 * Handles watch a scene without keeping it alive, which tells something only once the test has
 * dropped its own reference.
 */
#include <gtest/gtest.h>

#include "bk/Action.h"
#include "support/Stage.h"

using namespace bk;

// The canvas stays 320 points wide: the scale is frame width / 320 and the height follows from it.
// For 720 x 1280 that is 2.25, and 1280 / 2.25 = 568.9 becomes 569.
TEST(Director, FixedWidthCanvasPolicy) {
    struct Case {
        Size frame;
        float scale;
        float visibleHeight;
    };
    const Case cases[] = {
        {{640, 960}, 2.0f, 480},      // 2:3
        {{640, 1136}, 2.0f, 568},     // 9:16
        {{720, 1280}, 2.25f, 569},    // 568.9 rounds up
        {{1080, 1920}, 3.375f, 569},  // 9:16
        {{768, 1024}, 2.4f, 427},     // 3:4: 426.7 rounds up
    };
    test::Stage stage;
    for (const Case& c : cases) {
        stage.director().setFrameSize(c.frame);
        EXPECT_FLOAT_EQ(stage.director().getCanvasScale(), c.scale);
        EXPECT_EQ(stage.director().getWinSize(), (Size{320, c.visibleHeight}))
            << c.frame.width << "x" << c.frame.height;
    }
    // The last frame left the canvas scale at 2.4, so this factor does not follow the frame size.
    EXPECT_FLOAT_EQ(stage.director().getContentScaleFactor(), 2.0f);
}

TEST(Director, ReplaceSceneSwitchesAtTheEndOfTheFrameAndReleasesTheOld) {
    test::Stage stage;
    Director& d = stage.director();
    auto first = Scene::create();
    d.runWithScene(first);
    EXPECT_TRUE(first->isRunning());
    Handle<Scene> old(first);
    auto second = Scene::create();
    d.replaceScene(second);
    EXPECT_EQ(d.getRunningScene(), first.get());
    // Without this the test itself would keep the old scene alive and the handle could not go
    // empty.
    first.reset();
    stage.step();
    EXPECT_EQ(d.getRunningScene(), second.get());
    EXPECT_TRUE(second->isRunning());
    EXPECT_FALSE(old);
}

TEST(Director, FadeDropsTouchesRunsBothScenesThenReleasesTheOld) {
    test::Stage stage;
    Director& d = stage.director();
    auto first = Scene::create();
    d.runWithScene(first);
    int touchesSeen = 0, firstTicks = 0, secondTicks = 0;
    auto listen = [&](Scene* s) {
        auto l = MultiTouchListener::create();
        l->onBegan = [&](const Touches&) { ++touchesSeen; };
        s->addTouchListener(l);
    };
    listen(first.get());
    first->schedule("t", [&](float) { ++firstTicks; });
    Handle<Scene> old(first);

    auto second = Scene::create();
    listen(second.get());
    second->schedule("t", [&](float) { ++secondTicks; });
    d.replaceSceneWithFade(second, 0.3f);
    first.reset();
    stage.step();  // the fade starts at the end of this frame
    EXPECT_TRUE(d.isInTransition());
    EXPECT_EQ(d.sceneToDraw(), old.get());

    // The fade takes 18 frames of 1/60 s; these 17 stop one short of its end. Both scenes listen,
    // so a touch let through to either would raise the shared count.
    for (int i = 0; i < 17; ++i) {
        stage.touch(TouchPhase::Began, i, {10, 10});
        stage.step();
    }
    EXPECT_EQ(touchesSeen, 0);
    EXPECT_TRUE(d.isInTransition());
    EXPECT_EQ(d.sceneToDraw(), second.get());  // past half way
    EXPECT_GT(d.fadeOverlayOpacity(), 0);
    stage.step();  // 18 frames = 0.3 s
    EXPECT_FALSE(d.isInTransition());
    EXPECT_FALSE(old);
    EXPECT_EQ(secondTicks, 18);
    EXPECT_EQ(firstTicks, 19);  // one frame before the fade, then all of it
    stage.touch(TouchPhase::Began, 99, {10, 10});
    stage.step();
    EXPECT_EQ(touchesSeen, 1);
}

TEST(Director, FirstFrameAfterRestartHasNoTimeAway) {
    test::Stage stage;
    Director& d = stage.director();
    auto scene = Scene::create();
    d.runWithScene(scene);
    float total = 0;
    int frames = 0;
    scene->schedule("t", [&](float dt) {
        total += dt;
        ++frames;
    });
    stage.step(30);
    d.stopAnimation();
    stage.step(100, 5.0f);  // the loop is stopped: nothing runs
    EXPECT_EQ(frames, 30);
    d.startAnimation();
    // This frame calls back but adds no time: 30 + 1 + 30 callbacks, yet only 60 / 60 s in total.
    stage.step(1, 5.0f);  // however long the host says the first frame was
    stage.step(30);
    EXPECT_EQ(frames, 61);
    EXPECT_NEAR(total, 1.0f, 1e-4);
}

TEST(Director, ResetWithNodesStillHeldIsSafe) {
    // Declared outside the block so that it outlives the stage and its scene while still carrying
    // a scheduled callback.
    Ref<Node> survivor;
    {
        test::Stage stage;
        auto scene = Scene::create();
        stage.director().runWithScene(scene);
        survivor = Node::create();
        scene->addChild(survivor);
        survivor->schedule("t", [](float) {});
    }
    survivor.reset();  // after the director went away
    SUCCEED();
}

TEST(Director, ReadingAPixelWithoutARendererIsNothingAndLoggedOnce) {
    test::Stage stage;
    stage.director().runWithScene(Scene::create());
    stage.step();
    EXPECT_EQ(stage.director().readPixel({10, 10}), std::nullopt);
    EXPECT_EQ(stage.director().readPixel({20, 20}), std::nullopt);
    int lines = 0;
    // The comparison adds 1 for each matching line, so two failed reads must leave a sum of 1.
    for (const auto& line : stage.logLines()) lines += line.find("no frame") != std::string::npos;
    EXPECT_EQ(lines, 1);
}
