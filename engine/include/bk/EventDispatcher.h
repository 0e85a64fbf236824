#pragma once
// EventDispatcher: delivers touch batches to the listeners of the running scene, front-most
// node first. Owned by the director. A press held by a single-touch listener is cancelled when a
// swallowing listener comes in front of it over the touch (see SingleTouchListener).
//
// Handlers may do anything while a batch is delivered: remove listeners or nodes (their own
// too), add new ones, end or forget touches, deliver touches of their own. The batch's touches,
// the listeners it goes to, their nodes and the scene stay alive until it is over, so no handler
// runs on a freed node or sees a freed touch; and a touch goes on being delivered only while it
// is down: once a handler has ended, forgotten or begun it anew, the rest of the batch goes
// without it.
#include <map>
#include <memory>
#include <vector>

#include "bk/Touch.h"

namespace bk {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class EventDispatcher {
public:
    void addListener(const Ref<TouchListener>& listener, Node* node);
    void removeListener(TouchListener* listener);
    void removeListenersForNode(Node* node);
    std::size_t listenerCount() const { return listeners_.size(); }

    // Delivers one batch, any ids in any order. For each id:
    //  - began: an id that is already down is cancelled first (its claimants get onCancelled),
    //    then a new touch begins;
    //  - moved, ended, cancelled: ignored for an id that is not down; ended and cancelled leave
    //    it not down once the batch is delivered.
    // A batch that names an id twice is delivered as consecutive batches, split before the
    // repeat, so every event counts in order and no listener gets one touch twice in a batch.
    void dispatch(TouchPhase phase, const std::vector<std::pair<int, Vec2>>& points, Node* scene);
    // Forgets every touch in flight (after a scene change, or to cancel everything).
    void resetTouches();
    // Takes touch `touchId` away from every single-touch listener that claimed it except
    // `keeper`: each loses its claim and gets onCancelled. A scroll view calls it once a drag
    // starts, so the button under the finger lets go.
    void cancelClaims(int touchId, const TouchListener* keeper);
    std::size_t activeTouchCount() const { return touches_.size(); }
    // Whether touch `id` is down (began and neither ended nor forgotten).
    bool isTouchDown(int id) const { return touches_.count(id) != 0; }

private:
    using Points = std::vector<std::pair<int, Vec2>>;
    // A listener and its node, held while a batch is delivered.
    struct Held {
        Ref<TouchListener> listener;
        Ref<Node> node;
    };
    // One batch that names each id once.
    void deliver(TouchPhase phase, const Points& points, Node* scene);
    std::vector<Held> listenersInTouchOrder(Node* scene) const;
    bool isDown(const std::shared_ptr<Touch>& touch) const;
    // Claims on touches that are no longer down are dropped.
    void dropLapsedClaims();
    static std::vector<SingleTouchListener::Claim>::iterator findClaim(
        SingleTouchListener& l, const std::shared_ptr<Touch>& touch);

    std::vector<Ref<TouchListener>> listeners_;
    std::map<int, std::shared_ptr<Touch>> touches_;
};

}  // namespace bk
