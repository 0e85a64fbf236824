#pragma once
// Hand: the fingers a bot plays with. A bot puts fingers down, moves and lifts them; the hand
// turns that into the touches of this frame, which the caller delivers through the same path a
// player's touches take (the host's touch delivery, or Director::queueTouch). The bot never
// changes the game's state itself.
//
//   hand.down(0, {60, 240});          // finger 0 touches the left half
//   for (const TouchOut& t : hand.take()) director.queueTouch(t.phase, t.id, t.at);
//
// Fingers are numbered from 0; their touch ids start at kFirstTouchId, clear of the host's own
// (the mouse 0, touch-screen fingers from 1, the arrow keys 100 and 101).
#include <vector>

#include "bk/EventDispatcher.h"
#include "bk/Geometry.h"

namespace autoplay {

struct TouchOut {
    bk::TouchPhase phase;
    int id;
    bk::Vec2 at;
};

class Hand {
public:
    static constexpr int kFirstTouchId = 200;
    static constexpr int kFingers = 4;

    // A finger already down is lifted first (its up and the new down in this frame).
    void down(int finger, bk::Vec2 at);
    // Only a finger that is down moves; a move to where it is sends nothing.
    void moveTo(int finger, bk::Vec2 at);
    void up(int finger);
    // Down now, up in the next frame.
    void tap(int finger, bk::Vec2 at);
    // Every finger up (a tap's pending up included).
    void letGo();

    bool isDown(int finger) const;
    bk::Vec2 where(int finger) const;
    bool anyDown() const;

    // The touches of this frame, in order; pending ups of taps come out a frame later.
    std::vector<TouchOut> take();

private:
    struct Finger {
        bool down = false;
        bool liftNextFrame = false;
        bk::Vec2 at;
    };
    bool valid(int finger) const { return finger >= 0 && finger < kFingers; }
    Finger fingers_[kFingers];
    std::vector<TouchOut> out_;
};

}  // namespace autoplay
