/*
 * Sends simulated touches into a test stage and checks which listeners hear of them, in which
 * order and with which coordinates. Listeners hang on nodes whose z order decides who is asked
 * first, and their callbacks append short lines to one shared log. Most tests send a few touch
 * phases, step the stage so that they are delivered, then compare that log with the expected
 * lines. The cases cover claiming, swallowing, batches for multi-touch listeners, paused or
 * removed nodes, unknown ids and a finger that goes down twice.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Stage.h"

using namespace bk;

namespace {
// The callbacks made here capture `this`, so a Fixture must stay where it was built for as long as
// its listeners can fire. The scene is made to run in the constructor, before a test adds nodes to
// it.
struct Fixture {
    test::Stage stage;
    Ref<Scene> scene = Scene::create();
    std::vector<std::string> log;
    Fixture() { stage.director().runWithScene(scene); }

    // A node with a single-touch listener that claims when `claims` is true.
    Ref<SingleTouchListener> single(const std::string& name, int z, bool claims, bool swallow) {
        auto node = Node::create();
        scene->addChild(node, z);
        auto l = SingleTouchListener::create();
        l->setSwallowTouches(swallow);
        // The line is written before the answer is given, so the log also shows listeners that
        // were offered a touch and declined it.
        l->onBegan = [this, name, claims](Touch* t) {
            log.push_back(name + " began " + std::to_string(t->getId()));
            return claims;
        };
        l->onMoved = [this, name](Touch*) { log.push_back(name + " moved"); };
        l->onEnded = [this, name](Touch*) { log.push_back(name + " ended"); };
        l->onCancelled = [this, name](Touch*) { log.push_back(name + " cancelled"); };
        node->addTouchListener(l);
        return l;
    }
    Ref<MultiTouchListener> multi(const std::string& name, int z) {
        auto node = Node::create();
        scene->addChild(node, z);
        auto l = MultiTouchListener::create();
        // Only the size of the batch is logged, not the ids. Moves and cancellations have no
        // callback here, so they leave no trace in the log.
        l->onBegan = [this, name](const Touches& t) {
            log.push_back(name + " began x" + std::to_string(t.size()));
        };
        l->onEnded = [this, name](const Touches& t) {
            log.push_back(name + " ended x" + std::to_string(t.size()));
        };
        node->addTouchListener(l);
        return l;
    }
};
}  // namespace

TEST(Touch, FrontMostClaimingListenerGetsMovesAndEndAlone) {
    Fixture f;
    f.single("back", 0, true, false);
    f.single("middle", 1, false, false);
    f.single("front", 2, true, true);
    // All three phases go in before the one step, so this also checks that phases sharing a frame
    // are delivered in order.
    f.stage.touch(TouchPhase::Began, 1, {5, 5});
    f.stage.touch(TouchPhase::Moved, 1, {6, 6});
    f.stage.touch(TouchPhase::Ended, 1, {6, 6});
    f.stage.step();
    // front claims and swallows: nobody behind sees the touch at all.
    EXPECT_EQ(f.log, (std::vector<std::string>{"front began 1", "front moved", "front ended"}));
}

TEST(Touch, NonSwallowingClaimLetsThoseBehindSeeTheTouch) {
    Fixture f;
    f.single("back", 0, true, false);
    f.single("middle", 1, false, false);
    f.single("front", 2, true, false);
    f.multi("all", 3);
    f.stage.touch(TouchPhase::Began, 7, {5, 5});
    f.stage.step();
    f.stage.touch(TouchPhase::Ended, 7, {5, 5});
    f.stage.step();
    // Single-touch listeners are asked from the highest z down, and the multi-touch one comes
    // after them although its z of 3 is the highest. "middle" is offered the touch but declines,
    // so it gets no end line.
    EXPECT_EQ(f.log, (std::vector<std::string>{"front began 7", "middle began 7", "back began 7",
                                               "all began x1", "front ended", "back ended",
                                               "all ended x1"}));
}

TEST(Touch, SwallowedTouchesAreLeftOutOfTheBatch) {
    Fixture f;
    f.multi("all", 0);
    auto front = f.single("front", 1, false, true);
    // Replaces the logging callback, so "front" writes nothing. It claims touch 2 only, which
    // leaves 1 and 3 for the batch: a swallowing listener hides just the touches it claims.
    front->onBegan = [&](Touch* t) { return t->getId() == 2; };
    f.stage.touch(TouchPhase::Began, 1, {1, 1});
    f.stage.touch(TouchPhase::Began, 2, {2, 2});
    f.stage.touch(TouchPhase::Began, 3, {3, 3});
    f.stage.step();
    EXPECT_EQ(f.log, (std::vector<std::string>{"all began x2"}));
}

TEST(Touch, PausedOrRemovedNodesGetNothing) {
    Fixture f;
    auto l = f.single("a", 0, true, true);
    l->getNode()->pause();
    f.stage.touch(TouchPhase::Began, 1, {1, 1});
    f.stage.step();
    EXPECT_TRUE(f.log.empty());
    l->getNode()->resume();
    f.stage.touch(TouchPhase::Began, 2, {1, 1});
    f.stage.step();
    EXPECT_EQ(f.log.size(), 1u);
    // The claiming node leaves mid-touch: its end goes nowhere, and nothing crashes.
    l->getNode()->removeFromParent();
    f.stage.touch(TouchPhase::Ended, 2, {1, 1});
    f.stage.step();
    EXPECT_EQ(f.log.size(), 1u);
    // `l` is still held by the test, so the count shows that leaving the scene unregisters the
    // listener, not its destruction.
    EXPECT_EQ(f.stage.director().events().listenerCount(), 0u);
}

TEST(Touch, MovesAndEndsOfUnknownTouchesAreIgnored) {
    Fixture f;
    f.single("a", 0, true, false);
    // Id 9 never began, so no listener has claimed it and there is nobody to deliver to.
    f.stage.touch(TouchPhase::Moved, 9, {1, 1});
    f.stage.touch(TouchPhase::Ended, 9, {1, 1});
    f.stage.step();
    EXPECT_TRUE(f.log.empty());
}

TEST(Touch, LocationsAndPreviousLocationsAreInDesignPoints) {
    Fixture f;
    Vec2 prev, now, start;
    auto l = f.single("a", 0, true, true);
    l->onMoved = [&](Touch* t) {
        prev = t->getPreviousLocation();
        now = t->getLocation();
        start = t->getStartLocation();
    };
    Director& d = f.stage.director();
    f.stage.touch(TouchPhase::Began, 0, d.pixelToDesign({100, 960}));  // bottom edge of the window
    f.stage.touch(TouchPhase::Moved, 0, d.pixelToDesign({200, 0}));
    f.stage.step();
    // The window has two pixels a point and pixel y runs downwards: (100, 960) becomes (50, 0) and
    // (200, 0) becomes (100, 480). With a single move, the previous location is still the start.
    EXPECT_EQ(start, (Vec2{50, 0}));
    EXPECT_EQ(prev, (Vec2{50, 0}));
    EXPECT_EQ(now, (Vec2{100, 480}));
}

// A finger that goes down again without an "up" (in one frame or a later one) ends its old touch
// first: the listener holding it is cancelled, then the new press begins.
TEST(Touch, ASecondDownOfOneFingerCancelsTheFirst) {
    for (const bool sameFrame : {true, false}) {
        SCOPED_TRACE(sameFrame ? "one frame" : "two frames");
        Fixture f;
        f.single("front", 1, true, false);
        f.multi("all", 0);
        f.stage.touch(TouchPhase::Began, 3, {5, 5});
        if (!sameFrame) f.stage.step();
        f.stage.touch(TouchPhase::Began, 3, {6, 6});
        f.stage.step();
        // The second press replaces the first record of finger 3 instead of adding another.
        EXPECT_EQ(f.stage.director().events().activeTouchCount(), 1u);
        f.stage.touch(TouchPhase::Ended, 3, {6, 6});
        f.stage.step();
        // "all" shows two begins but one end, because its helper logs no cancellation. Both
        // presses reach it as separate batches of one, even when they share a frame.
        EXPECT_EQ(f.log, (std::vector<std::string>{"front began 3", "all began x1",
                                                   "front cancelled", "front began 3",
                                                   "all began x1", "front ended", "all ended x1"}));
        EXPECT_EQ(f.stage.director().events().activeTouchCount(), 0u);
    }
}
