// Misuse of the engine is reported: a log line always, and in debug builds an abort. The stage
// switches to the release behaviour (log and go on), so the safe fallbacks can be checked.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "bk/Actions.h"
#include "bk/Assert.h"
#include "support/Stage.h"

using namespace bk;

namespace {

int misuseLines(const test::Stage& stage) {
    int n = 0;
    // rfind() with position 0 matches only at the start of the line, and the comparison adds 1 or
    // 0.
    for (const auto& line : stage.logLines()) n += line.rfind("engine misuse: ", 0) == 0;
    return n;
}

// Starts more work on itself from its destructor, which must come to nothing.
class LateScheduler : public Node {
public:
    // The base Node is still whole while this body runs, so the calls reach it; anything they
    // registered would point at a freed node afterwards.
    ~LateScheduler() override {
        schedule(
            "late", [](float) {}, 0.1f);
        scheduleUpdate();
        runAction(DelayTime::create(1));
    }
};

// An action that starts another on its target when stopped, as a node's destructor stops it.
class Restarter : public ActionInterval {
public:
    Restarter() : ActionInterval(10) {}
    Ref<Action> clone() const override { return std::make_shared<Restarter>(); }
    void update(float) override {}
    void stop() override {
        // Starting an action while the old ones are being stopped would leave the manager with a
        // new entry for a dying target.
        if (Node* t = getTarget()) t->runAction(DelayTime::create(1));
        ActionInterval::stop();
    }
};

// Schedules itself while being built, before anyone owns it: that is fine.
class SelfStarting : public Node {
public:
    // No Ref owns the node yet here, just as none does in a destructor, yet this must work and
    // that must be refused.
    SelfStarting() { scheduleUpdate(); }
    void update(float) override { ++updates; }
    int updates = 0;
};

}  // namespace

TEST(Misuse, IsLoggedAndHandledSafelyInReleaseMode) {
    const struct {
        const char* name;
        const char* logged;  // what the line says
        // Each function commits one misuse and checks the state it leaves; the loop below checks
        // the log.
        std::function<void(test::Stage&, Scene&)> misuse;
    } cases[] = {
        {"added twice", "addChild: the node was added here already",
         [](test::Stage&, Scene& scene) {
             auto child = Node::create();
             scene.addChild(child);
             scene.addChild(child);
             EXPECT_EQ(scene.getChildrenCount(), 1u);
         }},
        {"added with a parent", "addChild: the node already has a parent",
         [](test::Stage&, Scene& scene) {
             auto a = Node::create(), b = Node::create(), child = Node::create();
             scene.addChild(a);
             scene.addChild(b);
             a->addChild(child);
             // The first parent wins: b's request is refused and child stays under a.
             b->addChild(child);
             EXPECT_EQ(child->getParent(), a.get());
             EXPECT_EQ(b->getChildrenCount(), 0u);
         }},
        {"its own descendant", "addChild: a node cannot be its own descendant",
         [](test::Stage&, Scene&) {
             auto a = Node::create(), b = Node::create();
             a->addChild(b);
             // a is already b's parent, so accepting this would close the loop a, b, a and let the
             // two own each other.
             b->addChild(a);
             EXPECT_EQ(a->getParent(), nullptr);
             EXPECT_EQ(b->getChildrenCount(), 0u);
         }},
        {"null child", "addChild: null child",
         [](test::Stage&, Scene& scene) { scene.addChild(nullptr); }},
        {"negative duration", "an action duration of -2 s; using 0",
         [](test::Stage& stage, Scene& scene) {
             auto node = Node::create();
             scene.addChild(node);
             auto move = MoveBy::create(-2, {10, 0});
             EXPECT_EQ(move->getDuration(), 0.0f);
             node->runAction(move);
             // With the duration at 0, one step finishes the move and applies the full 10 units.
             stage.step();
             EXPECT_EQ(node->getPositionX(), 10.0f);  // done at once
         }},
        {"duration not a number", "an action duration of nan s",
         [](test::Stage&, Scene&) { EXPECT_EQ(FadeIn::create(NAN)->getDuration(), 0.0f); }},
        {"schedules from a destructor", "schedule on a node that is being destroyed",
         [](test::Stage& stage, Scene& scene) {
             auto node = std::make_shared<LateScheduler>();
             scene.addChild(node);
             node->removeFromParent();
             // The scene let go of the node in the line before, so this reset destroys it and runs
             // the late calls.
             node.reset();
             stage.step(10);  // nothing left behind pointing at the freed node
             EXPECT_EQ(stage.director().actions().targetCount(), 0u);
             EXPECT_TRUE(stage.logged("scheduleUpdate on a node that is being destroyed"));
             EXPECT_TRUE(stage.logged("runAction on a node that is being destroyed"));
         }},
        {"an action started as the node goes", "runAction on a node that is being destroyed",
         [](test::Stage& stage, Scene& scene) {
             auto node = Node::create();
             scene.addChild(node);
             node->runAction(std::make_shared<Restarter>());
             node->removeFromParentAndCleanup(false);  // the actions stay until it goes
             // Destruction stops the remaining action, whose stop() asks for another; a count of 0
             // targets shows that it was refused.
             node.reset();
             stage.step(10);
             EXPECT_EQ(stage.director().actions().targetCount(), 0u);
         }},
        {"nothing to call", "schedule \"tick\": no function to call",
         [](test::Stage&, Scene& scene) {
             scene.schedule("tick", nullptr, 1);
             EXPECT_FALSE(scene.isScheduled("tick"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh stage for each case keeps the log lines of one from satisfying the checks of the
        // next.
        test::Stage stage;
        auto scene = Scene::create();
        stage.director().runWithScene(scene);
        c.misuse(stage, *scene);
        EXPECT_TRUE(stage.logged(std::string("engine misuse: ") + c.logged));
        EXPECT_TRUE(stage.logged(".cpp:")) << "the line says where";
    }
}

TEST(Misuse, SchedulingWhileBeingBuiltIsFine) {
    test::Stage stage;
    auto scene = Scene::create();
    stage.director().runWithScene(scene);
    auto node = std::make_shared<SelfStarting>();
    scene->addChild(node);
    stage.step(3);
    // Three frames give three updates, so the request from the constructor took effect once the
    // node was in the running scene.
    EXPECT_EQ(node->updates, 3);
    EXPECT_EQ(misuseLines(stage), 0);
}

TEST(MisuseDeathTest, AbortsInDebugMode) {
    test::Stage stage;
    auto parent = Node::create(), child = Node::create();
    parent->addChild(child);
    // The statement runs in a child process, so neither the abort nor the mode switch reaches this
    // one.
    EXPECT_DEATH(
        {
            setMisuseMode(MisuseMode::Abort);
            parent->addChild(child);
        },
        "engine misuse: addChild: the node was added here already");
    EXPECT_EQ(misuseMode(), MisuseMode::Log);  // the stage's, untouched here
}
