#include "Hand.h"

#include <utility>

using namespace bk;

namespace autoplay {

void Hand::down(int finger, Vec2 at) {
    if (!valid(finger)) return;
    if (fingers_[finger].down) up(finger);
    fingers_[finger] = {true, false, at};
    out_.push_back({TouchPhase::Began, kFirstTouchId + finger, at});
}

void Hand::moveTo(int finger, Vec2 at) {
    if (!valid(finger) || !fingers_[finger].down || fingers_[finger].at == at) return;
    fingers_[finger].at = at;
    out_.push_back({TouchPhase::Moved, kFirstTouchId + finger, at});
}

void Hand::up(int finger) {
    if (!valid(finger) || !fingers_[finger].down) return;
    fingers_[finger].down = false;
    fingers_[finger].liftNextFrame = false;
    out_.push_back({TouchPhase::Ended, kFirstTouchId + finger, fingers_[finger].at});
}

void Hand::tap(int finger, Vec2 at) {
    down(finger, at);
    if (valid(finger)) fingers_[finger].liftNextFrame = true;
}

void Hand::letGo() {
    for (int i = 0; i < kFingers; ++i) up(i);
}

bool Hand::isDown(int finger) const {
    return valid(finger) && fingers_[finger].down;
}

Vec2 Hand::where(int finger) const {
    return valid(finger) ? fingers_[finger].at : Vec2{};
}

bool Hand::anyDown() const {
    for (const Finger& f : fingers_) {
        if (f.down) return true;
    }
    return false;
}

std::vector<TouchOut> Hand::take() {
    std::vector<TouchOut> now = std::move(out_);
    out_.clear();
    // A tap's up goes out with the next frame's touches: a down and its up in one frame would
    // be one batch each, but a button needs a frame to see its finger.
    for (int i = 0; i < kFingers; ++i) {
        if (fingers_[i].down && fingers_[i].liftNextFrame) {
            fingers_[i].down = false;
            fingers_[i].liftNextFrame = false;
            out_.push_back({TouchPhase::Ended, kFirstTouchId + i, fingers_[i].at});
        }
    }
    return now;
}

}  // namespace autoplay
