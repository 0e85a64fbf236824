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

// A listener whose node leaves the scene while it holds a touch and comes back later: the next
// touch of that finger is its own only if it claims it.
TEST(Touch, AClaimEndsWithItsTouchEvenWhenItsListenerIsAway) {
    Fixture f;
    auto l = f.single("a", 0, true, false);
    const Ref<Node> node = l->getNode()->shared_from_this();
    f.stage.touch(TouchPhase::Began, 1, {5, 5});
    f.stage.step();
    node->removeFromParent();
    f.stage.touch(TouchPhase::Ended, 1, {5, 5});
    f.stage.step();
    f.scene->addChild(node);
    l->onBegan = [&](Touch*) {
        f.log.push_back("a declined");
        return false;
    };
    f.stage.touch(TouchPhase::Began, 1, {5, 5});
    f.stage.touch(TouchPhase::Moved, 1, {6, 6});
    f.stage.touch(TouchPhase::Ended, 1, {6, 6});
    f.stage.step();
    EXPECT_EQ(f.log, (std::vector<std::string>{"a began 1", "a declined"}));
}

// --- one frame's events in any order, with handlers that change things while they are told ---

namespace {
enum class Reaction { None, ForgetAll, EndItself, DownAgain, RemoveItself };

std::string phaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Cancelled:
            return "cancelled";
    }
    return "?";
}

// In front of everything: claims each touch without swallowing it and, the first time it is
// told of `when`, does `what`. It writes to itself and reads the touch after reacting, so a
// layer or a touch freed by its own handler shows under the sanitizers.
class ReactingLayer : public Layer {
public:
    ReactingLayer(std::vector<std::string>& log, TouchPhase when, Reaction what)
        : log_(log), when_(when), what_(what) {
        setTouchMode(TouchMode::OneByOne);
        setTouchEnabled(true);
    }
    bool onTouchBegan(Touch* t) override { return handle(TouchPhase::Began, t); }
    void onTouchMoved(Touch* t) override { handle(TouchPhase::Moved, t); }
    void onTouchEnded(Touch* t) override { handle(TouchPhase::Ended, t); }
    void onTouchCancelled(Touch* t) override { handle(TouchPhase::Cancelled, t); }

private:
    bool handle(TouchPhase phase, Touch* t) {
        log_.push_back("front " + phaseName(phase) + " " + std::to_string(t->getId()));
        if (phase == when_ && !reacted_) {
            reacted_ = true;
            react(t);
        }
        lastId_ = t->getId();
        ++handled_;
        return true;
    }
    void react(Touch* t) {
        EventDispatcher& events = Director::getInstance().events();
        Scene* scene = Director::getInstance().getRunningScene();
        switch (what_) {
            case Reaction::ForgetAll:
                events.resetTouches();
                break;
            case Reaction::EndItself:
                events.dispatch(TouchPhase::Ended, {{t->getId(), t->getLocation()}}, scene);
                break;
            case Reaction::DownAgain:
                events.dispatch(TouchPhase::Began, {{t->getId(), t->getLocation()}}, scene);
                break;
            case Reaction::RemoveItself:
                removeFromParent();
                break;
            case Reaction::None:
                break;
        }
    }
    std::vector<std::string>& log_;
    TouchPhase when_;
    Reaction what_;
    bool reacted_ = false;
    int lastId_ = 0;
    unsigned handled_ = 0;
};

struct Sequence {
    const char* name;
    std::vector<std::pair<TouchPhase, int>> events;  // all queued for one frame
    TouchPhase when;
    Reaction what;
    std::vector<std::string> heard;
};
}  // namespace

TEST(Touch, AnyOrderOfEventsInOneFrameIsDeliveredSafely) {
    using P = TouchPhase;
    constexpr int kHuge = 2147483647, kLeast = -2147483647 - 1;
    const std::string huge = std::to_string(kHuge), least = std::to_string(kLeast);
    const Sequence sequences[] = {
        {"two ups of one finger",
         {{P::Began, kHuge}, {P::Ended, kHuge}, {P::Ended, kHuge}},
         P::Began,
         Reaction::None,
         {"front began " + huge, "back began " + huge, "all began x1", "front ended " + huge,
          "back ended " + huge, "all ended x1"}},
        {"two cancels of one finger",
         {{P::Began, kLeast}, {P::Cancelled, kLeast}, {P::Cancelled, kLeast}},
         P::Began,
         Reaction::None,
         {"front began " + least, "back began " + least, "all began x1", "front cancelled " + least,
          "back cancelled " + least, "all cancelled x1"}},
        {"two moves of one finger, one after the other",
         {{P::Began, -1}, {P::Moved, -1}, {P::Moved, -1}, {P::Ended, -1}},
         P::Began,
         Reaction::None,
         {"front began -1", "back began -1", "all began x1", "front moved -1", "back moved -1",
          "all moved x1", "front moved -1", "back moved -1", "all moved x1", "front ended -1",
          "back ended -1", "all ended x1"}},
        {"a cancel, then an up of no touch",
         {{P::Began, 4}, {P::Cancelled, 4}, {P::Ended, 4}},
         P::Began,
         Reaction::None,
         {"front began 4", "back began 4", "all began x1", "front cancelled 4", "back cancelled 4",
          "all cancelled x1"}},
        {"a handler forgets every touch as one begins",
         {{P::Began, 1}, {P::Ended, 1}},
         P::Began,
         Reaction::ForgetAll,
         {"front began 1"}},
        {"a handler forgets every touch as one ends",
         {{P::Began, 1}, {P::Ended, 1}},
         P::Ended,
         Reaction::ForgetAll,
         {"front began 1", "back began 1", "all began x1", "front ended 1"}},
        {"a handler ends the touch it is told of as it begins",
         {{P::Began, 1}, {P::Ended, 1}},
         P::Began,
         Reaction::EndItself,
         {"front began 1", "all ended x1"}},
        {"a handler puts the finger down again as it moves",
         {{P::Began, 1}, {P::Moved, 1}, {P::Ended, 1}},
         P::Moved,
         Reaction::DownAgain,
         {"front began 1", "back began 1", "all began x1", "front moved 1", "front cancelled 1",
          "back cancelled 1", "all cancelled x1", "front began 1", "back began 1", "all began x1",
          "front ended 1", "back ended 1", "all ended x1"}},
        {"a layer removes itself as its touch ends",
         {{P::Began, 1}, {P::Ended, 1}},
         P::Ended,
         Reaction::RemoveItself,
         {"front began 1", "back began 1", "all began x1", "front ended 1", "back ended 1",
          "all ended x1"}},
    };
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.name);
        test::Stage stage;
        Ref<Scene> scene = Scene::create();
        stage.director().runWithScene(scene);
        std::vector<std::string> log;
        auto say = [&log](const std::string& who, TouchPhase phase, const std::string& what) {
            log.push_back(who + " " + phaseName(phase) + " " + what);
        };
        // The front layer is owned by the scene alone, so removing it frees it.
        scene->addChild(std::make_shared<ReactingLayer>(log, s.when, s.what), 2);
        auto back = SingleTouchListener::create();
        back->onBegan = [&](Touch* t) {
            say("back", TouchPhase::Began, std::to_string(t->getId()));
            return true;
        };
        back->onMoved = [&](Touch* t) {
            say("back", TouchPhase::Moved, std::to_string(t->getId()));
        };
        back->onEnded = [&](Touch* t) {
            say("back", TouchPhase::Ended, std::to_string(t->getId()));
        };
        back->onCancelled = [&](Touch* t) {
            say("back", TouchPhase::Cancelled, std::to_string(t->getId()));
        };
        auto backNode = Node::create();
        backNode->addTouchListener(back);
        scene->addChild(backNode, 1);
        auto all = MultiTouchListener::create();
        auto batch = [&](TouchPhase phase) {
            return [&say, phase](const Touches& t) {
                for (Touch* touch : t) (void)touch->getId();
                say("all", phase, "x" + std::to_string(t.size()));
            };
        };
        all->onBegan = batch(TouchPhase::Began);
        all->onMoved = batch(TouchPhase::Moved);
        all->onEnded = batch(TouchPhase::Ended);
        all->onCancelled = batch(TouchPhase::Cancelled);
        auto allNode = Node::create();
        allNode->addTouchListener(all);
        scene->addChild(allNode, 0);

        for (const auto& [phase, id] : s.events) stage.touch(phase, id, {10, 10});
        stage.step();
        EXPECT_EQ(log, s.heard);
        EXPECT_EQ(stage.director().events().activeTouchCount(), 0u);
    }
}
