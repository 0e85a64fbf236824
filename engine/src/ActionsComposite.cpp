// Actions that run other actions: sequence, spawn, repeat, repeat-forever and speed.
#include <algorithm>
#include <cmath>

#include "bk/Actions.h"
#include "bk/Log.h"

namespace bk {

namespace {

// Logs once per call, however many nulls it drops, and keeps the order of the rest.
std::vector<Ref<FiniteTimeAction>> withoutNulls(std::vector<Ref<FiniteTimeAction>> actions,
                                                const char* what) {
    const auto before = actions.size();
    actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
    if (actions.size() != before) log("%s: null action ignored", what);
    return actions;
}

// Copies deeply, since a child holds its own target and progress and two lists sharing it would
// disturb each other. The cast is unchecked and relies on clone() giving back the same kind of
// action.
std::vector<Ref<FiniteTimeAction>> cloneAll(const std::vector<Ref<FiniteTimeAction>>& actions) {
    std::vector<Ref<FiniteTimeAction>> out;
    out.reserve(actions.size());
    for (const auto& a : actions)
        out.push_back(std::static_pointer_cast<FiniteTimeAction>(a->clone()));
    return out;
}

}  // namespace

// --- CompositeAction
// -------------------------------------------------------------------------------

void CompositeAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_ = false;
    progress_ = 0;
}

// Returns the part of dt that was not used, so that a parent can hand it to the next child. Once
// finished, nothing is used and all of dt comes back.
float CompositeAction::step(float dt) {
    return finished_ ? dt : advance(dt);
}

void CompositeAction::update(float t) {
    if (finished_) return;
    if (t >= 1.0f) {
        // More than is left, so every child reaches its end.
        advance(getDuration() + 1.0f);
        return;
    }
    // Turns a fraction into elapsed time and then into a delta for advance(). With a duration of
    // 4, update(0.25) followed by update(0.5) advances by 1 each time. A t that falls back or goes
    // negative gives no delta, so children are not rewound.
    const float want = std::max(t, 0.0f) * getDuration();
    if (want <= progress_) return;
    const float dt = want - progress_;
    // Stored before advance(), because a callback in there may restart this action and set
    // progress_ to 0.
    progress_ = want;
    advance(dt);
}

// --- Sequence
// --------------------------------------------------------------------------------------

Ref<Sequence> Sequence::create(std::vector<Ref<FiniteTimeAction>> actions) {
    actions = withoutNulls(std::move(actions), "Sequence");
    float duration = 0;
    for (const auto& a : actions) duration += a->getDuration();
    return Ref<Sequence>(new Sequence(std::move(actions), duration));
}

Sequence::Sequence(std::vector<Ref<FiniteTimeAction>> actions, float duration)
    : CompositeAction(duration), actions_(std::move(actions)) {}

Ref<Action> Sequence::clone() const {
    return create(cloneAll(actions_));
}

void Sequence::startWithTarget(Node* target) {
    CompositeAction::startWithTarget(target);
    current_ = 0;
    // Only the first child starts here. advance() starts the others in turn, so what a child reads
    // from the node at its start is what the earlier ones left there.
    if (!actions_.empty()) actions_[0]->startWithTarget(target);
}

void Sequence::stop() {
    // Children before current_ were stopped by advance() and those after it have not started, so
    // only one needs stopping.
    if (current_ < actions_.size() && !finished_) actions_[current_]->stop();
    CompositeAction::stop();
}

// Steps the current child and passes its leftover time on within the same call: if dt is 1.5 and
// the first child hands back 0.5, the second starts and is stepped by 0.5 at once. An empty
// sequence finishes on its first step and returns all of dt.
float Sequence::advance(float dt) {
    float left = dt;
    while (current_ < actions_.size()) {
        FiniteTimeAction* a = actions_[current_].get();
        left = a->step(left);
        // A call-back inside the step may have stopped us (stopping the action, cleaning the
        // node up): then nothing more runs.
        if (!target_ || !a->isDone()) return 0;
        a->stop();
        if (++current_ < actions_.size()) actions_[current_]->startWithTarget(target_);
    }
    finished_ = true;
    return left;
}

// --- Spawn
// -----------------------------------------------------------------------------------------

Ref<Spawn> Spawn::create(std::vector<Ref<FiniteTimeAction>> actions) {
    actions = withoutNulls(std::move(actions), "Spawn");
    float duration = 0;
    for (const auto& a : actions) duration = std::max(duration, a->getDuration());
    return Ref<Spawn>(new Spawn(std::move(actions), duration));
}

Spawn::Spawn(std::vector<Ref<FiniteTimeAction>> actions, float duration)
    : CompositeAction(duration), actions_(std::move(actions)) {}

Ref<Action> Spawn::clone() const {
    return create(cloneAll(actions_));
}

void Spawn::startWithTarget(Node* target) {
    CompositeAction::startWithTarget(target);
    for (auto& a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
    // Children that ended before the others were stopped by advance() and have no target any more,
    // so the check keeps them from being stopped twice.
    if (!finished_)
        for (auto& a : actions_)
            if (a->getTarget()) a->stop();
    CompositeAction::stop();
}

// Children run side by side, so each unfinished one gets the whole dt. If dt is 1 and the last two
// children hand back 0.75 and 0.5, the result is 0.5.
float Spawn::advance(float dt) {
    bool allDone = true;
    bool anyFinished = false;
    float surplus = dt;
    for (auto& a : actions_) {
        if (a->isDone()) continue;  // finished in an earlier step
        const float s = a->step(dt);
        if (!target_) return 0;
        if (!a->isDone()) {
            allDone = false;
            continue;
        }
        a->stop();
        // The longest child finishes last and so has the least time left over.
        surplus = anyFinished ? std::min(surplus, s) : s;
        anyFinished = true;
    }
    if (!allDone) return 0;
    finished_ = true;
    return surplus;
}

// --- Repeat
// ----------------------------------------------------------------------------------------

Ref<Repeat> Repeat::create(const Ref<FiniteTimeAction>& action, unsigned times) {
    if (!action) {
        log("Repeat: null action");
        return nullptr;
    }
    return Ref<Repeat>(new Repeat(action, times));
}

Repeat::Repeat(const Ref<FiniteTimeAction>& action, unsigned times)
    : CompositeAction(action->getDuration() * static_cast<float>(times)),
      inner_(action),
      times_(times) {}

Ref<Action> Repeat::clone() const {
    return create(std::static_pointer_cast<FiniteTimeAction>(inner_->clone()), times_);
}

void Repeat::startWithTarget(Node* target) {
    CompositeAction::startWithTarget(target);
    lap_ = 0;
    // With times 0 the inner action is not started, and advance() skips its loop and returns all
    // of dt.
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    if (!finished_ && inner_->getTarget()) inner_->stop();
    CompositeAction::stop();
}

// Time left from one lap goes into the next. With a lap of 1, three laps and dt 2.5, the first lap
// leaves 1.5, the second 0.5, and the third uses that up and is still running.
float Repeat::advance(float dt) {
    float left = dt;
    while (lap_ < times_) {
        left = inner_->step(left);
        if (!target_ || !inner_->isDone()) return 0;
        inner_->stop();
        if (++lap_ < times_) inner_->startWithTarget(target_);
    }
    finished_ = true;
    return left;
}

// --- RepeatForever
// ---------------------------------------------------------------------------------

Ref<RepeatForever> RepeatForever::create(const Ref<FiniteTimeAction>& action) {
    if (!action) {
        log("RepeatForever: null action");
        return nullptr;
    }
    return Ref<RepeatForever>(new RepeatForever(action));
}

Ref<Action> RepeatForever::clone() const {
    return create(std::static_pointer_cast<FiniteTimeAction>(inner_->clone()));
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (inner_->getTarget()) inner_->stop();
    Action::stop();
}

// Returns 0 on every path, since an endless action has no end to leave time after.
float RepeatForever::step(float dt) {
    float left = dt;
    for (;;) {
        const float before = left;
        left = inner_->step(left);
        if (!target_ || !inner_->isDone()) return 0;
        inner_->stop();
        inner_->startWithTarget(target_);
        // A lap that used no time (zero length, or too short to show in a float) would loop
        // for ever: the next one waits for the next step.
        if (inner_->getDuration() <= 0 || (left > 0 && left >= before)) return 0;
    }
}

// --- Speed
// -----------------------------------------------------------------------------------------

Ref<Speed> Speed::create(const Ref<Action>& action, float speed) {
    if (!action) {
        log("Speed: null action");
        return nullptr;
    }
    return Ref<Speed>(new Speed(action, speed));
}

Ref<Action> Speed::clone() const {
    return create(inner_->clone(), speed_);
}

void Speed::setSpeed(float speed) {
    if (!(speed >= 0)) {  // negative or NaN
        log("Speed: speed %g counts as 0", static_cast<double>(speed));
        speed = 0;
    }
    speed_ = speed;
}

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void Speed::stop() {
    if (inner_->getTarget()) inner_->stop();
    Action::stop();
}

float Speed::step(float dt) {
    // At speed 0 the inner action stays started but gets no time, and the division below is not
    // reached.
    if (speed_ <= 0 || inner_->isDone()) return 0;
    const float surplus = inner_->step(dt * speed_);
    if (!target_ || !inner_->isDone()) return 0;
    // Converts back to the outer clock: at speed 2 a dt of 1 gives the inner action 2, and if 0.5
    // of that is left over, 0.25 is returned.
    return surplus / speed_;
}

}  // namespace bk
