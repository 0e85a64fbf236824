#pragma once
// Action: a change of a node over time, stepped by the frame. step() returns the time left
// over once the action has finished inside that step, so a sequence can hand it to its next
// step and a long frame lands exactly where many short frames would.
#include "bk/Ref.h"

namespace bk {

class Node;

class Action : public std::enable_shared_from_this<Action> {
public:
    virtual ~Action() = default;

    // A fresh, unstarted copy (actions run on one target at a time).
    virtual Ref<Action> clone() const = 0;
    virtual void startWithTarget(Node* target);
    // Advances by dt seconds; returns the surplus once done (0 while still running).
    virtual float step(float dt) = 0;
    virtual bool isDone() const = 0;
    virtual void stop() { target_ = nullptr; }

    Node* getTarget() const { return target_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

protected:
    Node* target_ = nullptr;  // valid while running: the director drops actions of dead nodes

private:
    int tag_ = -1;
};

// An action with a duration (0 for instant ones).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }

protected:
    // A negative (or not-a-number) duration is misuse; it counts as 0.
    explicit FiniteTimeAction(float duration);
    float duration_;
};

// Runs over its duration; subclasses implement update(t) for t in [0, 1].
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    float step(float dt) override;
    bool isDone() const override { return done_; }
    // Sets the action to progress t in [0, 1]. Called with exactly 1 on the finishing step.
    virtual void update(float t) = 0;
    float getElapsed() const { return static_cast<float>(elapsed_); }

protected:
    explicit ActionInterval(float duration) : FiniteTimeAction(duration) {}

private:
    double elapsed_ = 0;  // double, so sums of frame times do not drift a frame early or late
    bool done_ = false;
};

// Happens at once, the first time it is stepped, passing on the whole step as surplus.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    float step(float dt) override;
    bool isDone() const override { return done_; }
    virtual void execute() = 0;

protected:
    ActionInstant() : FiniteTimeAction(0) {}

private:
    bool done_ = false;
};

}  // namespace bk
