#include "bk/ActionManager.h"

#include <algorithm>

#include "bk/Node.h"

namespace bk {

namespace {
bool isEmpty(const std::vector<Ref<Action>>& actions) {
    return std::none_of(actions.begin(), actions.end(),
                        [](const Ref<Action>& a) { return a != nullptr; });
}
}  // namespace

ActionManager::Entry* ActionManager::find(Node* target) {
    auto it = index_.find(target);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

const ActionManager::Entry* ActionManager::find(Node* target) const {
    auto it = index_.find(target);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

void ActionManager::addAction(const Ref<Action>& action, Node* target, bool paused) {
    if (!action || !target) return;
    if (updating_) {
        pending_.emplace_back(action, target);
        // Create the entry now so pausing and lookups see it; the action joins after the step.
        if (!find(target)) {
            index_[target] = entries_.size();
            entries_.push_back({target, {}, paused});
        }
        return;
    }
    Entry* e = find(target);
    if (!e) {
        index_[target] = entries_.size();
        entries_.push_back({target, {}, paused});
        e = &entries_.back();
    }
    e->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    for (auto& e : entries_) {
        for (auto& a : e.actions) {
            if (a.get() == action) {
                a->stop();
                a.reset();
                if (!updating_ && e.target && isEmpty(e.actions)) {
                    // Leaves the index now, so the node's next action puts it last in the
                    // order; the slot goes at the next compaction.
                    index_.erase(e.target);
                    e.target = nullptr;
                }
            }
        }
    }
    for (auto& p : pending_)
        if (p.first.get() == action) p.first.reset();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (Entry* e = find(target)) {
        for (auto& a : e->actions) {
            if (a && a->getTag() == tag) {
                a->stop();
                a.reset();
                if (!updating_ && isEmpty(e->actions)) {
                    index_.erase(e->target);
                    e->target = nullptr;
                }
                return;
            }
        }
    }
    // Started during this frame's step: not running yet, so there is nothing to stop.
    for (auto& p : pending_) {
        if (p.second == target && p.first && p.first->getTag() == tag) {
            p.first.reset();
            break;
        }
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (Entry* e = find(target)) {
        for (auto& a : e->actions) {
            if (a) {
                a->stop();
                a.reset();
            }
        }
        // The entry goes at the end of the next update: compacting here would make removing
        // many nodes at once (a scene change) quadratic.
        e->target = nullptr;
    }
    for (auto& p : pending_)
        if (p.second == target) p.first.reset();
    index_.erase(target);
}

Action* ActionManager::getActionByTag(int tag, Node* target) const {
    if (const Entry* e = find(target))
        for (const auto& a : e->actions)
            if (a && a->getTag() == tag) return a.get();
    for (const auto& p : pending_)
        if (p.second == target && p.first && p.first->getTag() == tag) return p.first.get();
    return nullptr;
}

std::size_t ActionManager::numberOfRunningActions(Node* target) const {
    std::size_t n = 0;
    if (const Entry* e = find(target))
        n += static_cast<std::size_t>(
            std::count_if(e->actions.begin(), e->actions.end(),
                          [](const Ref<Action>& a) { return a != nullptr; }));
    for (const auto& p : pending_)
        if (p.second == target && p.first) ++n;
    return n;
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = false;
}

void ActionManager::update(float dt) {
    updating_ = true;
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!entries_[i].target || entries_[i].paused) continue;
        // Keep the target alive while its actions run: an action may remove it from the tree.
        Ref<Node> keep = entries_[i].target->weak_from_this().lock();
        for (std::size_t j = 0; j < entries_[i].actions.size(); ++j) {
            Entry& e = entries_[i];
            if (!e.target || e.paused) break;
            Ref<Action> action = e.actions[j];
            if (!action) continue;
            if (!action->isDone()) action->step(dt);
            Entry& again = entries_[i];  // look it up again: the step may have added entries
            if (action->isDone() && j < again.actions.size() && again.actions[j] == action) {
                action->stop();
                again.actions[j].reset();
            }
        }
    }
    updating_ = false;
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [action, target] : pending) {
        if (!action || !find(target)) continue;
        Entry* e = find(target);
        e->actions.push_back(action);
        action->startWithTarget(target);
    }
    compact();
}

void ActionManager::compact() {
    // Drops empty slots and entries in place, keeping the order; only entries that move are
    // re-indexed.
    std::size_t out = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        e.actions.erase(std::remove(e.actions.begin(), e.actions.end(), nullptr), e.actions.end());
        if (e.target && e.actions.empty()) {
            index_.erase(e.target);
            e.target = nullptr;
        }
        if (!e.target) continue;
        if (out != i) {
            entries_[out] = std::move(e);
            index_[entries_[out].target] = out;
        }
        ++out;
    }
    entries_.resize(out);
}

std::size_t ActionManager::targetCount() const {
    return index_.size();
}

}  // namespace bk
