/*
 * Turns SDL mouse, finger and arrow-key events into one stream of touches at design points.
 * handle() decides whether a press may start, converts its place and calls touch(), which updates
 * the map of live touches before it calls the sink, so a sink that asks anyDown() sees the state
 * after the event. Moves and releases pass only for a press that was taken, which the held flags
 * and the finger ids remember. cancelAll() ends every live touch and resets that memory.
 */
#include "PointerTouches.h"

namespace bk::host {

TouchPhase touchPhaseOf(PointerTouch::Kind kind) {
    switch (kind) {
        case PointerTouch::Kind::Move:
            return TouchPhase::Moved;
        case PointerTouch::Kind::Up:
            return TouchPhase::Ended;
        case PointerTouch::Kind::Cancel:
            return TouchPhase::Cancelled;
        default:
            return TouchPhase::Began;
    }
}

Vec2 arrowKeyPoint(bool right, Size visibleSize) {
    return {visibleSize.width * (right ? 0.75f : 0.25f), visibleSize.height * 0.5f};
}

Vec2 windowPointToDesign(const PointerTouches::View& view, float x, float y) {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(view.window, &w, &h);
    SDL_GetWindowSizeInPixels(view.window, &pw, &ph);
    // Window units are not pixels on a high-density display: 400 units over 800 pixels give a
    // factor of 2, so x 100 becomes pixel 200. A zero size keeps the factor at 1 and avoids a
    // division by zero.
    const float sx = w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
    const float sy = h > 0 ? static_cast<float>(ph) / static_cast<float>(h) : 1.0f;
    return windowPixelToDesign(view.fit, view.layout, view.designWidth, {x * sx, y * sy});
}

Vec2 fingerPointToDesign(const PointerTouches::View& view, float nx, float ny) {
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(view.window, &pw, &ph);
    // SDL gives a finger's place as a fraction of the window, so it scales straight to pixels: 0.5
    // of 800 is pixel 400.
    return windowPixelToDesign(view.fit, view.layout, view.designWidth,
                               {nx * static_cast<float>(pw), ny * static_cast<float>(ph)});
}

bool isOnScene(const PointerTouches::View& view, Vec2 p) {
    // Layout units per design point: a layout of 640 by 960 with a design width of 320 gives 2, so
    // the scene spans 320 by 480 points.
    const float canvas = view.designWidth > 0 ? view.layout.width / view.designWidth : 0;
    // Written this way round, the test catches NaN as well as zero. Without a usable scale no
    // point is ruled out.
    if (!(canvas > 0)) return true;
    return p.x >= 0 && p.y >= 0 && p.x <= view.layout.width / canvas &&
           p.y <= view.layout.height / canvas;
}

// Looks at the event alone, so a press in a band beside the scene, which handle() makes no touch
// of, counts here too.
bool PointerTouches::isPress(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            return e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT;
        case SDL_FINGERDOWN:
            return true;
        case SDL_KEYDOWN:
            return !e.key.repeat &&
                   (e.key.keysym.sym == SDLK_LEFT || e.key.keysym.sym == SDLK_RIGHT);
        default:
            return false;
    }
}

bool PointerTouches::handle(const SDL_Event& e, const View& view, bool away) {
    using Kind = PointerTouch::Kind;
    auto mouse = [&](int x, int y) {
        return windowPointToDesign(view, static_cast<float>(x), static_cast<float>(y));
    };
    auto finger = [&] { return fingerPointToDesign(view, e.tfinger.x, e.tfinger.y); };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Mouse events made from fingers would be a second touch.
            if (away || e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                return true;
            if (const Vec2 at = mouse(e.button.x, e.button.y); isOnScene(view, at)) {
                // Set only for a press on the scene, so a drag that began in a band beside it
                // makes no touch when it moves in or ends.
                mouseDown_ = true;
                touch(Kind::Down, kMouseTouchId, at);
            }
            return true;
        case SDL_MOUSEMOTION:
            // Moves and releases are not held to the scene: a drag that leaves it goes on and
            // still gets its Up.
            if (mouseDown_ && e.motion.which != SDL_TOUCH_MOUSEID)
                touch(Kind::Move, kMouseTouchId, mouse(e.motion.x, e.motion.y));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (!mouseDown_ || e.button.which == SDL_TOUCH_MOUSEID ||
                e.button.button != SDL_BUTTON_LEFT)
                return true;
            mouseDown_ = false;
            touch(Kind::Up, kMouseTouchId, mouse(e.button.x, e.button.y));
            return true;
        case SDL_FINGERDOWN:
            if (away || !isOnScene(view, finger())) return true;
            if (auto id = fingers_.press(e.tfinger.fingerId)) touch(Kind::Down, *id, finger());
            return true;
        case SDL_FINGERMOTION:
            if (auto id = fingers_.find(e.tfinger.fingerId)) touch(Kind::Move, *id, finger());
            return true;
        case SDL_FINGERUP:
            if (auto id = fingers_.release(e.tfinger.fingerId)) touch(Kind::Up, *id, finger());
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return handleKey(e.key, view, away);
        default:
            return false;
    }
}

bool PointerTouches::handleKey(const SDL_KeyboardEvent& key, const View& view, bool away) {
    const SDL_Keycode code = key.keysym.sym;
    if (code != SDLK_LEFT && code != SDLK_RIGHT) return false;
    if (key.repeat) return true;
    const bool down = key.type == SDL_KEYDOWN;
    const bool right = code == SDLK_RIGHT;
    bool& held = right ? rightKeyDown_ : leftKeyDown_;
    // Drops an event that changes nothing, such as the key-up that follows cancelAll(), and a
    // press while away. A release passes even while away, so a held key cannot stay down.
    if (down == held || (down && away)) return true;
    held = down;
    const float canvas = view.designWidth > 0 ? view.layout.width / view.designWidth : 0;
    if (!(canvas > 0)) return true;
    const Vec2 point =
        arrowKeyPoint(right, {view.layout.width / canvas, view.layout.height / canvas});
    touch(down ? PointerTouch::Kind::Down : PointerTouch::Kind::Up,
          right ? kRightKeyTouchId : kLeftKeyTouchId, point);
    return true;
}

void PointerTouches::touch(PointerTouch::Kind kind, int id, Vec2 designPoint) {
    if (kind == PointerTouch::Kind::Down || kind == PointerTouch::Kind::Move) {
        live_[id] = designPoint;
    } else {
        live_.erase(id);
    }
    if (sink_) sink_({kind, id, designPoint});
}

void PointerTouches::cancelAll() {
    // The live touches are taken out and all state is cleared before the sink is called. touch()
    // erases from live_, which would upset a loop over that same map, and a sink that asks
    // anyDown() already gets false.
    const std::map<int, Vec2> down = std::move(live_);
    live_.clear();
    mouseDown_ = leftKeyDown_ = rightKeyDown_ = false;
    fingers_.clear();
    for (const auto& [id, point] : down) touch(PointerTouch::Kind::Cancel, id, point);
}

}  // namespace bk::host
