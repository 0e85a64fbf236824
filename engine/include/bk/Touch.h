#pragma once
// Touches and touch listeners. Positions are in design points of the canvas, origin lower-left.
#include <functional>
#include <memory>
#include <vector>

#include "bk/Geometry.h"
#include "bk/Ref.h"

namespace bk {

class Node;

class Touch {
public:
    Touch(int id, Vec2 location)
        : id_(id), location_(location), previous_(location), start_(location) {}
    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }
    void moveTo(Vec2 p) {
        previous_ = location_;
        location_ = p;
    }

private:
    int id_;
    Vec2 location_, previous_, start_;
};

using Touches = std::vector<Touch*>;

class TouchListener : public std::enable_shared_from_this<TouchListener> {
public:
    virtual ~TouchListener() = default;
    Node* getNode() const { return node_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

protected:
    TouchListener() = default;

private:
    friend class Node;
    friend class EventDispatcher;
    Node* node_ = nullptr;  // the node it follows; cleared when the node goes
    bool enabled_ = true;
    unsigned long serial_ = nextSerial();  // never reused, unlike addresses

    static unsigned long nextSerial() {
        static unsigned long next = 0;
        return ++next;
    }
};

// One touch at a time: a touch goes to the first listener (front-most first) whose onBegan
// returns true; only that listener sees its moves and its end. A swallowing listener that
// claims a touch hides it from every listener behind it.
//
// A claim ends early, with onCancelled, when a swallowing listener that was not there (or not
// active, or not swallowing) when the touch began comes in front of the claimant and covers the
// touch: a button held down when a dialog opens over it must not fire when the finger lifts.
// `covers` says where a listener takes touches; without it, its node's rectangle does (a node
// without a size: everywhere).
class SingleTouchListener : public TouchListener {
public:
    static Ref<SingleTouchListener> create() {
        return Ref<SingleTouchListener>(new SingleTouchListener());
    }
    std::function<bool(Touch*)> onBegan;
    std::function<void(Touch*)> onMoved;
    std::function<void(Touch*)> onEnded;
    std::function<void(Touch*)> onCancelled;
    // Whether a touch at `worldPoint` lands on what this listener stands for.
    std::function<bool(Vec2 worldPoint)> covers;
    void setSwallowTouches(bool on) { swallow_ = on; }
    bool isSwallowTouches() const { return swallow_; }

private:
    SingleTouchListener() = default;
    friend class EventDispatcher;
    struct Claim {
        // The touch itself, not its id: a claim never carries over to a later touch of the
        // same finger.
        std::weak_ptr<Touch> touch;
        // Serials of the active swallowing listeners in front of this one when it claimed.
        std::vector<unsigned long> front;
    };
    bool swallow_ = false;
    std::vector<Claim> claimed_;
};

// All at once: the touches that began, moved, ended or were cancelled in one frame, in batches.
class MultiTouchListener : public TouchListener {
public:
    static Ref<MultiTouchListener> create() {
        return Ref<MultiTouchListener>(new MultiTouchListener());
    }
    std::function<void(const Touches&)> onBegan;
    std::function<void(const Touches&)> onMoved;
    std::function<void(const Touches&)> onEnded;
    std::function<void(const Touches&)> onCancelled;

private:
    MultiTouchListener() = default;
};

}  // namespace bk
