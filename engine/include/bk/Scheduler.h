#pragma once
// Scheduler: per-frame updates, then interval and one-shot calls, each in the order they were
// scheduled. Owned by the director.
#include <cstddef>
#include <string>
#include <vector>

#include "bk/Node.h"

namespace bk {

class Scheduler {
public:
    void scheduleUpdate(Node* target, bool paused);
    void unscheduleUpdate(Node* target);
    // Re-scheduling an existing (target, key) only changes its interval.
    void schedule(Node* target, const std::string& key, ScheduleFn fn, float interval,
                  unsigned repeat, float delay, bool paused);
    void unschedule(Node* target, const std::string& key);
    void unscheduleAll(Node* target);
    bool isScheduled(const Node* target, const std::string& key) const;
    bool isUpdateScheduled(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    void update(float dt);

private:
    struct Update {
        Node* target;
        bool paused;
        bool dead;
    };
    struct Timer {
        Node* target;
        std::string key;
        ScheduleFn fn;
        double interval;
        double elapsed;  // since the previous call (or since scheduling)
        double delay;
        bool delayPassed;
        unsigned repeatsLeft;  // kRepeatForever, or calls still to make after the next
        bool paused;
        bool dead;
    };
    Timer* findTimer(const Node* target, const std::string& key);
    const Timer* findTimer(const Node* target, const std::string& key) const;

    std::vector<Update> updates_;
    std::vector<Timer> timers_;
    bool updating_ = false;
};

}  // namespace bk
