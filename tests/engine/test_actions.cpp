/*
 * Checks what actions do to a node when time arrives in frames of chosen length. The central rule
 * is that time an action does not use is passed on, so sequences, repeats and spawns end up in the
 * same state whether a second comes as one frame or many. Further tests cover easing, speed,
 * cloning, null parts, and callbacks that stop actions or remove the node they run on. Steps go
 * through the Stage, except where an action is driven directly to read the surplus it returns.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bk/Actions.h"
#include "support/Stage.h"

using namespace bk;

namespace {

// Each test gets its own stage with a node already in the running scene, since actions advance
// only there.
struct Fixture {
    test::Stage stage;
    Ref<Scene> scene = Scene::create();
    Ref<Node> node = Node::create();
    Fixture() {
        stage.director().runWithScene(scene);
        scene->addChild(node);
    }
    // Steps one frame per entry, so the list sets both the number of frames and their lengths.
    void frames(const std::vector<float>& dts) {
        for (float dt : dts) stage.step(1, dt);
    }
};

}  // namespace

TEST(Actions, SequenceLandsAtTheSamePlaceWhateverTheFrames) {
    struct Case {
        const char* name;
        std::vector<float> frames;
        int callFrame;  // 1-based frame in which the call-back must fire
    };
    // The call-back is due at 0.5 s. Thirty sixtieths or four eighths reach that; the uneven
    // frames stand at 0.35 after two and cross it in the third. A single one-second frame has to
    // run both moves and the call-back between them.
    const std::vector<Case> cases = {
        {"sixty short", std::vector<float>(60, 1.0f / 60), 30},
        {"one long", {1.0f}, 1},
        {"uneven", {0.3f, 0.05f, 0.65f}, 3},
        {"exact eighths", std::vector<float>(8, 0.125f), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        int calls = 0, firedIn = 0, frame = 0;
        f.node->runAction(Sequence::create(MoveBy::create(0.5f, {100, 0}), CallFunc::create([&] {
                                               ++calls;
                                               firedIn = frame;
                                           }),
                                           MoveBy::create(0.5f, {0, 50})));
        for (float dt : c.frames) {
            // Counted before the step, so that a call-back fired during it records a 1-based frame
            // number.
            ++frame;
            f.stage.step(1, dt);
        }
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(firedIn, c.callFrame);
        EXPECT_NEAR(f.node->getPositionX(), 100, 1e-3);
        EXPECT_NEAR(f.node->getPositionY(), 50, 1e-3);
        EXPECT_EQ(f.node->getNumberOfRunningActions(), 0u);
        // More frames after the end must not fire the call-back again.
        f.stage.step(5);
        EXPECT_EQ(calls, 1);
    }
}

TEST(Actions, SequenceMidwayStateFollowsTheClock) {
    Fixture f;
    f.node->runAction(Sequence::create(MoveBy::create(0.5f, {100, 0}), DelayTime::create(0.25f),
                                       MoveBy::create(0.5f, {0, 100})));
    // Lengths and frames are multiples of a quarter second, which floats hold exactly, so
    // positions can be compared without a tolerance.
    f.frames({0.25f});
    EXPECT_EQ(f.node->getPosition(), Vec2(50, 0));
    f.frames({0.5f});  // 0.75: through the first move and the whole delay
    EXPECT_EQ(f.node->getPosition(), Vec2(100, 0));
    f.frames({0.25f});  // 1.0: half-way through the second move
    EXPECT_EQ(f.node->getPosition(), Vec2(100, 50));
}

// Runs each one-second action on a fresh node and reads a single value at half time and at the
// end. The midpoint has a tolerance, the end has none: values such as 0.1, 0.3 and 0.7 are not
// exact in a float, so an action that only added up differences could miss its target by a
// rounding error.
TEST(Actions, TimedChangesHitTheirMidpointAndEndExactly) {
    struct Case {
        const char* name;
        std::function<void(Node&)> prepare;
        Ref<Action> action;
        std::function<float(const Node&)> read;
        float mid, end;
    };
    auto none = [](Node&) {};
    auto x = [](const Node& n) { return n.getPositionX(); };
    auto y = [](const Node& n) { return n.getPositionY(); };
    // Opacity and colour channels are turned into floats so that one reader type serves all the
    // cases.
    auto opacity = [](const Node& n) { return float(n.getOpacity()); };
    auto red = [](const Node& n) { return float(n.getColor().r); };
    auto blue = [](const Node& n) { return float(n.getColor().b); };
    auto sx = [](const Node& n) { return n.getScaleX(); };
    auto sy = [](const Node& n) { return n.getScaleY(); };
    auto rot = [](const Node& n) { return n.getRotation(); };
    // Half-way values come from start and end: FadeTo goes from 255 to 100, so 177.5 rounds up to
    // 178, and ScaleBy takes 2 to 2 * 3 = 6 by way of 4. RotateTo from 350 to 10 passes 360
    // instead of turning back through 180, then ends on 10, not 370. JumpTo at its top is half of
    // 0.7 plus the height of 10, which is 10.35.
    const std::vector<Case> cases = {
        {"MoveTo", [](Node& n) { n.setPosition(0.1f, 0.1f); }, MoveTo::create(1, {0.3f, 0.7f}), x,
         0.2f, 0.3f},
        {"MoveTo y", [](Node& n) { n.setPosition(0.1f, 0.1f); }, MoveTo::create(1, {0.3f, 0.7f}), y,
         0.4f, 0.7f},
        {"FadeOut", none, FadeOut::create(1), opacity, 128, 0},  // 127.5 rounds up
        {"FadeIn", [](Node& n) { n.setOpacity(0); }, FadeIn::create(1), opacity, 128, 255},
        {"FadeTo", none, FadeTo::create(1, 100), opacity, 178, 100},
        {"TintTo red", none, TintTo::create(1, 0, 128, 255), red, 128, 0},
        {"TintTo blue",
         [](Node& n) {
             // Blue has to start at 0 here to have a way to go; its midpoint of 127.5 then rounds
             // to 128.
             n.setColor({0, 0, 0});
         },
         TintTo::create(1, 0, 128, 255), blue, 128, 255},
        {"ScaleTo", none, ScaleTo::create(1, 3), sx, 2, 3},
        {"ScaleTo xy", none, ScaleTo::create(1, 2, 0.1f), sy, 0.55f, 0.1f},
        {"ScaleBy", [](Node& n) { n.setScale(2); }, ScaleBy::create(1, 3), sx, 4, 6},
        {"RotateBy", [](Node& n) { n.setRotation(10); }, RotateBy::create(1, 90), rot, 55, 100},
        {"RotateTo short way", [](Node& n) { n.setRotation(350); }, RotateTo::create(1, 10), rot,
         360, 10},
        {"RotateTo back", none, RotateTo::create(1, -90), rot, -45, -90},
        {"JumpTo", none, JumpTo::create(1, {0.3f, 0.7f}, 10, 1), y, 10.35f, 0.7f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.prepare(*f.node);
        f.node->runAction(c.action);
        f.frames({0.5f});
        EXPECT_NEAR(c.read(*f.node), c.mid, 1e-4);
        f.frames({0.5f});
        EXPECT_EQ(c.read(*f.node), c.end);
        EXPECT_EQ(f.node->getNumberOfRunningActions(), 0u);
    }
}

TEST(Actions, InstantActionsRunOnTheFirstStep) {
    Fixture f;
    f.node->runAction(Sequence::create(Hide::create(), Place::create({7, 8})));
    // Neither action takes time, so a single frame completes the whole sequence.
    f.stage.step();
    EXPECT_FALSE(f.node->isVisible());
    EXPECT_EQ(f.node->getPosition(), Vec2(7, 8));
    f.node->runAction(ToggleVisibility::create());
    f.stage.step();
    EXPECT_TRUE(f.node->isVisible());
    f.node->runAction(Sequence::create(Hide::create(), Show::create()));
    f.stage.step(1, 0);  // a frame with no time still runs them
    EXPECT_TRUE(f.node->isVisible());
}

TEST(Actions, EasesKeepTheirEndsAndShapeTheMiddle) {
    struct Case {
        const char* name;
        std::function<Ref<ActionInterval>(Ref<ActionInterval>)> wrap;
        // Share of the time that has passed, and the share of the distance expected at that point.
        float t, eased;
    };
    // A rate is used as a power: EaseIn 2 at 0.5 gives 0.25, EaseIn 3 gives 0.125, and EaseOut 2
    // takes the square root of 0.25, which is 0.5. EaseInOut bends each half separately, so 0.25
    // gives 0.5 * 0.5 * 0.5 = 0.125 and 0.75 mirrors it at 0.875. The back eases leave the range
    // of 0 to 1 on purpose, so results must not be clamped.
    const std::vector<Case> cases = {
        {"EaseIn 2", [](auto a) { return EaseIn::create(a, 2); }, 0.5f, 0.25f},
        {"EaseIn 3", [](auto a) { return EaseIn::create(a, 3); }, 0.5f, 0.125f},
        {"EaseOut 2", [](auto a) { return EaseOut::create(a, 2); }, 0.25f, 0.5f},
        {"EaseInOut 2 first half", [](auto a) { return EaseInOut::create(a, 2); }, 0.25f, 0.125f},
        {"EaseInOut 2 middle", [](auto a) { return EaseInOut::create(a, 2); }, 0.5f, 0.5f},
        {"EaseInOut 2 second half", [](auto a) { return EaseInOut::create(a, 2); }, 0.75f, 0.875f},
        {"EaseBackIn pulls back", [](auto a) { return EaseBackIn::create(a); }, 0.5f, -0.0876975f},
        {"EaseBackOut overshoots", [](auto a) { return EaseBackOut::create(a); }, 0.5f, 1.0876975f},
        {"EaseSineIn", [](auto a) { return EaseSineIn::create(a); }, 0.5f, 0.2928932f},
        {"EaseSineOut", [](auto a) { return EaseSineOut::create(a); }, 0.5f, 0.7071068f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.node->runAction(c.wrap(MoveBy::create(2, {100, 0})));
        // A frame without time applies the ease at 0, which must leave the node at its start.
        f.stage.step(1, 0);
        EXPECT_EQ(f.node->getPositionX(), 0);
        // The move lasts 2 s, so the share is doubled to get seconds; the later frame supplies the
        // rest, for example 0.5 and then 1.5.
        f.frames({2 * c.t});
        EXPECT_NEAR(f.node->getPositionX(), 100 * c.eased, 1e-3);
        f.frames({2 * (1 - c.t)});
        EXPECT_EQ(f.node->getPositionX(), 100);
        EXPECT_EQ(f.node->getNumberOfRunningActions(), 0u);
    }
}

TEST(Actions, EasedSequenceMovesForwardAndFinishesEveryStep) {
    Fixture f;
    int calls = 0;
    f.node->runAction(EaseIn::create(
        Sequence::create(MoveBy::create(0.5f, {50, 0}), CallFunc::create([&] { ++calls; }),
                         MoveBy::create(0.5f, {0, 50})),
        2));
    f.frames({0.5f});  // eased to 0.25 of the way
    EXPECT_EQ(f.node->getPosition(), Vec2(25, 0));
    EXPECT_EQ(calls, 0);
    // The eased clock jumps from 0.25 to 1 here, so this one frame must finish the first move,
    // fire the call-back and run the whole second move.
    f.frames({0.5f});
    EXPECT_EQ(f.node->getPosition(), Vec2(50, 50));
    EXPECT_EQ(calls, 1);
}

TEST(Actions, SpeedScalesTimeAndReportsSurplusInOuterTime) {
    Fixture f;
    auto speed = Speed::create(MoveBy::create(1.8f, {180, 0}), 1.8f);
    EXPECT_FLOAT_EQ(speed->getSpeed(), 1.8f);
    f.node->runAction(speed);
    // Half a second at speed 1.8 is 0.9 s inside, half of the 1.8 s move. The next 0.6 s adds 1.08
    // and runs past the end.
    f.frames({0.5f});
    EXPECT_NEAR(f.node->getPositionX(), 90, 1e-3);
    f.frames({0.6f});
    EXPECT_EQ(f.node->getPositionX(), 180);
    EXPECT_EQ(f.node->getNumberOfRunningActions(), 0u);

    // The surplus comes back divided by the speed.
    auto direct = Speed::create(MoveBy::create(1, {10, 0}), 2);
    // Driven by hand without the manager, because the time returned by step is what is being
    // tested.
    auto other = Node::create();
    direct->startWithTarget(other.get());
    // 0.25 s outside is 0.5 s inside, all of it used by the move, so nothing is returned.
    EXPECT_EQ(direct->step(0.25f), 0);
    EXPECT_EQ(direct->step(0.5f), 0.25f);  // 0.5 left over inside
    EXPECT_TRUE(direct->isDone());
}

TEST(Actions, SpeedZeroFreezesUntilResumed) {
    Fixture f;
    auto speed = Speed::create(MoveBy::create(1, {100, 0}), 1);
    f.node->runAction(speed);
    f.frames({0.25f});
    speed->setSpeed(0);
    // A frozen action stays registered and unfinished however many frames pass.
    f.stage.step(120);
    EXPECT_EQ(f.node->getPositionX(), 25);
    EXPECT_EQ(f.node->getNumberOfRunningActions(), 1u);
    speed->setSpeed(-3);  // counts as frozen too
    EXPECT_EQ(speed->getSpeed(), 0);
    EXPECT_TRUE(f.stage.logged("Speed"));
    speed->setSpeed(3);
    // Goes on from a quarter of the way: 0.25 s at speed 3 is the missing 0.75 s.
    f.frames({0.25f});
    EXPECT_EQ(f.node->getPositionX(), 100);
    EXPECT_EQ(f.node->getNumberOfRunningActions(), 0u);
}

TEST(Actions, RepeatForeverCarriesSurplusIntoTheNextLap) {
    // The same 2.5 s as one frame and as ten. Two full laps and half a third give 10 + 10 + 5 =
    // 25, which also shows that each lap moves on from where the last one ended.
    for (const auto& frames : {std::vector<float>{2.5f}, std::vector<float>(10, 0.25f)}) {
        Fixture f;
        int laps = 0;
        f.node->runAction(RepeatForever::create(
            Sequence::create(MoveBy::create(1, {10, 0}), CallFunc::create([&] { ++laps; }))));
        f.frames(frames);
        EXPECT_EQ(f.node->getPositionX(), 25);
        EXPECT_EQ(laps, 2);
        EXPECT_EQ(f.node->getNumberOfRunningActions(), 1u);
    }
}

TEST(Actions, RepeatForeverOfAZeroLengthLapRunsOncePerStep) {
    Fixture f;
    int calls = 0;
    f.node->runAction(RepeatForever::create(CallFunc::create([&] { ++calls; })));
    f.stage.step(3);
    EXPECT_EQ(calls, 3);
    // A lap without length uses up no time, so looping until the surplus is gone would never end.
    // Even a ten-second frame therefore adds just one call.
    f.stage.step(1, 10.0f);
    EXPECT_EQ(calls, 4);
}

TEST(Actions, RepeatRunsItsLapsThenPassesTheSurplusOn) {
    Fixture f;
    int laps = 0;
    f.node->runAction(Sequence::create(
        Repeat::create(
            Sequence::create(MoveBy::create(0.5f, {10, 0}), CallFunc::create([&] { ++laps; })), 3),
        MoveBy::create(1, {0, 100})));
    // The laps use 1.5 of the 2 seconds; the remaining 0.5 takes the last move half-way, to 50.
    f.frames({2.0f});  // three laps of 0.5, then half the last move
    EXPECT_EQ(laps, 3);
    EXPECT_EQ(f.node->getPosition(), Vec2(30, 50));
    EXPECT_EQ(Repeat::create(DelayTime::create(0.5f), 3)->getDuration(), 1.5f);
}

TEST(Actions, SpawnLastsAsLongAsItsLongestChild) {
    Fixture f;
    auto spawn = Spawn::create({MoveBy::create(1, {100, 0}), FadeTo::create(0.5f, 0)});
    EXPECT_EQ(spawn->getDuration(), 1.0f);
    f.node->runAction(Sequence::create(spawn, MoveBy::create(1, {0, 100})));
    // The fade lasts half as long as the move, so it is already half done: 127.5, rounded up to
    // 128.
    f.frames({0.25f});
    EXPECT_EQ(f.node->getPositionX(), 25);
    EXPECT_EQ(f.node->getOpacity(), 128);
    f.frames({0.5f});  // the fade is over, the move is not
    EXPECT_EQ(f.node->getOpacity(), 0);
    EXPECT_EQ(f.node->getPositionX(), 75);
    f.frames({0.75f});  // 1.5: surplus beyond the longest child goes on
    EXPECT_EQ(f.node->getPosition(), Vec2(100, 50));
}

// Two hops share one second, so each takes four frames of 0.125. A hop is a parabola over its own
// time: a quarter of the way in it has 4 * 20 * 0.25 * 0.75 = 15 above the baseline of 20,
// half-way the full 20, and at the end 0.
TEST(Actions, JumpByComesBackToTheBaselineAfterEachHop) {
    Fixture f;
    f.node->setPosition(10, 20);
    f.node->runAction(JumpBy::create(1, {40, 0}, 20, 2));
    std::vector<float> ys;
    for (int i = 0; i < 8; ++i) {
        f.frames({0.125f});
        ys.push_back(f.node->getPositionY());
        EXPECT_EQ(f.node->getPositionX(), 10 + 40 * 0.125f * float(i + 1));
    }
    EXPECT_EQ(ys, (std::vector<float>{35, 40, 35, 20, 35, 40, 35, 20}));
}

TEST(Actions, MovesAndJumpsStack) {
    Fixture f;
    f.node->runAction(MoveBy::create(1, {100, 0}));
    f.node->runAction(MoveBy::create(1, {0, 50}));
    f.node->runAction(JumpBy::create(1, {0, 0}, 30, 1));
    f.frames({0.5f});
    // Half of the 50 plus the top of the 30-high jump gives a y of 55.
    EXPECT_EQ(f.node->getPosition(), Vec2(50, 55));
    f.node->setPosition(f.node->getPosition() + Vec2{0, 1000});  // someone else moves it too
    // The actions add their own changes to the current position instead of restoring a remembered
    // one, so the outside shift of 1000 survives. The jump is back at 0 by now and leaves 50 +
    // 1000.
    f.frames({0.5f});
    EXPECT_EQ(f.node->getPosition(), Vec2(100, 1050));
}

TEST(Actions, RemoveSelfInASequenceStopsTheRestAndFreesTheNode) {
    Fixture f;
    // Watches the node without owning it, and turns false once the node is freed.
    Handle<Node> handle(f.node);
    bool fired = false;
    f.node->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(),
                                       CallFunc::create([&] { fired = true; })));
    f.node.reset();  // only the scene owns it now
    f.stage.step(10);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(fired);  // the cleanup stopped the sequence
    EXPECT_EQ(f.scene->getChildrenCount(), 0u);
    EXPECT_EQ(f.stage.director().actions().targetCount(), 0u);
}

TEST(Actions, RemoveSelfWithoutCleanupLetsTheSequenceFinish) {
    Fixture f;
    Handle<Node> handle(f.node);
    bool aliveInCallback = false;
    f.node->runAction(Sequence::create(RemoveSelf::create(false),
                                       CallFunc::create([&] { aliveInCallback = bool(handle); })));
    f.node.reset();
    // Leaving the scene without cleanup keeps the sequence running, so its call-back still fires
    // in this same step, after the scene has let go of the node.
    f.stage.step();
    EXPECT_TRUE(aliveInCallback);  // kept alive until its actions finished the step
    EXPECT_FALSE(handle);
    EXPECT_EQ(f.stage.director().actions().targetCount(), 0u);
}

TEST(Actions, AnActionCanStopItselfFromItsOwnCallback) {
    Fixture f;
    // Declared ahead of the call because the callback captures it by reference; it is filled in
    // before the first step can fire the callback.
    Action* running = nullptr;
    running = f.node->runAction(Sequence::create(
        MoveBy::create(0.5f, {50, 0}), CallFunc::create([&] { f.node->stopAction(running); }),
        MoveBy::create(0.5f, {50, 0})));
    // The frame has 0.5 s left when the callback stops the sequence. That time must not reach the
    // second move, so x stays at 50.
    f.frames({1.0f});
    EXPECT_EQ(f.node->getPositionX(), 50);
    EXPECT_EQ(f.node->getNumberOfRunningActions(), 0u);

    // Inside a repeating lap, through stopAllActions.
    int laps = 0;
    f.node->runAction(
        RepeatForever::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] {
                                                   if (++laps == 2) f.node->stopAllActions();
                                               }))));
    // One second has room for many laps of 0.1, but stopping in the second one must also end the
    // carrying over of surplus within this frame.
    f.frames({1.0f});
    EXPECT_EQ(laps, 2);
    EXPECT_EQ(f.node->getNumberOfRunningActions(), 0u);
}

TEST(Actions, AnActionStartedFromACallbackTakesItsFirstStepNextFrame) {
    Fixture f;
    f.node->runAction(CallFunc::create([&] { f.node->runAction(MoveBy::create(1, {60, 0})); }));
    f.frames({0.5f});
    // The new move gets none of the frame in which it was started; the one action counted is that
    // move, as the callback itself is finished.
    EXPECT_EQ(f.node->getPositionX(), 0);
    EXPECT_EQ(f.node->getNumberOfRunningActions(), 1u);
    f.frames({0.5f});
    EXPECT_EQ(f.node->getPositionX(), 30);
}

TEST(Actions, CloneIsAFreshCopyForAnotherNode) {
    Fixture f;
    auto original = Sequence::create(MoveBy::create(1, {10, 0}), FadeOut::create(1));
    f.node->runAction(original);
    // The original is past its move and half-way through its fade when it is copied.
    f.frames({1.5f});
    auto other = Node::create();
    f.scene->addChild(other);
    Ref<Sequence> copy = cloneOf(original);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getDuration(), 2.0f);
    other->runAction(copy);
    // The copy starts from zero on its own node and reaches 5, while the original uses the same
    // half second to finish its fade. Neither takes over the other's progress.
    f.frames({0.5f});
    EXPECT_EQ(other->getPositionX(), 5);
    EXPECT_EQ(f.node->getPositionX(), 10);
    EXPECT_EQ(f.node->getOpacity(), 0);
}

TEST(Actions, NullPartsAreLoggedAndSkipped) {
    Fixture f;
    // A wrapper with nothing to wrap yields null, whereas a sequence drops the null part and keeps
    // the rest.
    EXPECT_EQ(EaseIn::create(nullptr, 2), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(Speed::create(nullptr, 1), nullptr);
    auto seq = Sequence::create({MoveBy::create(1, {10, 0}), nullptr});
    EXPECT_EQ(seq->size(), 1u);
    EXPECT_TRUE(f.stage.logged("Sequence: null action"));
    f.node->runAction(seq);
    f.frames({1.0f});
    EXPECT_EQ(f.node->getPositionX(), 10);
}
