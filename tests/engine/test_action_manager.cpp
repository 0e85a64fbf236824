/*
 * Checks how actions are scheduled across nodes: pausing, leaving and entering the scene, running
 * order, and changes made from inside a callback. The tests step a Stage by hand and then read
 * positions and counts. The moves are linear, so a position tells how much time an action has
 * received.
 */
#include <gtest/gtest.h>

#include "bk/Actions.h"
#include "support/Stage.h"

using namespace bk;

namespace {

struct Fixture {
    test::Stage stage;
    Ref<Scene> scene = Scene::create();
    Fixture() { stage.director().runWithScene(scene); }
    Ref<Node> add(Node* parent) {
        auto n = Node::create();
        parent->addChild(n);
        return n;
    }
};

}  // namespace

TEST(ActionManager, PausingANodeStopsItsOwnActionsButNotItsChildrens) {
    Fixture f;
    auto parent = f.add(f.scene.get());
    auto child = f.add(parent.get());
    parent->runAction(MoveBy::create(1, {100, 0}));
    child->runAction(MoveBy::create(1, {100, 0}));
    f.stage.step(1, 0.25f);
    parent->pause();
    // Only the child advances here: 0.25 s of a one-second move by 100 takes it from 25 to 50. The
    // parent stays at 25 and later goes on from there, without making up the pause.
    f.stage.step(1, 0.25f);
    EXPECT_EQ(parent->getPositionX(), 25);
    EXPECT_EQ(child->getPositionX(), 50);
    EXPECT_EQ(parent->getNumberOfRunningActions(), 1u);
    parent->resume();
    f.stage.step(1, 0.25f);
    EXPECT_EQ(parent->getPositionX(), 50);
    EXPECT_EQ(child->getPositionX(), 75);
}

TEST(ActionManager, RemovalWithCleanupStopsActionsAndWithoutKeepsThemForLater) {
    Fixture f;
    auto cleaned = f.add(f.scene.get());
    auto kept = f.add(f.scene.get());
    cleaned->runAction(MoveBy::create(1, {100, 0}));
    kept->runAction(MoveBy::create(1, {100, 0}));
    f.stage.step(1, 0.25f);

    cleaned->removeFromParent();
    kept->removeFromParentAndCleanup(false);
    EXPECT_EQ(cleaned->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(kept->getNumberOfRunningActions(), 1u);
    f.stage.step(1, 0.25f);  // out of the scene: nothing moves
    EXPECT_EQ(kept->getPositionX(), 25);

    f.scene->addChild(cleaned);
    f.scene->addChild(kept);
    // Adding a node back does not revive stopped actions, so the first stays at 25; the other kept
    // its move and goes on to 50.
    f.stage.step(1, 0.25f);
    EXPECT_EQ(cleaned->getPositionX(), 25);
    EXPECT_EQ(kept->getPositionX(), 50);
}

TEST(ActionManager, ActionsOfANodeOutsideTheRunningSceneWaitUntilItEnters) {
    Fixture f;
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child);
    child->runAction(MoveBy::create(1, {60, 0}));
    f.stage.step(30);
    EXPECT_EQ(child->getPositionX(), 0);
    EXPECT_EQ(child->getNumberOfRunningActions(), 1u);
    f.scene->addChild(parent);  // enters with its parent
    // The thirty frames outside did not count, so the move starts now: half a second of 60 per
    // second gives 30.
    f.stage.step(1, 0.5f);
    EXPECT_EQ(child->getPositionX(), 30);
}

TEST(ActionManager, TagLookupAndStopReachActionsStartedDuringTheStep) {
    Fixture f;
    auto node = f.add(f.scene.get());
    bool found = false;
    // The callback runs within the step, so the new move must be found at once and stopped before
    // it has moved the node.
    node->runAction(CallFunc::create([&] {
        auto move = MoveBy::create(1, {100, 0});
        move->setTag(7);
        node->runAction(move);
        found = node->getActionByTag(7) == move.get();
        node->stopActionByTag(7);
    }));
    f.stage.step(10);
    EXPECT_TRUE(found);
    EXPECT_EQ(node->getPositionX(), 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST(ActionManager, AnActionMayDestroyANodeWhoseActionsRunLaterInTheFrame) {
    Fixture f;
    auto killer = f.add(f.scene.get());
    auto victim = f.add(f.scene.get());
    Handle<Node> victimHandle(victim);
    victim->runAction(RepeatForever::create(MoveBy::create(1, {10, 0})));
    killer->runAction(CallFunc::create([v = victim.get()] { v->removeFromParent(); }));
    // With this reference gone the scene is the owner left, so the removal frees the node although
    // its endless move has not finished.
    victim.reset();
    f.stage.step(3);
    EXPECT_FALSE(victimHandle);
    EXPECT_EQ(f.stage.director().actions().targetCount(), 0u);
}

TEST(ActionManager, RunsNodesInTheOrderTheyFirstGotAnAction) {
    Fixture f;
    auto a = f.add(f.scene.get());
    auto b = f.add(f.scene.get());
    std::string order;
    b->runAction(CallFunc::create([&] { order += "b"; }));
    a->runAction(CallFunc::create([&] { order += "a1"; }));
    a->runAction(CallFunc::create([&] { order += "a2"; }));
    // b goes first because it got an action first, though a joined the scene earlier; a's two
    // actions keep their own order.
    f.stage.step();
    EXPECT_EQ(order, "ba1a2");
}

TEST(ActionManager, StoppedEntriesGoAtTheNextStepAndTheOrderHolds) {
    Fixture f;
    auto a = f.add(f.scene.get());
    auto b = f.add(f.scene.get());
    auto c = f.add(f.scene.get());
    std::string order;
    auto tick = [&order](const char* name) {
        return RepeatForever::create(CallFunc::create([&order, name] { order += name; }));
    };
    a->runAction(tick("a"));
    b->runAction(tick("b"));
    c->runAction(tick("c"));
    b->stopAllActions();  // outside the step: its entry lingers until the next one
    b->runAction(tick("B"));
    // Counts a, c and the restarted b, but not the stopped entry. The restart puts b behind c.
    EXPECT_EQ(f.stage.director().actions().targetCount(), 3u);
    f.stage.step();
    EXPECT_EQ(order, "acB");

    // An action whose tag was never set is found under -1.
    a->stopAction(a->getActionByTag(-1));
    EXPECT_EQ(a->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(f.stage.director().actions().targetCount(), 2u);
    a->runAction(tick("A"));
    order.clear();
    f.stage.step(2);
    EXPECT_EQ(order, "cBAcBA");
}
