#pragma once
// The window's pointers as the game's touches, for the desktop and the browser hosts: the left
// mouse button is touch 0, each finger of a touch screen 1 + its slot, and the Left and Right
// arrow keys 100 and 101, holding the two halves of the screen. A touch starts only on the scene
// (not in a band beside a fitted one) and only while the app is on screen; when it leaves, every
// live touch is cancelled, as a phone takes every finger away.
//
//   PointerTouches pointers([](const PointerTouch& touch) { ... });
//   while (SDL_PollEvent(&e)) {
//       if (pointers.handle(e, view, lifecycle.inBackground())) continue;
//       ...   // the window's other events
//   }
#include <SDL.h>

#include <functional>
#include <map>

#include "FingerIds.h"
#include "SceneFit.h"
#include "bk/EventDispatcher.h"
#include "bk/Geometry.h"

namespace bk::host {

// A touch of a pointer, at its design point (origin lower-left).
struct PointerTouch {
    enum class Kind { Down, Move, Up, Cancel };
    Kind kind = Kind::Down;
    int id = 0;
    Vec2 at;
};
TouchPhase touchPhaseOf(PointerTouch::Kind kind);

// Where an arrow key touches: mid height, at the left or right quarter of the visible canvas.
Vec2 arrowKeyPoint(bool right, Size visibleSize);

class PointerTouches {
public:
    // Where the scene shows in the window: the frame it was laid out for, how that frame is
    // fitted into the window's pixels, and the width of the design canvas in points.
    struct View {
        SDL_Window* window = nullptr;
        Size layout{0, 0};
        FrameFit fit;
        float designWidth = 0;
    };
    using Sink = std::function<void(const PointerTouch& touch)>;

    explicit PointerTouches(Sink sink) : sink_(std::move(sink)) {}

    // True when `event` is the mouse's, a finger's or an arrow key's, whether or not it made a
    // touch; the caller handles the rest.
    bool handle(const SDL_Event& event, const View& view, bool away);
    // Whether `event` starts a press: the left button, a finger, or an arrow key going down.
    static bool isPress(const SDL_Event& event);
    // Cancels every live touch (the app left the screen).
    void cancelAll();
    bool anyDown() const { return !live_.empty(); }

private:
    void touch(PointerTouch::Kind kind, int id, Vec2 designPoint);
    bool handleKey(const SDL_KeyboardEvent& key, const View& view, bool away);

    Sink sink_;
    std::map<int, Vec2> live_;  // touches down, by id, at their last place
    bool mouseDown_ = false;
    bool leftKeyDown_ = false, rightKeyDown_ = false;
    FingerIds fingers_;
};

// A window point (SDL's window coordinates) or a finger's normalised place, in design points.
Vec2 windowPointToDesign(const PointerTouches::View& view, float x, float y);
Vec2 fingerPointToDesign(const PointerTouches::View& view, float nx, float ny);
// Whether a design point lies on the scene rather than in a band beside it.
bool isOnScene(const PointerTouches::View& view, Vec2 designPoint);

}  // namespace bk::host
