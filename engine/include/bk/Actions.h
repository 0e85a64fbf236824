#pragma once
// The action library: timed changes of a node (move, scale, fade, tint, jump, rotate, delay),
// instant ones (call a function, remove the node, show, hide, place), composites (sequence,
// spawn, repeat) and wrappers (easing, speed). Each is made by a static create() and run with
// Node::runAction; clone() gives a fresh, unstarted copy for another node.
//
//   ship->runAction(bk::Sequence::create(
//       bk::EaseOut::create(bk::MoveBy::create(0.3f, {0, 40}), 2.0f),
//       bk::CallFunc::create([] { bk::log("landed"); }),
//       bk::RemoveSelf::create()));
//
// Composites step their children with the frame time and hand a finished child's surplus to
// the next one, so a long frame ends where many short ones would.
#include <functional>
#include <initializer_list>
#include <vector>

#include "bk/Action.h"
#include "bk/Geometry.h"

namespace bk {

// A typed copy: cloneOf(move) is a Ref<MoveBy> where move->clone() is a Ref<Action>.
template <class T>
Ref<T> cloneOf(const Ref<T>& action) {
    return action ? std::static_pointer_cast<T>(action->clone()) : nullptr;
}

// --- timed changes ----------------------------------------------------------------------------

// Moves by `delta`. Stackable: each step adds its own change to wherever the node is now, so
// moves and jumps running together add up.
class MoveBy : public ActionInterval {
public:
    static Ref<MoveBy> create(float duration, Vec2 delta);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy(float duration, Vec2 delta) : ActionInterval(duration), delta_(delta) {}
    void setEnd(Vec2 end);  // for MoveTo: the delta from the start, landing exactly on `end`

    Vec2 delta_;

private:
    Vec2 start_, previous_, drift_;  // drift_: what others moved the node meanwhile
    Vec2 end_;
    bool hasEnd_ = false;
};

// Moves to `position`: a MoveBy of (position - start), ending exactly on `position` unless
// something else moved the node meanwhile.
class MoveTo : public MoveBy {
public:
    static Ref<MoveTo> create(float duration, Vec2 position);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;

protected:
    MoveTo(float duration, Vec2 position) : MoveBy(duration, {}), to_(position) {}

private:
    Vec2 to_;
};

// Hops `jumps` times over `height` while moving by `delta`; back on the straight line from
// start to end after each hop. Stackable like MoveBy.
class JumpBy : public ActionInterval {
public:
    static Ref<JumpBy> create(float duration, Vec2 delta, float height, int jumps);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    JumpBy(float duration, Vec2 delta, float height, int jumps)
        : ActionInterval(duration), delta_(delta), height_(height), jumps_(jumps < 0 ? 0 : jumps) {}
    void setEnd(Vec2 end);

    Vec2 delta_;
    float height_;
    int jumps_;

private:
    Vec2 start_, previous_, drift_;
    Vec2 end_;
    bool hasEnd_ = false;
};

class JumpTo : public JumpBy {
public:
    static Ref<JumpTo> create(float duration, Vec2 position, float height, int jumps);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;

protected:
    JumpTo(float duration, Vec2 position, float height, int jumps)
        : JumpBy(duration, {}, height, jumps), to_(position) {}

private:
    Vec2 to_;
};

class ScaleTo : public ActionInterval {
public:
    static Ref<ScaleTo> create(float duration, float scale) {
        return create(duration, scale, scale);
    }
    static Ref<ScaleTo> create(float duration, float sx, float sy);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo(float duration, float sx, float sy) : ActionInterval(duration), endX_(sx), endY_(sy) {}

    float startX_ = 1, startY_ = 1, endX_, endY_;
};

// Multiplies the scale the node has when it starts.
class ScaleBy : public ScaleTo {
public:
    static Ref<ScaleBy> create(float duration, float factor) {
        return create(duration, factor, factor);
    }
    static Ref<ScaleBy> create(float duration, float fx, float fy);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;

protected:
    ScaleBy(float duration, float fx, float fy) : ScaleTo(duration, 1, 1), fx_(fx), fy_(fy) {}

private:
    float fx_, fy_;
};

// From the node's opacity at the start to `opacity` (rounded to a byte each step).
class FadeTo : public ActionInterval {
public:
    static Ref<FadeTo> create(float duration, uint8_t opacity);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), to_(opacity) {}

private:
    uint8_t from_ = 255, to_;
};

// FadeTo 255 / FadeTo 0, from whatever opacity the node has.
class FadeIn : public FadeTo {
public:
    static Ref<FadeIn> create(float duration);
    Ref<Action> clone() const override;

protected:
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
};

class FadeOut : public FadeTo {
public:
    static Ref<FadeOut> create(float duration);
    Ref<Action> clone() const override;

protected:
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
};

class TintTo : public ActionInterval {
public:
    static Ref<TintTo> create(float duration, uint8_t r, uint8_t g, uint8_t b);
    static Ref<TintTo> create(float duration, Color3B color) {
        return create(duration, color.r, color.g, color.b);
    }
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    TintTo(float duration, Color3B color) : ActionInterval(duration), to_(color) {}

private:
    Color3B from_, to_;
};

// Clockwise degrees added to the rotation the node has when it starts.
class RotateBy : public ActionInterval {
public:
    static Ref<RotateBy> create(float duration, float degrees);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateBy(float duration, float degrees) : ActionInterval(duration), delta_(degrees) {}

private:
    float start_ = 0, delta_;
};

// Turns the short way round (at most 180 degrees) and ends exactly on `degrees`.
class RotateTo : public ActionInterval {
public:
    static Ref<RotateTo> create(float duration, float degrees);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateTo(float duration, float degrees) : ActionInterval(duration), to_(degrees) {}

private:
    float start_ = 0, delta_ = 0, to_;
};

class DelayTime : public ActionInterval {
public:
    static Ref<DelayTime> create(float duration);
    Ref<Action> clone() const override;
    void update(float) override {}

protected:
    explicit DelayTime(float duration) : ActionInterval(duration) {}
};

// --- composites ---------------------------------------------------------------------------------

// Base of the actions that run others. They are stepped with the frame time and pass surplus
// on exactly. update(t), used only when one is eased, moves forward only (to t * duration)
// and finishes everything at t >= 1.
class CompositeAction : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    float step(float dt) override;
    bool isDone() const override { return finished_; }
    void update(float t) override;

protected:
    explicit CompositeAction(float duration) : ActionInterval(duration) {}
    // Runs the children for dt; sets finished_ and returns the surplus once all are done.
    virtual float advance(float dt) = 0;

    bool finished_ = false;

private:
    float progress_ = 0;  // seconds reached through update(t)
};

// Runs its actions one after the other; a finished one hands its surplus to the next.
class Sequence : public CompositeAction {
public:
    static Ref<Sequence> create(std::initializer_list<Ref<FiniteTimeAction>> actions) {
        return create(std::vector<Ref<FiniteTimeAction>>(actions));
    }
    static Ref<Sequence> create(std::vector<Ref<FiniteTimeAction>> actions);
    template <class... Ts>
    static Ref<Sequence> create(const Ref<Ts>&... actions) {
        return create(std::vector<Ref<FiniteTimeAction>>{actions...});
    }
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    std::size_t size() const { return actions_.size(); }

protected:
    Sequence(std::vector<Ref<FiniteTimeAction>> actions, float duration);
    float advance(float dt) override;

private:
    std::vector<Ref<FiniteTimeAction>> actions_;
    std::size_t current_ = 0;
};

// Runs its actions together. Lasts as long as the longest; each child gets the time it needs
// and the surplus is the time beyond the longest.
class Spawn : public CompositeAction {
public:
    static Ref<Spawn> create(std::initializer_list<Ref<FiniteTimeAction>> actions) {
        return create(std::vector<Ref<FiniteTimeAction>>(actions));
    }
    static Ref<Spawn> create(std::vector<Ref<FiniteTimeAction>> actions);
    template <class... Ts>
    static Ref<Spawn> create(const Ref<Ts>&... actions) {
        return create(std::vector<Ref<FiniteTimeAction>>{actions...});
    }
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;

protected:
    Spawn(std::vector<Ref<FiniteTimeAction>> actions, float duration);
    float advance(float dt) override;

private:
    std::vector<Ref<FiniteTimeAction>> actions_;
};

// Runs `action` `times` times; each lap starts afresh with the previous lap's surplus.
class Repeat : public CompositeAction {
public:
    static Ref<Repeat> create(const Ref<FiniteTimeAction>& action, unsigned times);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;

protected:
    Repeat(const Ref<FiniteTimeAction>& action, unsigned times);
    float advance(float dt) override;

private:
    Ref<FiniteTimeAction> inner_;
    unsigned times_;
    unsigned lap_ = 0;
};

// Runs `action` again and again, carrying each lap's surplus into the next. A lap that takes
// no time runs at most once per step.
class RepeatForever : public Action {
public:
    static Ref<RepeatForever> create(const Ref<FiniteTimeAction>& action);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    float step(float dt) override;
    bool isDone() const override { return false; }
    void stop() override;
    FiniteTimeAction* getInnerAction() const { return inner_.get(); }

protected:
    explicit RepeatForever(const Ref<FiniteTimeAction>& action) : inner_(action) {}

private:
    Ref<FiniteTimeAction> inner_;
};

// --- wrappers ------------------------------------------------------------------------------------

// Steps the inner action by dt * speed; its surplus comes back in outer time (surplus / speed).
// Speed 0 freezes it: it never finishes.
class Speed : public Action {
public:
    static Ref<Speed> create(const Ref<Action>& action, float speed);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    float step(float dt) override;
    bool isDone() const override { return inner_->isDone(); }
    void stop() override;
    void setSpeed(float speed);  // negative counts as 0
    float getSpeed() const { return speed_; }
    Action* getInnerAction() const { return inner_.get(); }

protected:
    Speed(const Ref<Action>& action, float speed) : inner_(action) { setSpeed(speed); }

private:
    Ref<Action> inner_;
    float speed_ = 1;
};

// Runs the inner action's update() with an eased time. Ends are exact: 0 gives 0 and 1
// gives 1. Back eases leave [0, 1] in between.
class EaseAction : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return inner_.get(); }
    virtual float ease(float t) const = 0;

protected:
    explicit EaseAction(const Ref<ActionInterval>& action)
        : ActionInterval(action->getDuration()), inner_(action) {}

    Ref<ActionInterval> inner_;
};

// t^rate: slow start.
class EaseIn : public EaseAction {
public:
    static Ref<EaseIn> create(const Ref<ActionInterval>& action, float rate);
    Ref<Action> clone() const override;
    float ease(float t) const override;

protected:
    EaseIn(const Ref<ActionInterval>& action, float rate) : EaseAction(action), rate_(rate) {}

private:
    float rate_;
};

// t^(1/rate): slow end.
class EaseOut : public EaseAction {
public:
    static Ref<EaseOut> create(const Ref<ActionInterval>& action, float rate);
    Ref<Action> clone() const override;
    float ease(float t) const override;

protected:
    EaseOut(const Ref<ActionInterval>& action, float rate) : EaseAction(action), rate_(rate) {}

private:
    float rate_;
};

// EaseIn over the first half, EaseOut-like mirror over the second.
class EaseInOut : public EaseAction {
public:
    static Ref<EaseInOut> create(const Ref<ActionInterval>& action, float rate);
    Ref<Action> clone() const override;
    float ease(float t) const override;

protected:
    EaseInOut(const Ref<ActionInterval>& action, float rate) : EaseAction(action), rate_(rate) {}

private:
    float rate_;
};

// Pulls back first (below 0), then goes.
class EaseBackIn : public EaseAction {
public:
    static Ref<EaseBackIn> create(const Ref<ActionInterval>& action);
    Ref<Action> clone() const override;
    float ease(float t) const override;

protected:
    explicit EaseBackIn(const Ref<ActionInterval>& action) : EaseAction(action) {}
};

// Overshoots (above 1), then settles.
class EaseBackOut : public EaseAction {
public:
    static Ref<EaseBackOut> create(const Ref<ActionInterval>& action);
    Ref<Action> clone() const override;
    float ease(float t) const override;

protected:
    explicit EaseBackOut(const Ref<ActionInterval>& action) : EaseAction(action) {}
};

class EaseSineIn : public EaseAction {
public:
    static Ref<EaseSineIn> create(const Ref<ActionInterval>& action);
    Ref<Action> clone() const override;
    float ease(float t) const override;

protected:
    explicit EaseSineIn(const Ref<ActionInterval>& action) : EaseAction(action) {}
};

class EaseSineOut : public EaseAction {
public:
    static Ref<EaseSineOut> create(const Ref<ActionInterval>& action);
    Ref<Action> clone() const override;
    float ease(float t) const override;

protected:
    explicit EaseSineOut(const Ref<ActionInterval>& action) : EaseAction(action) {}
};

// --- instant actions
// ------------------------------------------------------------------------------

class CallFunc : public ActionInstant {
public:
    static Ref<CallFunc> create(std::function<void()> fn);
    Ref<Action> clone() const override;
    void execute() override;

protected:
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}

private:
    std::function<void()> fn_;
};

// Takes the node out of its parent; with cleanup (the default) that also stops its actions,
// so nothing after it in a sequence runs.
class RemoveSelf : public ActionInstant {
public:
    static Ref<RemoveSelf> create(bool cleanup = true);
    Ref<Action> clone() const override;
    void execute() override;

protected:
    explicit RemoveSelf(bool cleanup) : cleanup_(cleanup) {}

private:
    bool cleanup_;
};

class Show : public ActionInstant {
public:
    static Ref<Show> create();
    Ref<Action> clone() const override;
    void execute() override;
};

class Hide : public ActionInstant {
public:
    static Ref<Hide> create();
    Ref<Action> clone() const override;
    void execute() override;
};

class ToggleVisibility : public ActionInstant {
public:
    static Ref<ToggleVisibility> create();
    Ref<Action> clone() const override;
    void execute() override;
};

class Place : public ActionInstant {
public:
    static Ref<Place> create(Vec2 position);
    Ref<Action> clone() const override;
    void execute() override;

protected:
    explicit Place(Vec2 position) : position_(position) {}

private:
    Vec2 position_;
};

}  // namespace bk
