#pragma once
// EventDispatcher: delivers touch batches to the listeners of the running scene, front-most
// node first. Owned by the director. A press held by a single-touch listener is cancelled when a
// swallowing listener comes in front of it over the touch (see SingleTouchListener).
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

    // Delivers one batch. Ids that were never seen down are ignored for moves and ends; a
    // "began" of an id that is already down cancels the old touch before the new one begins.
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
    // Handles a "began" batch that repeats an id or names one already down; false when the
    // batch is plain and dispatch should deliver it as it is.
    bool beginsAgain(const std::vector<std::pair<int, Vec2>>& points, Node* scene);
    std::vector<TouchListener*> listenersInTouchOrder(Node* scene) const;
    static std::vector<SingleTouchListener::Claim>::iterator findClaim(SingleTouchListener& l,
                                                                       int touchId);

    std::vector<Ref<TouchListener>> listeners_;
    std::map<int, std::unique_ptr<Touch>> touches_;
};

}  // namespace bk
