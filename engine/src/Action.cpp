/*
 * Drives an action from start to finish: starting sets the target and clears the done state, and
 * each step advances it and returns the part of dt it did not use.
 */
#include "bk/Action.h"

#include <algorithm>

#include "bk/Assert.h"

namespace bk {

FiniteTimeAction::FiniteTimeAction(float duration) : duration_(duration) {
    if (!BK_ASSERT(duration >= 0, "an action duration of %g s; using 0",
                   static_cast<double>(duration)))
        duration_ = 0;
}

void Action::startWithTarget(Node* target) {
    target_ = target;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    done_ = false;
}

float ActionInterval::step(float dt) {
    if (done_) return dt;
    elapsed_ += dt;
    // Tested before the division below, so a duration of 0 finishes on its first step. At 0.75 of
    // 1 s, a dt of 0.5 updates to 1 and returns 0.25.
    if (elapsed_ >= duration_) {
        done_ = true;
        update(1.0f);
        return static_cast<float>(elapsed_ - duration_);
    }
    update(static_cast<float>(std::clamp(elapsed_ / duration_, 0.0, 1.0)));
    return 0.0f;
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

float ActionInstant::step(float dt) {
    if (done_) return dt;
    done_ = true;
    execute();
    return dt;
}

}  // namespace bk
