/*
 * Turns batches of touch points into calls on the listeners attached to a scene's nodes. dispatch
 * splits a batch so that no id repeats and cancels a touch whose id begins again; deliver then
 * updates the table of touches that are down, ranks the listeners front to back, and offers each
 * touch to the single-touch listeners before the multi-touch ones. A single-touch listener that
 * accepts a beginning holds a claim, and later phases reach it only through that claim. Handlers
 * may change listeners, nodes and touches while they run, so the loops work on held copies and
 * keep asking isDown.
 */
#include "bk/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "bk/Node.h"

namespace bk {

// A listener is registered once. Adding it again, even with another node, changes nothing, so it
// has to be removed before it can move to a new node.
void EventDispatcher::addListener(const Ref<TouchListener>& listener, Node* node) {
    if (!listener || !node) return;
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
    listener->node_ = node;
    listeners_.push_back(listener);
}

void EventDispatcher::removeListener(TouchListener* listener) {
    for (auto& l : listeners_) {
        if (l.get() == listener) {
            // A delivery under way may still hold this listener. The null node makes isActive fail
            // there, so it gets no more calls after its removal.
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

// Forgets the touches without calling a handler. A delivery in progress notices through isDown,
// which fails for its touches from here on.
void EventDispatcher::resetTouches() {
    touches_.clear();
    for (auto& l : listeners_)
        if (auto* s = dynamic_cast<SingleTouchListener*>(l.get())) s->claimed_.clear();
}

// Takes a touch away from the single-touch listeners that claimed it, except `keeper`. The touch
// itself stays down, so its later phases still reach the keeper and the multi-touch listeners.
void EventDispatcher::cancelClaims(int touchId, const TouchListener* keeper) {
    auto found = touches_.find(touchId);
    if (found == touches_.end()) return;
    const std::shared_ptr<Touch> touch = found->second;
    // Handlers may add or remove listeners and nodes, or end the touch: work on held copies.
    std::vector<Held> held;
    // Each entry holds the listener together with its node, so a handler that lets go of either
    // does not free what the loop is using.
    for (const auto& l : listeners_)
        held.push_back({l, l->node_ ? l->node_->weak_from_this().lock() : nullptr});
    for (auto& h : held) {
        if (!isDown(touch)) return;
        auto* single = dynamic_cast<SingleTouchListener*>(h.listener.get());
        if (!single || single == keeper) continue;
        auto claim = findClaim(*single, touch);
        if (claim == single->claimed_.end()) continue;
        // The claim goes before the handler runs, so a nested cancelClaims or delivery finds
        // nothing left to cancel a second time. A listener that is paused or off the scene loses
        // its claim without a call.
        single->claimed_.erase(claim);
        Node* node = single->node_;
        if (single->enabled_ && node && node->isRunning() && !node->isPaused() &&
            single->onCancelled)
            single->onCancelled(touch.get());
    }
}

namespace {
bool isActive(const TouchListener& l, Node* node) {
    return l.isEnabled() && node && node->isRunning() && !node->isPaused();
}

// Whether a touch at `point` lands where `l` takes touches.
bool coversPoint(const SingleTouchListener& l, Node* node, Vec2 point) {
    // A custom test replaces the box test altogether and gets the point as the touch holds it. The
    // box test converts the point into the node's own space first.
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
    // The right side is evaluated first, so the size is the count before this node is inserted.
    // With children A at z -1 and B at z 0, A gets 0, the node 1 and B 2. A higher number means
    // drawn later, hence further in front.
    order[node] = order.size();
    for (; i < kids.size(); ++i) collectDrawOrder(kids[i], order);
}
}  // namespace

std::vector<SingleTouchListener::Claim>::iterator EventDispatcher::findClaim(
    SingleTouchListener& l, const std::shared_ptr<Touch>& touch) {
    // Compares which object the pointers own, not the touch id. This needs no lock on the claim's
    // weak pointer, and a new touch that reuses an id never matches an old claim.
    return std::find_if(l.claimed_.begin(), l.claimed_.end(), [&touch](const auto& c) {
        return !c.touch.owner_before(touch) && !touch.owner_before(c.touch);
    });
}

// Asks for this very Touch object, not just its id: once the id has begun again, the table holds
// another object and the old touch counts as ended.
bool EventDispatcher::isDown(const std::shared_ptr<Touch>& touch) const {
    auto it = touches_.find(touch->getId());
    return it != touches_.end() && it->second == touch;
}

void EventDispatcher::dropLapsedClaims() {
    for (auto& l : listeners_) {
        auto* single = dynamic_cast<SingleTouchListener*>(l.get());
        if (!single) continue;
        auto& claims = single->claimed_;
        claims.erase(std::remove_if(claims.begin(), claims.end(),
                                    [this](const auto& c) {
                                        const std::shared_ptr<Touch> t = c.touch.lock();
                                        return !t || !isDown(t);
                                    }),
                     claims.end());
    }
}

std::vector<EventDispatcher::Held> EventDispatcher::listenersInTouchOrder(Node* scene) const {
    std::vector<std::pair<std::size_t, const Ref<TouchListener>*>> ranked;
    if (!scene) return {};
    std::unordered_map<const Node*, std::size_t> order;
    collectDrawOrder(scene, order);
    for (const auto& l : listeners_) {
        auto it = order.find(l->node_);
        // A listener whose node is outside this scene's tree gets nothing from the batch, even if
        // it holds a claim; dropLapsedClaims tidies that claim once the touch is over.
        if (it == order.end()) continue;  // not in the running scene
        // Points into listeners_, which holds still because no handler runs before the copies
        // below are made.
        ranked.emplace_back(it->second, &l);
    }
    // Front-most (drawn last) first; listeners of one node keep the order they were added.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Held> out;
    out.reserve(ranked.size());
    for (auto& r : ranked) out.push_back({*r.second, (*r.second)->node_->weak_from_this().lock()});
    return out;
}

void EventDispatcher::dispatch(TouchPhase phase, const Points& points, Node* scene) {
    // The scene stays until the batch is over, whoever else lets go of it.
    const Ref<Node> heldScene = scene ? scene->weak_from_this().lock() : nullptr;
    std::size_t from = 0;
    while (from < points.size()) {
        // The longest stretch that names no id twice.
        std::unordered_set<int> ids;
        // For ids 1, 2, 1, 3 the second 1 fails to insert, giving the parts 1, 2 and 1, 3. The set
        // starts empty, so a part has at least one point and the outer loop always advances.
        std::size_t to = from;
        while (to < points.size() && ids.insert(points[to].first).second) ++to;
        const Points part(points.begin() + static_cast<std::ptrdiff_t>(from),
                          points.begin() + static_cast<std::ptrdiff_t>(to));
        from = to;
        if (phase == TouchPhase::Began) {
            // A finger that goes down again without coming up (a lost "up", a script, a page
            // that missed an event) ends its old touch first.
            Points stale;
            // The old touch is cancelled at its last known place, not at the new point. This has
            // to come before the new beginning, which overwrites the table entry for the id.
            for (const auto& point : part) {
                auto it = touches_.find(point.first);
                if (it != touches_.end())
                    stale.emplace_back(point.first, it->second->getLocation());
            }
            if (!stale.empty()) deliver(TouchPhase::Cancelled, stale, scene);
        }
        deliver(phase, part, scene);
    }
}

void EventDispatcher::deliver(TouchPhase phase, const Points& points, Node* scene) {
    std::vector<std::shared_ptr<Touch>> batch;
    for (const auto& [id, point] : points) {
        if (phase == TouchPhase::Began) {
            auto touch = std::make_shared<Touch>(id, point);
            touches_[id] = touch;
            batch.push_back(std::move(touch));
        } else {
            auto it = touches_.find(id);
            // A move or an end for an id that is not down is dropped, for example after
            // resetTouches.
            if (it == touches_.end()) continue;
            it->second->moveTo(point);
            batch.push_back(it->second);
        }
    }
    if (batch.empty()) return;

    // Membership and order are fixed for the whole batch: a listener added by a handler waits for
    // the next one. Whether a listener is active is asked again before its calls, since handlers
    // can change that.
    const std::vector<Held> held = listenersInTouchOrder(scene);
    auto active = [](TouchListener* l) { return isActive(*l, l->node_); };
    // The active swallowing listeners in front of held[index].
    auto swallowersBefore = [&](std::size_t index) {
        std::vector<SingleTouchListener*> out;
        for (std::size_t k = 0; k < index; ++k) {
            auto* s = dynamic_cast<SingleTouchListener*>(held[k].listener.get());
            if (s && s->swallow_ && active(s)) out.push_back(s);
        }
        return out;
    };
    // Whether a swallowing listener that was not in front at the claim now covers the touch.
    auto coveredSince = [&](const std::vector<unsigned long>& front, std::size_t index,
                            const Touch& t) {
        for (SingleTouchListener* s : swallowersBefore(index)) {
            // The claim recorded the serials of the swallowing listeners in front when it was
            // made. Those had their chance and let the touch through, so only a newcomer can take
            // the press back.
            const bool known = std::find(front.begin(), front.end(), s->serial_) != front.end();
            if (!known && s->node_ && coversPoint(*s, s->node_, t.getLocation())) return true;
        }
        return false;
    };

    // The touches not swallowed yet. A listener that swallows one removes it here, which hides it
    // from the listeners behind and from the multi-touch ones.
    std::vector<std::shared_ptr<Touch>> remaining = batch;
    for (std::size_t index = 0; index < held.size() && !remaining.empty(); ++index) {
        auto* single = dynamic_cast<SingleTouchListener*>(held[index].listener.get());
        if (!single) continue;
        for (auto it = remaining.begin(); it != remaining.end();) {
            const std::shared_ptr<Touch> t = *it;
            if (!isDown(t)) {  // ended, forgotten or begun anew by a handler
                it = remaining.erase(it);
                continue;
            }
            bool swallowed = false;
            if (phase == TouchPhase::Began) {
                if (active(single) && single->onBegan && single->onBegan(t.get())) {
                    // The handler may have ended the touch itself. Then no claim is made, but the
                    // touch is still swallowed if the listener swallows.
                    if (isDown(t)) {
                        SingleTouchListener::Claim made{t, {}};
                        for (SingleTouchListener* s : swallowersBefore(index))
                            made.front.push_back(s->serial_);
                        single->claimed_.push_back(std::move(made));
                    }
                    swallowed = single->swallow_;
                }
            } else if (auto claim = findClaim(*single, t); claim != single->claimed_.end()) {
                // A press covered since it began is taken back instead of delivered. `covers`
                // is the game's code: the claim is looked up again after it.
                const std::vector<unsigned long> front = claim->front;
                // Only this listener's view of the phase changes. If a swallowing panel opens over
                // a pressed button, the button's next move arrives as onCancelled and its claim
                // goes, while the touch stays down.
                TouchPhase now = phase;
                if (phase != TouchPhase::Cancelled && coveredSince(front, index, *t))
                    now = TouchPhase::Cancelled;
                claim = findClaim(*single, t);
                if (claim != single->claimed_.end()) {
                    // A move keeps the claim; an end or a cancel gives it up before the handler
                    // runs. An inactive listener gives it up too, without being told.
                    if (now != TouchPhase::Moved) single->claimed_.erase(claim);
                    if (active(single)) {
                        if (now == TouchPhase::Moved && single->onMoved) single->onMoved(t.get());
                        if (now == TouchPhase::Ended && single->onEnded) single->onEnded(t.get());
                        if (now == TouchPhase::Cancelled && single->onCancelled)
                            single->onCancelled(t.get());
                    }
                    // Holds for an inactive claimant as well: its touch does not fall through to
                    // the listeners behind.
                    swallowed = single->swallow_;
                }
            }
            it = swallowed ? remaining.erase(it) : it + 1;
        }
    }

    for (const auto& h : held) {
        auto* multi = dynamic_cast<MultiTouchListener*>(h.listener.get());
        if (!multi || !active(multi)) continue;
        // Built afresh for each listener, because the one before may have ended some touches. The
        // raw pointers stay valid during the call since `remaining` owns the touches.
        Touches now;
        for (const auto& t : remaining)
            if (isDown(t)) now.push_back(t.get());
        if (now.empty()) break;
        switch (phase) {
            case TouchPhase::Began:
                if (multi->onBegan) multi->onBegan(now);
                break;
            case TouchPhase::Moved:
                if (multi->onMoved) multi->onMoved(now);
                break;
            case TouchPhase::Ended:
                if (multi->onEnded) multi->onEnded(now);
                break;
            case TouchPhase::Cancelled:
                if (multi->onCancelled) multi->onCancelled(now);
                break;
        }
    }

    // The touches leave the table only after the last handler, because the loops above skip a
    // touch that is not down. The isDown test spares a new touch that a handler began under the
    // same id.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
        for (const auto& t : batch)
            if (isDown(t)) touches_.erase(t->getId());
    // Catches claims whose holder was not reached, such as one behind a swallowing listener when
    // the touch ended.
    dropLapsedClaims();
}

}  // namespace bk
