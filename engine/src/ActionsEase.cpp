// Easing wrappers and instant actions.
#include <algorithm>
#include <cmath>

#include "bk/Actions.h"
#include "bk/Log.h"
#include "bk/Maths.h"
#include "bk/Node.h"

namespace bk {

namespace {

// Sets how far the back eases leave the range 0 to 1: with this value EaseBackIn dips to about
// -0.1 and EaseBackOut peaks at about 1.1.
constexpr float kBackOvershoot = 1.70158f;

Ref<ActionInterval> cloneInner(const Ref<ActionInterval>& inner) {
    return std::static_pointer_cast<ActionInterval>(inner->clone());
}

// pow of a negative base is NaN; nested back eases can hand us one.
float powClamped(float t, float exponent) {
    return maths::pow(std::max(t, 0.0f), exponent);
}

}  // namespace

// --- EaseAction
// ------------------------------------------------------------------------------------

void EaseAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The inner action is started but not stepped here. This wrapper keeps the time and drives the
    // inner one through update().
    inner_->startWithTarget(target);
}

void EaseAction::stop() {
    if (inner_->getTarget()) inner_->stop();
    ActionInterval::stop();
}

void EaseAction::update(float t) {
    if (!target_) return;
    // The exact ends skip the curve, so neither rounding nor an odd rate can shift them: EaseOut
    // with rate 0 gives 1 for any other t, yet 0 still maps to 0. A CompositeAction inside also
    // needs to be given 1 before it finishes.
    inner_->update(t == 0.0f ? 0.0f : (t == 1.0f ? 1.0f : ease(t)));
}

// create() and clone() are the same for every ease but for the rate.
#define BK_EASE_FACTORIES(Name)                                 \
    Ref<Action> Name::clone() const {                           \
        return create(cloneInner(inner_));                      \
    }                                                           \
    Ref<Name> Name::create(const Ref<ActionInterval>& action) { \
        if (!action) {                                          \
            log(#Name ": null action");                         \
            return nullptr;                                     \
        }                                                       \
        return Ref<Name>(new Name(action));                     \
    }

#define BK_EASE_RATE_FACTORIES(Name)                                        \
    Ref<Action> Name::clone() const {                                       \
        return create(cloneInner(inner_), rate_);                           \
    }                                                                       \
    Ref<Name> Name::create(const Ref<ActionInterval>& action, float rate) { \
        if (!action) {                                                      \
            log(#Name ": null action");                                     \
            return nullptr;                                                 \
        }                                                                   \
        return Ref<Name>(new Name(action, rate));                           \
    }

// A new ease belongs with the macro that matches its constructor, with or without a rate, and must
// stand above the #undef lines.
BK_EASE_RATE_FACTORIES(EaseIn)
BK_EASE_RATE_FACTORIES(EaseOut)
BK_EASE_RATE_FACTORIES(EaseInOut)
BK_EASE_FACTORIES(EaseBackIn)
BK_EASE_FACTORIES(EaseBackOut)
BK_EASE_FACTORIES(EaseSineIn)
BK_EASE_FACTORIES(EaseSineOut)

#undef BK_EASE_FACTORIES
#undef BK_EASE_RATE_FACTORIES

float EaseIn::ease(float t) const {
    return powClamped(t, rate_);
}
float EaseOut::ease(float t) const {
    // The reciprocal makes this the inverse of EaseIn: rate 2 turns 0.25 into 0.5. Rate 0 would
    // divide by zero, so it goes straight to the end value.
    return rate_ == 0 ? 1.0f : powClamped(t, 1.0f / rate_);
}

// Joins two half-size curves at 0.5: with rate 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
float EaseInOut::ease(float t) const {
    t *= 2;
    if (t < 1) return 0.5f * powClamped(t, rate_);
    return 1.0f - 0.5f * powClamped(2.0f - t, rate_);
}

float EaseBackIn::ease(float t) const {
    const float o = kBackOvershoot;
    return t * t * ((o + 1) * t - o);
}

// Equals 1 - EaseBackIn(1 - t). It first passes 1 at about t = 0.37, and a CompositeAction inside
// runs to its end there, since it takes any value from 1 up as the end.
float EaseBackOut::ease(float t) const {
    const float o = kBackOvershoot;
    t -= 1;
    return t * t * ((o + 1) * t + o) + 1;
}

// Follows a quarter of a wave: halfway through it gives about 0.29, where EaseSineOut gives about
// 0.71.
float EaseSineIn::ease(float t) const {
    return 1.0f - maths::cos(t * kPi / 2);
}
float EaseSineOut::ease(float t) const {
    return maths::sin(t * kPi / 2);
}

// --- instant actions
// -------------------------------------------------------------------------------

Ref<CallFunc> CallFunc::create(std::function<void()> fn) {
    return Ref<CallFunc>(new CallFunc(std::move(fn)));
}
Ref<Action> CallFunc::clone() const {
    return create(fn_);
}
// The function may stop the action that runs it, which is why the composites look at target_ after
// stepping a child. An empty function is skipped, as calling it would throw.
void CallFunc::execute() {
    if (fn_) fn_();
}

Ref<RemoveSelf> RemoveSelf::create(bool cleanup) {
    return Ref<RemoveSelf>(new RemoveSelf(cleanup));
}
Ref<Action> RemoveSelf::clone() const {
    return create(cleanup_);
}
void RemoveSelf::execute() {
    // The action manager keeps the node alive until its actions have finished this step.
    if (target_) target_->removeFromParentAndCleanup(cleanup_);
}

Ref<Show> Show::create() {
    return Ref<Show>(new Show());
}
Ref<Action> Show::clone() const {
    return create();
}
// Does nothing without a target; Hide, ToggleVisibility and Place keep to the same rule.
void Show::execute() {
    if (target_) target_->setVisible(true);
}

Ref<Hide> Hide::create() {
    return Ref<Hide>(new Hide());
}
Ref<Action> Hide::clone() const {
    return create();
}
void Hide::execute() {
    if (target_) target_->setVisible(false);
}

Ref<ToggleVisibility> ToggleVisibility::create() {
    return Ref<ToggleVisibility>(new ToggleVisibility());
}
Ref<Action> ToggleVisibility::clone() const {
    return create();
}
// Visibility is read when the action runs, not when it is created, so two toggles in a row cancel
// out.
void ToggleVisibility::execute() {
    if (target_) target_->setVisible(!target_->isVisible());
}

Ref<Place> Place::create(Vec2 position) {
    return Ref<Place>(new Place(position));
}
Ref<Action> Place::clone() const {
    return create(position_);
}
void Place::execute() {
    if (target_) target_->setPosition(position_);
}

}  // namespace bk
