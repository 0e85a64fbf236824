/*
 * Pins down the scene tree's rules: how a node maps its own space to the world, how children are
 * ordered and owned, how colour and opacity pass down, and what removal does to schedules and
 * handles. Small trees are built by hand, and the expected numbers follow from position, anchor,
 * scale and rotation. The removal tests use a running scene, because a schedule is paused while
 * its node is outside one and fires only through stage.step().
 */
#include <gtest/gtest.h>

#include "bk/Director.h"
#include "support/Stage.h"

using namespace bk;

namespace {
void expectNear(Vec2 a, Vec2 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}
}  // namespace

TEST(Node, TransformRotatesClockwiseAroundTheAnchor) {
    test::Stage stage;
    auto parent = Node::create();
    parent->setPosition({100, 100});
    auto child = Node::create();
    child->setContentSize({20, 10});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition({10, 0});
    parent->addChild(child);

    // Unrotated: the anchor (10, 5) sits at the position.
    expectNear(child->convertToWorldSpace({10, 5}), {110, 100});
    // A quarter turn clockwise takes the node's right (+x) to world down (-y).
    child->setRotation(90);
    // The point lies 10 to the right of the anchor, so after the turn it is 10 below it: (110, 100
    // - 10).
    expectNear(child->convertToWorldSpace({20, 5}), {110, 90});
    expectNear(child->convertToWorldSpaceAR({0, 0}), {110, 100});
    // Node space round-trips through world space, scale and rotation included.
    child->setScale(2.0f, -0.5f);
    parent->setRotation(-30);
    const Vec2 local{3, 7};
    expectNear(child->convertToNodeSpace(child->convertToWorldSpace(local)), local);
}

TEST(Node, BoundingBoxIsInTheParentsSpace) {
    test::Stage stage;
    auto n = Node::create();
    n->setContentSize({40, 20});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition({100, 50});
    Rect r = n->getBoundingBox();
    // Half the size lies left of and below the position: 100 - 20 = 80 and 50 - 10 = 40.
    EXPECT_FLOAT_EQ(r.minX(), 80);
    EXPECT_FLOAT_EQ(r.minY(), 40);
    n->setRotation(90);
    n->setScale(2);
    r = n->getBoundingBox();
    // Scaling gives 80 by 40 and the quarter turn swaps the sides; the centre stays at the anchor.
    EXPECT_NEAR(r.size.width, 40, 1e-3);
    EXPECT_NEAR(r.size.height, 80, 1e-3);
    EXPECT_NEAR(r.midX(), 100, 1e-3);
}

TEST(Node, LayerPlacesItsLowerLeftCornerWhateverTheAnchor) {
    test::Stage stage;
    auto layer = Layer::create();
    layer->setContentSize({100, 200});
    layer->setAnchorPoint({0.5f, 0.5f});
    layer->setPosition({10, 20});
    // A plain node would put its anchor (50, 100) at the position, with the corner at (-40, -80).
    expectNear(layer->convertToWorldSpace({0, 0}), {10, 20});
    // The anchor is still the pivot: scaling keeps the centre in place.
    layer->setScale(0.5f);
    // The centre was at (10 + 50, 20 + 100) before scaling.
    expectNear(layer->convertToWorldSpace({50, 100}), {60, 120});
}

TEST(Node, ChildrenSortByZThenArrivalAndTagLookupFindsDirectChildren) {
    test::Stage stage;
    auto root = Node::create();
    auto a = Node::create(), b = Node::create(), c = Node::create(), grand = Node::create();
    root->addChild(a, 1, 10);
    root->addChild(b, -1, 11);
    root->addChild(c, 1, 12);
    a->addChild(grand, 0, 13);
    auto order = root->sortedChildren();
    ASSERT_EQ(order.size(), 3u);
    // b comes first for its z of -1; a and c tie at 1 and keep the order in which they were added.
    EXPECT_EQ(order[0], b.get());
    EXPECT_EQ(order[1], a.get());
    EXPECT_EQ(order[2], c.get());
    root->reorderChild(a.get(), 1);  // re-arrives after c
    EXPECT_EQ(root->sortedChildren()[2], a.get());
    EXPECT_EQ(root->getChildByTag(12), c.get());
    EXPECT_EQ(root->getChildByTag(13), nullptr);
    // -1 is the tag of a node that was given none, as the next line shows.
    EXPECT_EQ(root->getChildByTag(-1), nullptr);
    EXPECT_EQ(Node::create()->getTag(), -1);
}

TEST(Node, RejectsSecondParentAndCycles) {
    test::Stage stage;
    auto a = Node::create(), b = Node::create();
    a->addChild(b);
    auto other = Node::create();
    other->addChild(b);
    EXPECT_EQ(b->getParent(), a.get());
    b->addChild(a);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(b->getChildrenCount(), 0u);
}

TEST(Node, OpacityAndColourCascadeOnlyWhenEnabled) {
    test::Stage stage;
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child);
    parent->setOpacity(128);
    parent->setColor({255, 0, 128});
    child->setOpacity(255);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    EXPECT_EQ(child->getDisplayedColor(), Color3B::white());
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    // 255 * 128 / 255 = 128 for opacity, and a white child takes the parent's colour unchanged.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedColor(), (Color3B{255, 0, 128}));
}

TEST(Node, RemovalWithCleanupStopsSchedulesAndEmptiesHandles) {
    test::Stage stage;
    auto scene = Scene::create();
    stage.director().runWithScene(scene);
    auto node = Node::create();
    scene->addChild(node);
    int calls = 0;
    node->schedule("tick", [&](float) { ++calls; });
    // The Handle does not own the node; the scene, the local Ref and the list do, and it empties
    // when the last lets go.
    Handle<Node> handle(node);
    RefList<Node> list;
    list.pushBack(node);
    stage.step();
    EXPECT_EQ(calls, 1);

    node->removeFromParent();
    node.reset();
    EXPECT_TRUE(handle);  // the list still holds it
    stage.step();
    EXPECT_EQ(calls, 1);  // cleaned up
    list.clear();
    EXPECT_FALSE(handle);
    EXPECT_EQ(handle.get(), nullptr);
}

TEST(Node, RemovalWithoutCleanupKeepsSchedulesForReuse) {
    test::Stage stage;
    auto scene = Scene::create();
    stage.director().runWithScene(scene);
    auto node = Node::create();
    scene->addChild(node);
    int calls = 0;
    node->schedule("tick", [&](float) { ++calls; });
    node->removeFromParentAndCleanup(false);
    stage.step();
    EXPECT_EQ(calls, 0);  // left the running scene: paused
    scene->addChild(node);
    // Being back in the running scene resumes the kept schedule without a new schedule() call.
    stage.step();
    EXPECT_EQ(calls, 1);
}
