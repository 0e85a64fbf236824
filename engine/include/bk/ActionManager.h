#pragma once
// ActionManager: runs every node's actions once per frame, in the order the nodes first got
// an action and, per node, the order the actions were started. Owned by the director.
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "bk/Action.h"

namespace bk {

class ActionManager {
public:
    void addAction(const Ref<Action>& action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    Action* getActionByTag(int tag, Node* target) const;
    std::size_t numberOfRunningActions(Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Steps every running action of every unpaused target. Actions started during the step
    // take their first step in the next frame.
    void update(float dt);
    std::size_t targetCount() const;

private:
    struct Entry {
        Node* target = nullptr;
        std::vector<Ref<Action>> actions;
        bool paused = false;
    };
    Entry* find(Node* target);
    const Entry* find(Node* target) const;
    void compact();

    std::vector<Entry> entries_;
    std::unordered_map<Node*, std::size_t> index_;
    bool updating_ = false;
    std::vector<std::pair<Ref<Action>, Node*>> pending_;  // added while updating
};

}  // namespace bk
