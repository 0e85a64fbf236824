/*
 * Drives per-frame updates and keyed timers from two vectors, updates before timers. The functions
 * it calls may schedule or cancel entries in mid-pass, so cancelling only marks an entry dead, the
 * loops go by index, and dead entries are erased once both loops are done. Entries hold plain node
 * pointers, so a node's entries must be cancelled before it is destroyed.
 */
#include "bk/Scheduler.h"

#include <algorithm>

namespace bk {

void Scheduler::scheduleUpdate(Node* target, bool paused) {
    for (auto& u : updates_) {
        // Dead entries do not count, so a node cancelled and scheduled again within one pass gets
        // a new entry.
        if (u.target == target && !u.dead) return;
    }
    updates_.push_back({target, paused, false});
}

void Scheduler::unscheduleUpdate(Node* target) {
    for (auto& u : updates_)
        if (u.target == target) u.dead = true;
}

bool Scheduler::isUpdateScheduled(const Node* target) const {
    return std::any_of(updates_.begin(), updates_.end(),
                       [&](const Update& u) { return u.target == target && !u.dead; });
}

// The pointer goes into timers_ and holds only until the next insertion or erasure.
Scheduler::Timer* Scheduler::findTimer(const Node* target, const std::string& key) {
    for (auto& t : timers_)
        if (t.target == target && !t.dead && t.key == key) return &t;
    return nullptr;
}

const Scheduler::Timer* Scheduler::findTimer(const Node* target, const std::string& key) const {
    for (const auto& t : timers_)
        if (t.target == target && !t.dead && t.key == key) return &t;
    return nullptr;
}

void Scheduler::schedule(Node* target, const std::string& key, ScheduleFn fn, float interval,
                         unsigned repeat, float delay, bool paused) {
    if (!target || !fn) return;
    // A key already in use only gets the new interval; its function, repeats, delay and elapsed
    // time stay.
    if (Timer* t = findTimer(target, key)) {
        t->interval = interval;
        return;
    }
    // A positive delay replaces the first interval. `repeat` counts the calls after the first, so
    // 2 gives three calls.
    timers_.push_back(
        {target, key, std::move(fn), interval, 0.0, delay, delay <= 0, repeat, paused, false});
}

void Scheduler::unschedule(Node* target, const std::string& key) {
    if (Timer* t = findTimer(target, key)) t->dead = true;
}

void Scheduler::unscheduleAll(Node* target) {
    for (auto& t : timers_)
        if (t.target == target) t.dead = true;
    unscheduleUpdate(target);
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
    return findTimer(target, key) != nullptr;
}

void Scheduler::pauseTarget(Node* target) {
    for (auto& u : updates_)
        if (u.target == target) u.paused = true;
    for (auto& t : timers_)
        if (t.target == target) t.paused = true;
}

void Scheduler::resumeTarget(Node* target) {
    for (auto& u : updates_)
        if (u.target == target) u.paused = false;
    for (auto& t : timers_)
        if (t.target == target) t.paused = false;
}

void Scheduler::update(float dt) {
    updating_ = true;
    // Per-frame updates first, in the order they were scheduled; entries added meanwhile wait.
    const std::size_t updateCount = updates_.size();
    for (std::size_t i = 0; i < updateCount; ++i) {
        if (updates_[i].dead || updates_[i].paused) continue;
        Node* target = updates_[i].target;
        // Keeps the node alive should its own update() drop the last other reference.
        Ref<Node> keep = target->weak_from_this().lock();
        target->update(dt);
    }
    const std::size_t timerCount = timers_.size();
    for (std::size_t i = 0; i < timerCount; ++i) {
        if (timers_[i].dead || timers_[i].paused) continue;
        timers_[i].elapsed += dt;
        if (!timers_[i].delayPassed) {
            if (timers_[i].elapsed < timers_[i].delay) continue;
            timers_[i].delayPassed = true;
        } else if (timers_[i].elapsed < timers_[i].interval) {
            continue;
        }
        const float since = static_cast<float>(timers_[i].elapsed);
        // The overshoot is dropped, not carried over: with a 0.5 s interval and 0.2 s frames, the
        // call comes at 0.6 s, receives 0.6, and counting restarts at 0.
        timers_[i].elapsed = 0;
        const bool last = timers_[i].repeatsLeft == 0;
        if (!last && timers_[i].repeatsLeft != kRepeatForever) --timers_[i].repeatsLeft;
        // Marked before the call, so that fn can schedule the same key again and get a new timer.
        if (last) timers_[i].dead = true;
        // Copy: the call may schedule more timers and move the vector.
        ScheduleFn fn = timers_[i].fn;
        Ref<Node> keep = timers_[i].target->weak_from_this().lock();
        fn(since);
    }
    updating_ = false;
    updates_.erase(
        std::remove_if(updates_.begin(), updates_.end(), [](const Update& u) { return u.dead; }),
        updates_.end());
    timers_.erase(
        std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.dead; }),
        timers_.end());
}

}  // namespace bk
