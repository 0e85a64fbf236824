/*
 * Loads node-graph files and inline JSON and checks the result from three sides: the tree and its
 * properties, the refusal of faulty input, and the timelines run by the AnimationManager of each
 * loaded root. Nodes are looked up by tag or child index, then cast to their widget type.
 * Timelines move only when stage.step() advances a root that is in the running scene, so playback
 * tests put it there first, mainly through show(). The expected positions come from elapsed time,
 * speed and the easing between two keys. Refusals must log exactly one line, which needs a log
 * that starts empty.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "bk/ControlButton.h"
#include "bk/FileUtils.h"
#include "bk/Label.h"
#include "bk/Menu.h"
#include "bk/NodeGraph.h"
#include "bk/ParticleSystem.h"
#include "bk/Scale9Sprite.h"
#include "bk/Scene.h"
#include "bk/ScrollView.h"
#include "bk/Sprite.h"
#include "support/Stage.h"

using namespace bk;

namespace {

// Sixty steps of this length make one second, so 30 frames are t = 0.5 at normal speed.
constexpr float kFrame = 1.0f / 60;

// A stage whose search path is the node-graph fixtures, with a running scene.
struct GraphStage : test::Stage {
    GraphStage() {
        director().files().setDefaultRoot(BK_FIXTURES_DIR "/nodegraph");
        scene = Scene::create();
        director().runWithScene(scene);
    }
    // Loads `file` into the running scene.
    Ref<Node> show(const std::string& file) {
        // The scene serves twice: as the owner handed to the loader and as the parent of the
        // loaded root.
        Ref<Node> root = loadNodeGraph(file, scene.get());
        scene->addChild(root);
        return root;
    }
    Ref<Scene> scene;
};

Node* child(Node* parent, std::size_t i) {
    // at() throws on a bad index instead of reading past the list; the raw pointer is valid only
    // while something holds the child.
    return parent->getChildren().at(i).get();
}

void expectPosition(const Node* n, float x, float y) {
    EXPECT_NEAR(n->getPositionX(), x, 1e-3f);
    EXPECT_NEAR(n->getPositionY(), y, 1e-3f);
}

}  // namespace

TEST(NodeGraph, BuildsTheTreeInFileOrderWithEveryCommonProperty) {
    GraphStage stage;
    // The owner is a node outside the tree, so that the test can drop it while the graph lives on.
    auto owner = Node::create();
    Ref<Node> root = loadNodeGraph("panel.ccbi", owner.get());
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(stage.logLines().empty()) << stage.logLines().front();

    ASSERT_NE(dynamic_cast<Layer*>(root.get()), nullptr);
    EXPECT_EQ(root->getContentSize(), (Size{320, 480}));
    EXPECT_TRUE(root->isCascadeOpacityEnabled());
    ASSERT_EQ(root->getChildrenCount(), 4u);
    EXPECT_EQ(child(root.get(), 0)->getName(), "shade");
    EXPECT_EQ(child(root.get(), 1)->getName(), "ship");
    EXPECT_EQ(child(root.get(), 2)->getName(), "badge");
    EXPECT_EQ(child(root.get(), 3)->getName(), "last");

    auto* shade = dynamic_cast<ColorLayer*>(child(root.get(), 0));
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->getOpacity(), 128);
    EXPECT_EQ(shade->getColor(), Color3B::black());
    EXPECT_EQ(shade->getLocalZOrder(), -1);

    Node* ship = root->getChildByTag(7);
    ASSERT_EQ(ship, child(root.get(), 1));
    expectPosition(ship, 160, 240);
    EXPECT_EQ(ship->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(ship->getContentSize(), (Size{40, 20}));
    EXPECT_FLOAT_EQ(ship->getScaleX(), 2);
    EXPECT_FLOAT_EQ(ship->getScaleY(), -1);
    EXPECT_FLOAT_EQ(ship->getRotation(), 30);
    EXPECT_EQ(ship->getLocalZOrder(), 3);
    EXPECT_EQ(ship->getColor(), (Color3B{255, 128, 0}));
    EXPECT_TRUE(ship->isCascadeColorEnabled());
    EXPECT_FALSE(ship->isCascadeOpacityEnabled());
    ASSERT_NE(ship->getChildByTag(1), nullptr);
    EXPECT_FALSE(ship->getChildByTag(1)->isVisible());
    EXPECT_TRUE(ship->isVisible());

    // The ref is the root of badge.ccbi, placed by the ref's own properties.
    Node* badge = root->getChildByTag(9);
    ASSERT_NE(badge, nullptr);
    expectPosition(badge, 10, 400);
    EXPECT_EQ(badge->getContentSize(), (Size{30, 30}));
    ASSERT_NE(badge->getChildByTag(2), nullptr);
    ASSERT_NE(animationManagerOf(badge), nullptr);
    // Each loaded file has a manager of its own, so the badge's timelines run apart from the
    // panel's.
    EXPECT_NE(animationManagerOf(badge), animationManagerOf(root.get()));
    EXPECT_EQ(dynamic_cast<NodeGraphRoot*>(badge)->getFileName(), "badge.ccbi");

    auto* graph = dynamic_cast<NodeGraphRoot*>(root.get());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->getFileName(), "panel.ccbi");
    EXPECT_EQ(graph->getOwner(), owner.get());
    owner.reset();
    // The graph does not keep its owner alive: once the last Ref goes, getOwner() gives null
    // instead of a dangling pointer.
    EXPECT_EQ(graph->getOwner(), nullptr);
    // Null for a node that is not the root of a loaded file; ship is one inside panel.ccbi.
    EXPECT_EQ(animationManagerOf(ship), nullptr);
}

TEST(NodeGraph, MakesEveryKindThatDrawsWithItsOwnProperties) {
    GraphStage stage;
    Ref<Node> root = loadNodeGraph("widgets.ccbi");
    EXPECT_TRUE(stage.logLines().empty()) << stage.logLines().front();
    ASSERT_EQ(root->getChildrenCount(), 8u);

    auto* sprite = dynamic_cast<Sprite*>(root->getChildByTag(1));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), (Size{8, 6}));
    auto* part = dynamic_cast<Sprite*>(root->getChildByTag(2));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getTextureRect(), (Rect{2, 1, 4, 3}));

    auto* nine = dynamic_cast<Scale9Sprite*>(root->getChildByTag(3));
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->getPreferredSize(), (Size{60, 30}));
    EXPECT_FLOAT_EQ(nine->getInsetLeft(), 2);
    EXPECT_FLOAT_EQ(nine->getInsetTop(), 2);
    EXPECT_FLOAT_EQ(nine->getInsetRight(), 3);
    EXPECT_FLOAT_EQ(nine->getInsetBottom(), 1);

    auto* label = dynamic_cast<LabelTTF*>(root->getChildByTag(4));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Score: 12");
    EXPECT_FLOAT_EQ(label->getFontSize(), 18);
    EXPECT_EQ(label->getDimensions(), (Size{120, 0}));
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::Left);
    EXPECT_EQ(label->getColor(), (Color3B{255, 200, 0}));

    auto* menu = dynamic_cast<Menu*>(root->getChildByTag(5));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getPosition(), (Vec2{0, 0}));
    auto* play = dynamic_cast<MenuItemImage*>(menu->getChildByTag(3));
    auto* off = dynamic_cast<MenuItemImage*>(menu->getChildByTag(4));
    ASSERT_TRUE(play && off);
    EXPECT_EQ(play->getContentSize(), (Size{8, 6}));
    EXPECT_NE(play->getSelectedImage(), nullptr);
    EXPECT_TRUE(play->isEnabled());
    EXPECT_FALSE(off->isEnabled());
    int pressed = 0;
    play->setCallback([&](Node*) { ++pressed; });  // attached after loading, found by tag
    play->activate();
    EXPECT_EQ(pressed, 1);

    auto* button = dynamic_cast<ControlButton*>(root->getChildByTag(6));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getPreferredSize(), (Size{80, 40}));
    ASSERT_NE(button->getTitleLabel(), nullptr);
    EXPECT_EQ(button->getTitleLabel()->getString(), "OK");
    EXPECT_EQ(button->getTitleLabel()->getColor(), Color3B::black());

    auto* scroll = dynamic_cast<ScrollView*>(root->getChildByTag(7));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getViewSize(), (Size{100, 50}));
    EXPECT_EQ(scroll->getContainerSize(), (Size{100, 200}));
    // The loaded children sit in the container, the part that scrolls, so they are counted there
    // and not on the view itself.
    EXPECT_EQ(scroll->getContainer()->getChildrenCount(), 2u);
    // View height 50 minus content height 200 gives -150.
    EXPECT_FLOAT_EQ(scroll->getContentOffset().y, -150);  // the top of the content shows

    auto* particles = dynamic_cast<ParticleSystem*>(root->getChildByTag(8));
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(particles->getTotalParticles(), 20);
}

TEST(NodeGraph, AMissingPictureIsLoggedAndTheTreeIsStillWhole) {
    GraphStage stage;
    Ref<Node> root = loadNodeGraph("missing_picture.ccbi");
    // The failed picture costs neither its own node nor the other child, and the sprite still gets
    // its position.
    ASSERT_EQ(root->getChildrenCount(), 2u);
    EXPECT_NE(dynamic_cast<Sprite*>(root->getChildByTag(1)), nullptr);
    expectPosition(root->getChildByTag(1), 10, 10);
    EXPECT_NE(root->getChildByTag(2), nullptr);
    ASSERT_EQ(stage.logLines().size(), 1u);
    EXPECT_NE(stage.logLines().front().find("nowhere.png"), std::string::npos);
}

TEST(NodeGraph, RefusedFilesLogOneLineAndGiveAnEmptyRoot) {
    struct Case {
        const char* file;
        const char* fault;
    };
    // The quoted path leads to the faulty entry, with children counted from 0, so children[1] is
    // the second. The name with ../ would resolve to the panel.ccbi that other tests load, so it
    // is refused for its form and not because the file is absent.
    const Case cases[] = {
        {"unknown_type.ccbi", "root.children[1]: unknown node type 'hologram'"},
        {"bad_number.ccbi", "root.children[1] opacity is out of range"},
        {"deep.ccbi", "nested deeper than 64"},
        {"cycle_a.ccbi", "reference cycle cycle_a.ccbi -> cycle_b.ccbi -> cycle_a.ccbi"},
        {"no_such_file.ccbi", "file not found"},
        {"../nodegraph/panel.ccbi", "not a content file name"},
        {"/etc/passwd", "not a content file name"},
    };
    for (const Case& c : cases) {
        GraphStage stage;
        Ref<Node> root = loadNodeGraph(c.file);
        // A refusal still gives a usable node: not null, with a manager that has no timelines, so
        // callers can add it and ask for animations without a check.
        ASSERT_NE(root, nullptr) << c.file;
        EXPECT_EQ(root->getChildrenCount(), 0u) << c.file;
        ASSERT_NE(animationManagerOf(root.get()), nullptr) << c.file;
        EXPECT_TRUE(animationManagerOf(root.get())->getSequenceNames().empty());
        ASSERT_EQ(stage.logLines().size(), 1u) << c.file;
        const std::string& line = stage.logLines().front();
        EXPECT_NE(line.find(std::string("node graph '") + c.file + "'"), std::string::npos) << line;
        EXPECT_NE(line.find(c.fault), std::string::npos) << line;
    }
}

TEST(NodeGraph, ReaderRefusesMalformedText) {
    // The object is left open here: withRoot() adds the root, anything in rest, and the closing
    // brace.
    const std::string head = R"({"format": "bk.nodegraph", "version": 1, )";
    auto withRoot = [&](const std::string& root, const std::string& rest = "") {
        return head + R"("root": )" + root + rest + "}";
    };
    const std::string node = R"({"type": "node", "id": "a"})";
    auto withTimeline = [&](const std::string& timeline) {
        return withRoot(node, R"(, "timelines": [)" + timeline + "]");
    };
    // Stops after "keys": so that each case supplies the key list and then closes the track, the
    // track list and the timeline.
    const std::string track = R"("tracks": [{"node": "a", "property": "rotation", "keys": )";
    struct Case {
        std::string text;
        const char* fault;
    };
    // Some cases mark edges: 500 nested brackets must meet the depth limit, key times may not run
    // backwards or pass the duration, opacity 300 exceeds a byte, and a timeline of 0 s may not
    // chain to itself, since its loop would use up no time and never end.
    const Case cases[] = {
        {"", "parse error"},
        {head + R"("root": {"type": "node")", "parse error"},
        {R"({"format": "other", "version": 1, "root": {"type": "node"}})", "\"format\" must be"},
        {R"({"format": "bk.nodegraph", "version": 2, "root": {"type": "node"}})", "unsupported"},
        {R"({"format": "bk.nodegraph", "version": 1})", "lacks \"root\""},
        {withRoot(R"({"type": "node", "position": ["a", 1]})"), "position must be a number"},
        {withRoot(R"({"type": "node", "position": [1e30, 0]})"), "position is out of range"},
        {withRoot(R"({"type": "node", "tag": 1.5})"), "tag must be a whole number"},
        {withRoot(R"({"type": "node", "postion": [1, 2]})"), "has no property 'postion'"},
        {withRoot(R"({"type": "sprite", "file": "a.png"})"), "the root must be"},
        {withRoot(R"({"type": "node", "children": [{"type": "menuItem", "normal": "a.png"}]})"),
         "menu items go directly into menus"},
        {withRoot(R"({"type": "node", "children": [{"type": "sprite", "file": "../a.png"}]})"),
         "is not a content file name"},
        {withRoot(R"({"type": "node", "children": [{"type": "node", "id": "x"}, )"
                  R"({"type": "node", "id": "x"}]})"),
         "two nodes have the id 'x'"},
        {std::string(500, '[') + std::string(500, ']'), "nested deeper than"},
        {withTimeline(R"({"name": "t", "duration": 1, "tracks": [{"node": "ghost", )"
                      R"("property": "rotation", "keys": [{"time": 0, "value": 1}]}]})"),
         "no node has the id 'ghost'"},
        {withTimeline(R"({"name": "t", "duration": 1, )" + track +
                      R"([{"time": 0.5, "value": 1}, {"time": 0.2, "value": 2}]}]})"),
         "earlier than the key before it"},
        {withTimeline(R"({"name": "t", "duration": 1, )" + track +
                      R"([{"time": 1.5, "value": 1}]}]})"),
         "lies after the end"},
        {withTimeline(R"({"name": "t", "duration": 1, )" + track +
                      R"([{"time": 0, "value": 1, "easing": "wobble"}]}]})"),
         "unknown easing 'wobble'"},
        {withTimeline(R"({"name": "t", "duration": 1, "tracks": [{"node": "a", )"
                      R"("property": "opacity", "keys": [{"time": 0, "value": 300}]}]})"),
         "value is out of range"},
        {withTimeline(R"({"name": "t", "duration": 1, "next": "u"})"),
         "chains to an unknown timeline 'u'"},
        {withTimeline(R"({"name": "t", "duration": 0, "next": "t"})"), "cannot chain"},
        {withTimeline(R"({"name": "t", "duration": 1, "autoplay": true}, )"
                      R"({"name": "u", "duration": 1, "autoplay": true})"),
         "more than one timeline is marked autoplay"},
        {withTimeline(R"({"name": "t", "duration": -1})"), "duration must not be below"},
    };
    for (const Case& c : cases) {
        test::Stage stage;
        NodeGraphReader reader(stage.director().files());
        // The second argument is the name that the log line quotes; the text itself comes from
        // memory.
        Ref<Node> root = reader.readString(c.text, "inline.ccbi");
        EXPECT_NE(reader.lastError().find(c.fault), std::string::npos)
            << c.text << "\n  gave: " << reader.lastError();
        EXPECT_EQ(root->getChildrenCount(), 0u);
        ASSERT_EQ(stage.logLines().size(), 1u) << c.text;
        EXPECT_EQ(stage.logLines().front().rfind("node graph 'inline.ccbi': ", 0), 0u);
    }
}

TEST(NodeGraph, TimelineAtSpeed1Point8WithAnUnevenFrame) {
    GraphStage stage;
    Ref<Node> root = stage.show("panel.ccbi");
    AnimationManager* anim = animationManagerOf(root.get());
    Node* ship = root->getChildByTag(7);
    Node* flag = ship->getChildByTag(1);
    Node* shade = child(root.get(), 0);
    std::vector<std::string> completed;
    anim->setCompletedCallback([&](const std::string& name) { completed.push_back(name); });
    // The speed multiplies each frame's time: 20 frames of 1/60 s at 1.8 advance the timeline by
    // 0.6 s.
    anim->setAnimationSpeed(1.8f);
    ASSERT_TRUE(anim->runAnimationsForSequenceNamed("go"));
    EXPECT_EQ(anim->getRunningSequenceName(), "go");
    // At once: the values at t = 0.
    expectPosition(ship, 0, 0);
    EXPECT_TRUE(flag->isVisible());

    stage.step(20, kFrame);  // t = 0.6: linear x; rotation 90 * sqrt(0.3); flag hidden since 0.5
    // x goes from 0 to 100 in the first second, so t = 0.6 gives 60.
    expectPosition(ship, 60, 0);
    // The rotation spans the full 2 s: p = 0.6 / 2 = 0.3, and 90 * sqrt(0.3) = 49.295.
    EXPECT_NEAR(ship->getRotation(), 49.295f, 1e-2f);
    EXPECT_FALSE(flag->isVisible());
    EXPECT_EQ(shade->getOpacity(), 255);  // instant: held until the next key

    stage.step(30, kFrame);  // t = 1.5: easeIn from key 1, p = 0.5 -> 0.25
    // The second move runs from t = 1 to t = 2 in y only: 100 * 0.5 * 0.5 = 25.
    expectPosition(ship, 100, 25);
    // p = 1.5 / 2 = 0.75, and 90 * sqrt(0.75) = 77.942.
    EXPECT_NEAR(ship->getRotation(), 77.942f, 1e-2f);
    EXPECT_EQ(shade->getOpacity(), 0);

    // This single long frame adds 0.25 * 1.8 = 0.45; the result must depend on the total time, not
    // on how it was split.
    stage.step(1, 0.25f);  // t = 1.95: p = 0.95 -> 0.9025
    expectPosition(ship, 100, 90.25f);
    EXPECT_NEAR(ship->getRotation(), 88.868f, 1e-2f);
    stage.step(1, kFrame);  // t = 1.98
    // 0.03 more gives p = 0.98, and 0.98 squared is 0.9604.
    expectPosition(ship, 100, 96.04f);
    EXPECT_TRUE(completed.empty());

    stage.step(1, 0.1f);  // t = 2.16: past the end, the last keys hold
    expectPosition(ship, 100, 100);
    EXPECT_FLOAT_EQ(ship->getRotation(), 90);
    // An empty name means that nothing plays. The callback has come once, although the frame
    // overshot the end by 0.16.
    EXPECT_EQ(anim->getRunningSequenceName(), "");
    EXPECT_EQ(completed, std::vector<std::string>{"go"});
    stage.step(10, kFrame);
    expectPosition(ship, 100, 100);
}

TEST(NodeGraph, DurationsAndUnknownNames) {
    GraphStage stage;
    Ref<Node> root = stage.show("panel.ccbi");
    AnimationManager* anim = animationManagerOf(root.get());
    EXPECT_FLOAT_EQ(anim->getSequenceDuration("go"), 2.0f);
    EXPECT_FLOAT_EQ(anim->getSequenceDuration("stop"), 0.5f);
    EXPECT_FLOAT_EQ(anim->getSequenceDuration("spin"), 1.0f);
    EXPECT_TRUE(stage.logLines().empty());

    EXPECT_FLOAT_EQ(anim->getSequenceDuration("fly"), 0.0f);
    EXPECT_TRUE(stage.logged("no timeline named 'fly'"));
    stage.clearLog();

    // Unknown: a log line, and what plays goes on playing.
    anim->runAnimationsForSequenceNamed("stop");
    EXPECT_FALSE(anim->runAnimationsForSequenceNamed("fly"));
    EXPECT_EQ(stage.logLines().size(), 1u);
    EXPECT_EQ(anim->getRunningSequenceName(), "stop");

    // Both calls are refused: the speed stays at its default of 1, and each adds a line to the one
    // already there, making 3.
    anim->setAnimationSpeed(-1);
    anim->setAnimationSpeed(std::nanf(""));
    EXPECT_FLOAT_EQ(anim->getAnimationSpeed(), 1.0f);
    EXPECT_EQ(stage.logLines().size(), 3u);
}

TEST(NodeGraph, RunningATimelineReplacesTheOneThatPlays) {
    GraphStage stage;
    Ref<Node> root = stage.show("panel.ccbi");
    AnimationManager* anim = animationManagerOf(root.get());
    Node* ship = root->getChildByTag(7);
    Node* shade = child(root.get(), 0);
    anim->runAnimationsForSequenceNamed("go");
    stage.step(30, kFrame);  // t = 0.5
    expectPosition(ship, 50, 0);
    EXPECT_EQ(shade->getOpacity(), 255);

    anim->runAnimationsForSequenceNamed("stop");
    EXPECT_EQ(anim->getRunningSequenceName(), "stop");
    // What "go" animates and "stop" does not is back as the file has it.
    expectPosition(ship, 160, 240);
    EXPECT_FLOAT_EQ(ship->getRotation(), 30);
    EXPECT_FALSE(ship->getChildByTag(1)->isVisible());
    EXPECT_EQ(shade->getOpacity(), 128);
    // "stop" animates the scale, so its value at t = 0 applies at once: 1, not the file's 2.
    EXPECT_FLOAT_EQ(ship->getScaleX(), 1);

    stage.step(15, kFrame);  // t = 0.25 of "stop"
    // Halfway through 0.5 s, x is halfway from 1 to 3.
    EXPECT_NEAR(ship->getScaleX(), 2.0f, 1e-3f);
    EXPECT_NEAR(ship->getScaleY(), 1.5f, 1e-3f);
    EXPECT_EQ(shade->getColor(), (Color3B{100, 50, 25}));
    expectPosition(ship, 160, 240);  // "go" no longer steps
    // 0.25 s plus 20 frames passes the end at 0.5 s, so the last key holds.
    stage.step(20, kFrame);
    EXPECT_FLOAT_EQ(ship->getScaleX(), 3);
    EXPECT_EQ(anim->getRunningSequenceName(), "");
}

TEST(NodeGraph, PausingTheRootStopsItsTimeline) {
    GraphStage stage;
    Ref<Node> root = stage.show("panel.ccbi");
    AnimationManager* anim = animationManagerOf(root.get());
    Node* ship = root->getChildByTag(7);
    anim->runAnimationsForSequenceNamed("go");
    stage.step(30, kFrame);
    root->pause();
    stage.step(30, kFrame);
    // No time passed for the paused root: x is still 50, and "go" still counts as running.
    expectPosition(ship, 50, 0);
    EXPECT_EQ(anim->getRunningSequenceName(), "go");
    root->resume();
    stage.step(30, kFrame);  // t = 1.0
    // The pause is not caught up: otherwise t would be 1.5 and y already at 25.
    expectPosition(ship, 100, 0);

    // Stopping the root's actions stops the timeline too; it can run again.
    root->stopAllActions();
    EXPECT_EQ(anim->getRunningSequenceName(), "");
    stage.step(30, kFrame);
    // stopAllActions() leaves the ship where it was and does not put back the file's values.
    expectPosition(ship, 100, 0);
    anim->runAnimationsForSequenceNamed("go");
    stage.step(6, kFrame);
    // The new run starts from t = 0: 6 frames are 0.1 s, so x is 10.
    expectPosition(ship, 10, 0);
}

TEST(NodeGraph, ALongFrameLandsWhereShortFramesDoThroughAChainedLoop) {
    GraphStage stage;
    Ref<Node> a = stage.show("panel.ccbi");
    Ref<Node> b = stage.show("panel.ccbi");
    int loopsA = 0;
    animationManagerOf(a.get())->setCompletedCallback([&](const std::string&) { ++loopsA; });
    animationManagerOf(a.get())->runAnimationsForSequenceNamed("spin");
    animationManagerOf(b.get())->runAnimationsForSequenceNamed("spin");
    Node* spinA = a->getChildByTag(8);
    Node* spinB = b->getChildByTag(8);

    // Both graphs share the stage's clock, so one is paused while the other takes its time.
    b->pause();
    stage.step(135, kFrame);  // 2.25 s in short frames for a
    b->resume();
    a->pause();
    // 2.25 s in a 1 s timeline that chains to itself is two full loops and a quarter, so the rest
    // of a frame must carry over into the next loop.
    stage.step(1, 2.25f);  // and in one frame for b
    EXPECT_NEAR(spinA->getRotation(), 90, 1e-2f);
    EXPECT_NEAR(spinB->getRotation(), 90, 1e-2f);
    // One completion per finished loop, reported although the chain goes on.
    EXPECT_EQ(loopsA, 2);
    EXPECT_EQ(animationManagerOf(b.get())->getRunningSequenceName(), "spin");
    EXPECT_NEAR(animationManagerOf(b.get())->getRunningSequenceTime(), 0.25, 1e-6);
}

TEST(NodeGraph, AutoplayTimelineStartsOnLoadAndStepsOnceShown) {
    GraphStage stage;
    Ref<Node> root = loadNodeGraph("panel.ccbi");
    Node* badge = root->getChildByTag(9);
    AnimationManager* anim = animationManagerOf(badge);
    EXPECT_EQ(anim->getAutoPlaySequenceName(), "Default Timeline");
    // Loading starts the timeline, but its clock waits until the root is in the running scene.
    EXPECT_EQ(anim->getRunningSequenceName(), "Default Timeline");
    EXPECT_EQ(animationManagerOf(root.get())->getRunningSequenceName(), "");
    Node* star = badge->getChildByTag(2);
    // The value of the first key is applied at load, before any step.
    EXPECT_FLOAT_EQ(star->getScaleX(), 0);

    stage.step(30, kFrame);  // not in the running scene yet: nothing moves
    EXPECT_FLOAT_EQ(star->getScaleX(), 0);
    stage.scene->addChild(root);
    stage.step(30, kFrame);  // t = 0.5, back-out: q = -0.5 -> 0.25 * (2.70158 * -0.5 + 1.70158) + 1
    // Above 1 because back-out overshoots its goal before settling on it.
    EXPECT_NEAR(star->getScaleX(), 1.0877f, 1e-3f);
    stage.step(30, kFrame);
    EXPECT_FLOAT_EQ(star->getScaleY(), 1);
    EXPECT_EQ(anim->getRunningSequenceName(), "");
}

TEST(NodeGraph, ACallbackMayDropTheGraph) {
    GraphStage stage;
    Ref<Node> root = stage.show("panel.ccbi");
    AnimationManager* anim = animationManagerOf(root.get());
    Handle<Node> watch(root);
    // The callback holds a raw pointer: a Ref captured there would keep the graph alive and the
    // watch could not empty.
    Node* raw = root.get();
    anim->setCompletedCallback([raw](const std::string&) { raw->removeFromParent(); });
    anim->runAnimationsForSequenceNamed("spin");
    // From here the scene is the only owner, so removeFromParent() in the callback drops the last
    // reference while the manager is still in the middle of a step.
    root.reset();
    // Five seconds cover several loops of the 1 s timeline, so the manager has to stop carrying
    // time over once the graph is gone.
    stage.step(1, 5.0f);
    EXPECT_FALSE(watch);
}

// The example in docs/node-graph.md is a file the reader takes (refs from the fixtures).
TEST(NodeGraph, TheDocumentedExampleLoads) {
    GraphStage stage;
    std::ifstream in(BK_SOURCE_DIR "/docs/node-graph.md");
    // The braces make this a string and not a function declaration. A file that cannot be opened
    // gives an empty text, and the next assertion reports it.
    const std::string doc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t start = doc.find("```json\n");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = doc.find("```", start + 8);
    NodeGraphReader reader(stage.director().files());
    reader.setStandIns(true);
    // The opening fence with its newline is 8 characters long, so the JSON starts at start + 8 and
    // has end - start - 8 characters.
    Ref<Node> card = reader.readString(doc.substr(start + 8, end - start - 8), "card.ccbi");
    ASSERT_EQ(reader.lastError(), "");
    EXPECT_EQ(card->getChildrenCount(), 10u);
    EXPECT_NE(card->getChildByTag(50)->getChildByTag(3), nullptr);
    AnimationManager* anim = animationManagerOf(card.get());
    EXPECT_EQ(anim->getRunningSequenceName(), "Default Timeline");
    EXPECT_FLOAT_EQ(anim->getSequenceDuration("rock"), 2);
}

// The sample content made by art/ loads whole, with every picture, font and particle file found.
TEST(NodeGraph, TheSampleContentLoadsCleanly) {
    test::Stage stage;
    FileUtils& files = stage.director().files();
    files.setDefaultRoot(BK_CONTENT_DIR);
    // Names are tried under sample and then publish, in each with the resources-iphonehd folder
    // before the plain one.
    files.setSearchPaths({"sample", "publish"});
    files.setSearchResolutionsOrder({"resources-iphonehd"});
    Ref<Node> boat = loadNodeGraph("sample_boat.ccbi");
    Ref<Node> star = loadNodeGraph("sample_star.ccbi");
    auto spray = ParticleSystem::create("sample_spray.plist");
    EXPECT_TRUE(stage.logLines().empty()) << stage.logLines().front();
    EXPECT_EQ(animationManagerOf(boat.get())->getSequenceNames(),
              (std::vector<std::string>{"Default Timeline", "bob", "sink"}));
    EXPECT_EQ(animationManagerOf(star.get())->getRunningSequenceName(), "Default Timeline");
    ASSERT_NE(boat->getChildByTag(1), nullptr);
    EXPECT_NE(animationManagerOf(boat->getChildByTag(1)->getChildByTag(2)), nullptr);  // the ref
    EXPECT_NE(dynamic_cast<ControlButton*>(boat->getChildByTag(3)), nullptr);
    EXPECT_EQ(spray->getTotalParticles(), 60);
}
