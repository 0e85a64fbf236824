// Timed changes of one node property: move, jump, scale, fade, tint, rotate, delay.
#include "bk/Actions.h"

#include <algorithm>
#include <cmath>

#include "bk/Node.h"

namespace bk {

namespace {

// Lands exactly on `to` at t == 1 (a + (b - a) * 1 need not equal b in floats).
float lerp(float from, float to, float t) {
    return t == 1.0f ? to : from + (to - from) * t;
}

// Rounds to the nearest byte: 0 to 255 at t = 0.5 is 127.5 and gives 128. The clamp comes before
// the cast so that a t beyond 0..1 cannot wrap: 306 would turn into 50.
uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    const float v = lerp(from, to, t);
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

}  // namespace

// --- MoveBy / MoveTo
// -------------------------------------------------------------------------------

Ref<MoveBy> MoveBy::create(float duration, Vec2 delta) {
    return Ref<MoveBy>(new MoveBy(duration, delta));
}
// The copy takes the parameters only; start and drift are read afresh when it is started.
Ref<Action> MoveBy::clone() const {
    return create(duration_, delta_);
}

// With previous_ equal to start_, the first update counts only what moved the node after this
// point as drift.
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target ? target->getPosition() : Vec2{};
    drift_ = {};
}

// Call after start_ is set, since the delta is measured from it. The end itself is kept too,
// because start_ + delta_ may miss it by a rounding error.
void MoveBy::setEnd(Vec2 end) {
    delta_ = end - start_;
    end_ = end;
    hasEnd_ = true;
}

void MoveBy::update(float t) {
    if (!target_) return;
    // Whatever moved the node since our last step stays: that is what makes moves stack.
    drift_ += target_->getPosition() - previous_;
    // From x = 0 with a delta of 100, t = 0.25 puts the node at 25. If something else then pushes
    // it to 35, drift is 10, so t = 0.5 gives 60 and the end is 110.
    const Vec2 p = (hasEnd_ && t == 1.0f) ? end_ + drift_ : (start_ + drift_) + delta_ * t;
    target_->setPosition(p);
    // Our own step must not count as drift next time.
    previous_ = p;
}

Ref<MoveTo> MoveTo::create(float duration, Vec2 position) {
    return Ref<MoveTo>(new MoveTo(duration, position));
}
// Copies the destination and not delta_, which setEnd works out anew for the node's position at
// each start.
Ref<Action> MoveTo::clone() const {
    return create(duration_, to_);
}

// The base start comes first: setEnd needs its start_.
void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    setEnd(to_);
}

// --- JumpBy / JumpTo
// -------------------------------------------------------------------------------

Ref<JumpBy> JumpBy::create(float duration, Vec2 delta, float height, int jumps) {
    return Ref<JumpBy>(new JumpBy(duration, delta, height, jumps));
}
Ref<Action> JumpBy::clone() const {
    return create(duration_, delta_, height_, jumps_);
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target ? target->getPosition() : Vec2{};
    drift_ = {};
}

void JumpBy::setEnd(Vec2 end) {
    delta_ = end - start_;
    end_ = end;
    hasEnd_ = true;
}

// Tracks drift as MoveBy::update does, so a jump stacks with moves and other jumps on the same
// node.
void JumpBy::update(float t) {
    if (!target_) return;
    drift_ += target_->getPosition() - previous_;
    Vec2 p;
    // The last step skips the hop arithmetic and, when an end was set, lands on that exact point
    // plus the drift.
    if (t == 1.0f) {
        p = hasEnd_ ? end_ + drift_ : (start_ + drift_) + delta_;
    } else {
        // f is the progress through the current hop; each hop is a parabola of `height`.
        const float f = std::fmod(t * static_cast<float>(jumps_), 1.0f);
        // 4f(1 - f) is 0 at both ends of a hop and 1 in the middle. With height 40 and 2 jumps, t
        // = 0.25 gives f = 0.5 and a hop of 40; t = 0.5 gives f = 0, back on the line between
        // start and end.
        const float hop = height_ * 4.0f * f * (1.0f - f);
        p = (start_ + drift_) + Vec2{delta_.x * t, hop + delta_.y * t};
    }
    target_->setPosition(p);
    previous_ = p;
}

Ref<JumpTo> JumpTo::create(float duration, Vec2 position, float height, int jumps) {
    return Ref<JumpTo>(new JumpTo(duration, position, height, jumps));
}
Ref<Action> JumpTo::clone() const {
    return create(duration_, to_, height_, jumps_);
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    setEnd(to_);
}

// --- ScaleTo / ScaleBy
// -----------------------------------------------------------------------------

Ref<ScaleTo> ScaleTo::create(float duration, float sx, float sy) {
    return Ref<ScaleTo>(new ScaleTo(duration, sx, sy));
}
Ref<Action> ScaleTo::clone() const {
    return create(duration_, endX_, endY_);
}

// The starting scale is read here and not at creation, so the action continues from whatever scale
// the node has by then.
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

// Sets the scale outright from the stored start and end. Unlike moves, this does not stack: a
// scale set by other code during the action is overwritten at the next update.
void ScaleTo::update(float t) {
    if (target_) target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t));
}

Ref<ScaleBy> ScaleBy::create(float duration, float fx, float fy) {
    return Ref<ScaleBy>(new ScaleBy(duration, fx, fy));
}
// Passes on the factors, not endX_ and endY_, which hold the result for one particular start.
Ref<Action> ScaleBy::clone() const {
    return create(duration_, fx_, fy_);
}

// The base start must run first, as it reads the scale the factors multiply. A node at 1.5 with a
// factor of 2 ends at 3; started again from there, it ends at 6.
void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    endX_ = startX_ * fx_;
    endY_ = startY_ * fy_;
}

// --- FadeTo / FadeIn / FadeOut
// ---------------------------------------------------------------------

Ref<FadeTo> FadeTo::create(float duration, uint8_t opacity) {
    return Ref<FadeTo>(new FadeTo(duration, opacity));
}
Ref<Action> FadeTo::clone() const {
    return create(duration_, to_);
}

// Fades from the opacity the node has at the start, so a fade begun halfway through another does
// not jump.
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (target_) target_->setOpacity(lerpByte(from_, to_, t));
}

Ref<FadeIn> FadeIn::create(float duration) {
    return Ref<FadeIn>(new FadeIn(duration));
}
Ref<Action> FadeIn::clone() const {
    return create(duration_);
}
Ref<FadeOut> FadeOut::create(float duration) {
    return Ref<FadeOut>(new FadeOut(duration));
}
Ref<Action> FadeOut::clone() const {
    return create(duration_);
}

// --- TintTo
// ----------------------------------------------------------------------------------------

Ref<TintTo> TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b) {
    return Ref<TintTo>(new TintTo(duration, {r, g, b}));
}
Ref<Action> TintTo::clone() const {
    return create(duration_, to_);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) from_ = target->getColor();
}

// Each channel is blended and rounded on its own, and all three are set in one call.
void TintTo::update(float t) {
    if (!target_) return;
    target_->setColor(
        {lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)});
}

// --- RotateBy / RotateTo
// ---------------------------------------------------------------------------

Ref<RotateBy> RotateBy::create(float duration, float degrees) {
    return Ref<RotateBy>(new RotateBy(duration, degrees));
}
Ref<Action> RotateBy::clone() const {
    return create(duration_, delta_);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) start_ = target->getRotation();
}

// delta_ is used as given, not reduced to one turn: 720 degrees spins the node round twice.
void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_ + delta_ * t);
}

Ref<RotateTo> RotateTo::create(float duration, float degrees) {
    return Ref<RotateTo>(new RotateTo(duration, degrees));
}
Ref<Action> RotateTo::clone() const {
    return create(duration_, to_);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    start_ = target->getRotation();
    // From 350 to 10 the difference is -340, which becomes 20, so the node turns 20 degrees
    // forwards instead of almost all the way back.
    delta_ = std::remainder(to_ - start_, 360.0f);  // in [-180, 180]: the short way round
}

void RotateTo::update(float t) {
    // The last step sets the requested angle itself: in the case of 350 to 10, the sum would leave
    // the node at 370.
    if (target_) target_->setRotation(t == 1.0f ? to_ : start_ + delta_ * t);
}

// --- DelayTime
// -------------------------------------------------------------------------------------

Ref<DelayTime> DelayTime::create(float duration) {
    return Ref<DelayTime>(new DelayTime(duration));
}
// The copy waits the full duration, however much of this one has already passed.
Ref<Action> DelayTime::clone() const {
    return create(duration_);
}

}  // namespace bk
