/*
 * Steps a stage frame by frame and counts what the scheduler calls, to pin down order and timing.
 * Each test puts a node into the running scene, attaches timers, updates or actions to it, and
 * then steps; nothing fires until a step runs. The default step is 1/60 s, so 60 steps make one
 * second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bk/Action.h"
#include "support/Stage.h"

using namespace bk;

namespace {
// events must be set before the first update, which writes through it unchecked.
struct Recorder : Node {
    std::vector<std::string>* events = nullptr;
    void update(float) override { events->push_back("update"); }
};

// A minimal instant action, so these tests need no action library.
struct Call : ActionInstant {
    std::function<void()> fn;
    explicit Call(std::function<void()> f) : fn(std::move(f)) {}
    Ref<Action> clone() const override { return std::make_shared<Call>(fn); }
    void execute() override { fn(); }
};

// The stage is declared first, so it is built before the scene and destroyed after it.
struct Fixture {
    test::Stage stage;
    Ref<Scene> scene = Scene::create();
    Fixture() { stage.director().runWithScene(scene); }
};
}  // namespace

TEST(Scheduler, FrameRunsTouchesThenActionsThenUpdatesThenTimers) {
    Fixture f;
    std::vector<std::string> events;
    auto node = std::make_shared<Recorder>();
    node->events = &events;
    f.scene->addChild(node);
    node->scheduleUpdate();
    node->schedule("timer", [&](float) { events.push_back("timer"); });
    auto listener = MultiTouchListener::create();
    listener->onBegan = [&](const Touches&) { events.push_back("touch"); };
    node->addTouchListener(listener);
    f.stage.step();  // settle: nothing queued
    events.clear();

    f.stage.touch(TouchPhase::Began, 0, {10, 10});
    node->runAction(std::make_shared<Call>([&] { events.push_back("action"); }));
    f.stage.step();
    // The order comes from the frame and not from registration: the timer was added before the
    // listener, and the action last of all.
    EXPECT_EQ(events, (std::vector<std::string>{"touch", "action", "update", "timer"}));
}

TEST(Scheduler, IntervalCallsGetTheTimeSinceTheirPreviousCall) {
    Fixture f;
    auto node = Node::create();
    f.scene->addChild(node);
    std::vector<float> got;
    node->schedule(
        "sub", [&](float dt) { got.push_back(dt); }, 1.0f);
    // 59/60 s is just short of the interval; the 60th step completes it.
    f.stage.step(59);
    EXPECT_TRUE(got.empty());
    f.stage.step(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0], 1.0f, 1e-4);
    f.stage.step(1, 1.5f);  // a long frame: one call with all of it
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[1], 1.5f, 1e-4);
}

TEST(Scheduler, ReschedulingOnlyChangesTheInterval) {
    Fixture f;
    auto node = Node::create();
    f.scene->addChild(node);
    int first = 0, second = 0;
    node->schedule(
        "k", [&](float) { ++first; }, 1.0f);
    // 0.5 s pass here and 0.25 s below. The elapsed time is kept across the second schedule call,
    // and so is the first callback, which is why second stays 0.
    f.stage.step(30);
    node->schedule(
        "k", [&](float) { ++second; }, 0.75f);
    f.stage.step(15);  // 0.75 s since scheduling: due under the new interval
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST(Scheduler, OnceAfterDelayFiresOnce) {
    Fixture f;
    auto node = Node::create();
    f.scene->addChild(node);
    int calls = 0;
    node->scheduleOnce(
        "once", [&](float) { ++calls; }, 0.5f);
    // 29/60 s is below 0.5 s and 30/60 s reaches it. The timer then removes itself.
    f.stage.step(29);
    EXPECT_EQ(calls, 0);
    f.stage.step(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(node->isScheduled("once"));
    f.stage.step(120);
    EXPECT_EQ(calls, 1);
}

TEST(Scheduler, PausingANodeLeavesItsChildrenRunning) {
    Fixture f;
    auto parent = Node::create();
    auto child = Node::create();
    f.scene->addChild(parent);
    parent->addChild(child);
    int p = 0, c = 0, pa = 0;
    parent->schedule("p", [&](float) { ++p; });
    child->schedule("c", [&](float) { ++c; });
    // Queued before the pause, the action is held and not lost: it runs in the first frame after
    // resume.
    parent->runAction(std::make_shared<Call>([&] { ++pa; }));
    parent->pause();
    f.stage.step(3);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(pa, 0);
    EXPECT_EQ(c, 3);
    parent->resume();
    f.stage.step(1);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(pa, 1);
}

TEST(Scheduler, UnschedulingItselfAndSchedulingOthersDuringACallIsSafe) {
    Fixture f;
    auto node = Node::create();
    f.scene->addChild(node);
    int a = 0, b = 0;
    node->schedule("a", [&](float) {
        ++a;
        node->unschedule("a");
        // Adding 50 timers while the scheduler is going through its timers may move its storage,
        // so the running callback must survive that.
        for (int i = 0; i < 50; ++i) node->schedule("b" + std::to_string(i), [&](float) { ++b; });
    });
    f.stage.step(2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 50);  // new timers start the frame after
}

TEST(Scheduler, ANodeThatRemovesItselfInItsUpdateIsNotTouchedAfterwards) {
    Fixture f;
    struct SelfRemover : Node {
        int* calls;
        void update(float) override {
            ++*calls;
            removeFromParent();
        }
    };
    int calls = 0;
    {
        // After this block the scene holds the node, so removeFromParent can drop the last owner
        // in the middle of update. The counter lives outside the node for that reason.
        auto n = std::make_shared<SelfRemover>();
        n->calls = &calls;
        f.scene->addChild(n);
        n->scheduleUpdate();
    }
    f.stage.step(3);
    EXPECT_EQ(calls, 1);
}
