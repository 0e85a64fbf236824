#pragma once
// The way back from an arcade scene to the main game: a small round arrow the host draws in the
// top-left corner, over the scene and never a node of it, below the corner's score bars and
// clear of every button the arcade scenes place, at every shape the scene may be laid out at.
// A touch that begins on it is the host's and never reaches the scene; lifted on it, it goes
// back. Positions are design points of the running scene (origin lower-left).
//
//   if (back.shown()) switch (back.touch(phase, id, at, visible)) { ... }
//   back.draw(renderer, visible);
#include "bk/EventDispatcher.h"
#include "bk/Geometry.h"

namespace bk {
class Renderer;
}

namespace bk::host {

class BackControl {
public:
    static constexpr float kRadius = 15;       // what is drawn
    static constexpr float kTouchRadius = 22;  // what a finger may hit
    static constexpr float kFromLeft = 24;
    static constexpr float kBelowTop = 64;

    static Vec2 centre(Size visible) { return {kFromLeft, visible.height - kBelowTop}; }
    static bool covers(Size visible, Vec2 point);

    enum class Outcome {
        Passed,  // not the control's: the scene gets it
        Taken,   // the control's
        Tapped,  // the control's, and lifted on it: go back
    };
    // A touch of a scene the control is shown over.
    Outcome touch(TouchPhase phase, int id, Vec2 at, Size visible);
    // A touch of the control's, when the control goes (the scene changed): forgotten, so its end
    // goes nowhere.
    void drop() { pressId_ = kNone; }
    bool pressed() const { return pressId_ != kNone; }

    void draw(Renderer& renderer, Size visible) const;

private:
    static constexpr int kNone = -1;
    int pressId_ = kNone;
    bool inside_ = false;
};

}  // namespace bk::host
