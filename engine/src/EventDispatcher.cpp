#include "bk/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "bk/Node.h"

namespace bk {

void EventDispatcher::addListener(const Ref<TouchListener>& listener, Node* node) {
    if (!listener || !node) return;
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
    listener->node_ = node;
    listeners_.push_back(listener);
}

void EventDispatcher::removeListener(TouchListener* listener) {
    for (auto& l : listeners_) {
        if (l.get() == listener) {
            l->node_ = nullptr;
            l.reset();
        }
    }
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), nullptr), listeners_.end());
}

void EventDispatcher::removeListenersForNode(Node* node) {
    for (auto& l : listeners_) {
        if (l->node_ == node) {
            l->node_ = nullptr;
            l.reset();
        }
    }
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), nullptr), listeners_.end());
}

void EventDispatcher::resetTouches() {
    touches_.clear();
    for (auto& l : listeners_)
        if (auto* s = dynamic_cast<SingleTouchListener*>(l.get())) s->claimed_.clear();
}

void EventDispatcher::cancelClaims(int touchId, const TouchListener* keeper) {
    // Handlers may add or remove listeners, or forget touches; work on a held copy and look
    // the touch up again each time.
    std::vector<Ref<TouchListener>> held = listeners_;
    for (auto& ref : held) {
        auto touch = touches_.find(touchId);
        if (touch == touches_.end()) return;
        auto* single = dynamic_cast<SingleTouchListener*>(ref.get());
        if (!single || single == keeper) continue;
        auto claim = findClaim(*single, touchId);
        if (claim == single->claimed_.end()) continue;
        single->claimed_.erase(claim);
        Node* node = single->node_;
        if (single->enabled_ && node && node->isRunning() && !node->isPaused() &&
            single->onCancelled)
            single->onCancelled(touch->second.get());
    }
}

namespace {
bool isActive(const TouchListener& l, Node* node) {
    return l.isEnabled() && node && node->isRunning() && !node->isPaused();
}

// Whether a touch at `point` lands where `l` takes touches.
bool coversPoint(const SingleTouchListener& l, Node* node, Vec2 point) {
    if (l.covers) return l.covers(point);
    const Size size = node->getContentSize();
    if (size.width <= 0 || size.height <= 0) return true;  // nowhere in particular: anywhere
    return Rect{0, 0, size.width, size.height}.containsPoint(node->convertToNodeSpace(point));
}

void collectDrawOrder(Node* node, std::unordered_map<const Node*, std::size_t>& order) {
    // Same order as drawing: negative z children, the node, then the rest.
    std::vector<Node*> kids = node->sortedChildren();
    std::size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) collectDrawOrder(kids[i], order);
    order[node] = order.size();
    for (; i < kids.size(); ++i) collectDrawOrder(kids[i], order);
}
}  // namespace

std::vector<SingleTouchListener::Claim>::iterator EventDispatcher::findClaim(SingleTouchListener& l,
                                                                             int touchId) {
    return std::find_if(l.claimed_.begin(), l.claimed_.end(),
                        [touchId](const auto& c) { return c.touchId == touchId; });
}

std::vector<TouchListener*> EventDispatcher::listenersInTouchOrder(Node* scene) const {
    std::vector<std::pair<std::size_t, TouchListener*>> ranked;
    if (!scene) return {};
    std::unordered_map<const Node*, std::size_t> order;
    collectDrawOrder(scene, order);
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
        TouchListener* l = listeners_[i].get();
        auto it = order.find(l->node_);
        if (it == order.end()) continue;  // not in the running scene
        ranked.emplace_back(it->second, l);
    }
    // Front-most (drawn last) first; listeners of one node keep the order they were added.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<TouchListener*> out;
    out.reserve(ranked.size());
    for (auto& r : ranked) out.push_back(r.second);
    return out;
}

bool EventDispatcher::beginsAgain(const std::vector<std::pair<int, Vec2>>& points, Node* scene) {
    // A finger that goes down again without coming up (a lost "up", a script, a page that
    // missed an event) ends its old touch first: the old one is cancelled, then the new begins.
    // A batch that names one id twice is split there, so each touch is begun and delivered whole.
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t k = 0; k < i; ++k) {
            if (points[k].first != points[i].first) continue;
            dispatch(TouchPhase::Began, {points.begin(), points.begin() + static_cast<long>(i)},
                     scene);
            dispatch(TouchPhase::Began, {points.begin() + static_cast<long>(i), points.end()},
                     scene);
            return true;
        }
    }
    std::vector<std::pair<int, Vec2>> stale;
    for (const auto& point : points) {
        auto it = touches_.find(point.first);
        if (it != touches_.end()) stale.emplace_back(point.first, it->second->getLocation());
    }
    if (stale.empty()) return false;
    dispatch(TouchPhase::Cancelled, stale, scene);  // ends and forgets the old touches
    dispatch(TouchPhase::Began, points, scene);
    return true;
}

void EventDispatcher::dispatch(TouchPhase phase, const std::vector<std::pair<int, Vec2>>& points,
                               Node* scene) {
    if (phase == TouchPhase::Began && beginsAgain(points, scene)) return;
    // Resolve the touches of this batch.
    std::vector<Touch*> batch;
    for (const auto& [id, point] : points) {
        if (phase == TouchPhase::Began) {
            auto& slot = touches_[id];
            slot = std::make_unique<Touch>(id, point);
            batch.push_back(slot.get());
        } else {
            auto it = touches_.find(id);
            if (it == touches_.end()) continue;
            it->second->moveTo(point);
            batch.push_back(it->second.get());
        }
    }
    if (batch.empty()) return;

    // Hold the listeners (and through them nothing else) alive while handlers run.
    std::vector<Ref<TouchListener>> held;
    for (TouchListener* l : listenersInTouchOrder(scene)) held.push_back(l->shared_from_this());
    auto active = [](TouchListener* l) { return isActive(*l, l->node_); };
    // The active swallowing listeners in front of held[index].
    auto swallowersBefore = [&](std::size_t index) {
        std::vector<SingleTouchListener*> out;
        for (std::size_t k = 0; k < index; ++k) {
            auto* s = dynamic_cast<SingleTouchListener*>(held[k].get());
            if (s && s->swallow_ && active(s)) out.push_back(s);
        }
        return out;
    };
    // Whether a swallowing listener that was not in front at the claim now covers the touch.
    auto coveredSince = [&](const SingleTouchListener::Claim& claim, std::size_t index, Touch* t) {
        for (SingleTouchListener* s : swallowersBefore(index)) {
            const bool known =
                std::find(claim.front.begin(), claim.front.end(), s->serial_) != claim.front.end();
            if (!known && coversPoint(*s, s->node_, t->getLocation())) return true;
        }
        return false;
    };

    std::vector<Touch*> remaining = batch;
    for (std::size_t index = 0; index < held.size(); ++index) {
        auto* single = dynamic_cast<SingleTouchListener*>(held[index].get());
        if (!single) continue;
        for (auto it = remaining.begin(); it != remaining.end();) {
            Touch* t = *it;
            bool swallowed = false;
            auto claim = findClaim(*single, t->getId());
            if (phase == TouchPhase::Began) {
                if (active(single) && single->onBegan && single->onBegan(t)) {
                    SingleTouchListener::Claim made{t->getId(), {}};
                    for (SingleTouchListener* s : swallowersBefore(index))
                        made.front.push_back(s->serial_);
                    single->claimed_.push_back(std::move(made));
                    swallowed = single->swallow_;
                }
            } else if (claim != single->claimed_.end()) {
                // A press covered since it began is taken back instead of delivered.
                TouchPhase deliver = phase;
                if (phase != TouchPhase::Cancelled && coveredSince(*claim, index, t))
                    deliver = TouchPhase::Cancelled;
                if (deliver != TouchPhase::Moved) single->claimed_.erase(claim);
                if (active(single)) {
                    if (deliver == TouchPhase::Moved && single->onMoved) single->onMoved(t);
                    if (deliver == TouchPhase::Ended && single->onEnded) single->onEnded(t);
                    if (deliver == TouchPhase::Cancelled && single->onCancelled)
                        single->onCancelled(t);
                }
                swallowed = single->swallow_;
            }
            it = swallowed ? remaining.erase(it) : it + 1;
        }
        if (remaining.empty()) break;
    }

    if (!remaining.empty()) {
        for (auto& ref : held) {
            auto* multi = dynamic_cast<MultiTouchListener*>(ref.get());
            if (!multi || !active(multi)) continue;
            switch (phase) {
                case TouchPhase::Began:
                    if (multi->onBegan) multi->onBegan(remaining);
                    break;
                case TouchPhase::Moved:
                    if (multi->onMoved) multi->onMoved(remaining);
                    break;
                case TouchPhase::Ended:
                    if (multi->onEnded) multi->onEnded(remaining);
                    break;
                case TouchPhase::Cancelled:
                    if (multi->onCancelled) multi->onCancelled(remaining);
                    break;
            }
        }
    }

    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
        for (Touch* t : batch) touches_.erase(t->getId());
}

}  // namespace bk
