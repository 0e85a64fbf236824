#include <algorithm>

#include "HostRun.h"
#include "bk/Director.h"
#include "bk/Log.h"

namespace bk::host {

// --- input ---------------------------------------------------------------------------------------

bool Host::playScript() {
    bool quit = false;
    for (const TouchEvent& event : player_.eventsFor(frame_)) {
        if (event.kind == TouchEvent::Kind::Quit) quit = true;
        deliver(event, Lifecycle::Cause::Script);
    }
    return quit;
}

void Host::deliver(const TouchEvent& event, Lifecycle::Cause cause) {
    TouchEvent now = event;
    now.frame = frame_;
    switch (event.kind) {
        case TouchEvent::Kind::Background:
            apply(lifecycle_.background(cause));
            return;
        case TouchEvent::Kind::Foreground:
            apply(lifecycle_.foreground(cause));
            return;
        case TouchEvent::Kind::Quit:
            if (recorder_) recorder_->write(now);
            return;
        default:
            if (recorder_) recorder_->write(now);
            Director::getInstance().queueTouch(touchPhaseOf(event.kind), event.id,
                                               {event.x, event.y});
    }
}

void Host::liveTouch(TouchEvent::Kind kind, int id, Vec2 designPoint) {
    if (kind == TouchEvent::Kind::Down || kind == TouchEvent::Kind::Move) {
        liveTouches_[id] = designPoint;
    } else {
        liveTouches_.erase(id);
    }
    TouchEvent event;
    event.kind = kind;
    event.id = id;
    event.x = designPoint.x;
    event.y = designPoint.y;
    deliver(event, Lifecycle::Cause::Window);
}

void Host::apply(Lifecycle::Change change) {
    if (change == Lifecycle::Change::None) return;
    Director& director = Director::getInstance();
    TouchEvent event;
    event.frame = frame_;
    if (change == Lifecycle::Change::ToBackground) {
        cancelLiveTouches();
        event.kind = TouchEvent::Kind::Background;
        if (recorder_) recorder_->write(event);
        bk::log("host: frame %ld: to the background", frame_);
        if (app_) {
            app_->applicationDidEnterBackground();
        } else {
            director.stopAnimation();
            director.audio().pauseAll();
        }
    } else {
        event.kind = TouchEvent::Kind::Foreground;
        if (recorder_) recorder_->write(event);
        bk::log("host: frame %ld: back to the foreground", frame_);
        if (app_) {
            app_->applicationWillEnterForeground();
        } else {
            director.startAnimation();
            director.audio().resumeAll();
        }
    }
}

// A phone takes every finger away when the app leaves the screen.
void Host::cancelLiveTouches() {
    const std::map<int, Vec2> down = std::move(liveTouches_);
    liveTouches_.clear();
    mouseDown_ = leftKeyDown_ = rightKeyDown_ = false;
    fingers_.clear();
    for (const auto& [id, point] : down) liveTouch(TouchEvent::Kind::Cancel, id, point);
}

Vec2 Host::windowToDesign(float x, float y) const {
    SDL_Window* window = renderer_->window();
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    const float sx = w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
    const float sy = h > 0 ? static_cast<float>(ph) / static_cast<float>(h) : 1.0f;
    return windowPixelToDesign(
        fit_, layout_, Director::getInstance().getDesignResolutionSize().width, {x * sx, y * sy});
}

Vec2 Host::fingerToDesign(float nx, float ny) const {
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(renderer_->window(), &pw, &ph);
    return windowPixelToDesign(fit_, layout_,
                               Director::getInstance().getDesignResolutionSize().width,
                               {nx * static_cast<float>(pw), ny * static_cast<float>(ph)});
}

// A phone's screen has no bands: a touch can only start on the scene.
bool Host::onCanvas(Vec2 p) const {
    const float canvas = layout_.width / Director::getInstance().getDesignResolutionSize().width;
    if (!(canvas > 0)) return true;
    return p.x >= 0 && p.y >= 0 && p.x <= layout_.width / canvas && p.y <= layout_.height / canvas;
}

bool Host::pollWindow() {
    fitDecorations();
    followWindowShape();
    bool quit = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        const bool away = lifecycle_.inBackground();
        switch (e.type) {
            case SDL_QUIT:
                quit = true;
                break;
            case SDL_WINDOWEVENT:
                handleWindowEvent(e.window);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                handleKey(e.key, e.type == SDL_KEYDOWN);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (away || e.button.which == SDL_TOUCH_MOUSEID ||
                    e.button.button != SDL_BUTTON_LEFT)
                    break;
                if (const Vec2 at = windowToDesign(static_cast<float>(e.button.x),
                                                   static_cast<float>(e.button.y));
                    onCanvas(at)) {
                    mouseDown_ = true;
                    liveTouch(TouchEvent::Kind::Down, kMouseTouchId, at);
                }
                break;
            case SDL_MOUSEMOTION:
                if (!mouseDown_ || e.motion.which == SDL_TOUCH_MOUSEID) break;
                liveTouch(
                    TouchEvent::Kind::Move, kMouseTouchId,
                    windowToDesign(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (!mouseDown_ || e.button.which == SDL_TOUCH_MOUSEID ||
                    e.button.button != SDL_BUTTON_LEFT)
                    break;
                mouseDown_ = false;
                liveTouch(
                    TouchEvent::Kind::Up, kMouseTouchId,
                    windowToDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_FINGERDOWN:
                if (away || !onCanvas(fingerToDesign(e.tfinger.x, e.tfinger.y))) break;
                if (auto id = fingers_.press(e.tfinger.fingerId)) {
                    liveTouch(TouchEvent::Kind::Down, *id,
                              fingerToDesign(e.tfinger.x, e.tfinger.y));
                }
                break;
            case SDL_FINGERMOTION:
                if (auto id = fingers_.find(e.tfinger.fingerId)) {
                    liveTouch(TouchEvent::Kind::Move, *id,
                              fingerToDesign(e.tfinger.x, e.tfinger.y));
                }
                break;
            case SDL_FINGERUP:
                if (auto id = fingers_.release(e.tfinger.fingerId)) {
                    liveTouch(TouchEvent::Kind::Up, *id, fingerToDesign(e.tfinger.x, e.tfinger.y));
                }
                break;
            default:
                break;
        }
    }
    return quit;
}

void Host::handleKey(const SDL_KeyboardEvent& key, bool down) {
    if (key.repeat) return;
    const SDL_Keycode code = key.keysym.sym;
    if (down) {
        switch (hostKeyFor(code, (key.keysym.mod & KMOD_ALT) != 0)) {
            case HostKey::Pause:
                apply(lifecycle_.toggle());
                return;
            case HostKey::Fullscreen:
                toggleFullscreen();
                return;
            case HostKey::Mute:
                toggleMute();
                return;
            case HostKey::Overlay:
                overlayShown_ = !overlayShown_;
                overlayFrames_ = 0;
                return;
            case HostKey::None:
                break;
        }
    }
    if (code != SDLK_LEFT && code != SDLK_RIGHT) return;
    const bool right = code == SDLK_RIGHT;
    bool& held = right ? rightKeyDown_ : leftKeyDown_;
    if (down == held || (down && lifecycle_.inBackground())) return;
    held = down;
    const float canvas = layout_.width / Director::getInstance().getDesignResolutionSize().width;
    const Vec2 point = arrowKeyPoint(right, {layout_.width / canvas, layout_.height / canvas});
    liveTouch(down ? TouchEvent::Kind::Down : TouchEvent::Kind::Up,
              right ? kRightKeyTouchId : kLeftKeyTouchId, point);
}

void Host::handleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            followWindowShape();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            apply(lifecycle_.background(Lifecycle::Cause::Window));
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            apply(lifecycle_.foreground(Lifecycle::Cause::Window));
            break;
        default:
            break;
    }
}

void Host::followWindowShape() {
    Director& director = Director::getInstance();
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(renderer_->window(), &w, &h);
    if (w <= 0 || h <= 0) return;  // minimised
    const Size window{static_cast<float>(w), static_cast<float>(h)};
    director.setFrameSize(window);  // what the next scene is laid out for
    const Scene* scene = director.getRunningScene();
    if (scene != layoutScene_ || layout_.width <= 0) {
        layoutScene_ = scene;
        layout_ = window;
    }
    if (layout_.width == window.width && layout_.height == window.height) {
        fit_ = {};
        renderer_->releaseWindowFrame();
        return;
    }
    fit_ = fitFrame(layout_, window);
    renderer_->holdWindowFrame(layout_, layout_.width / director.getDesignResolutionSize().width,
                               shownRect(fit_, layout_));
}

void Host::toggleFullscreen() {
    SDL_Window* window = renderer_->window();
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        bk::log("host: cannot change fullscreen (%s)", SDL_GetError());
        return;
    }
    bk::log("host: %s", full ? "windowed" : "fullscreen");
}

void Host::toggleMute() {
    if (!mute_) return;
    mute_->setMuted(!mute_->muted());
    bk::log("host: sound %s", mute_->muted() ? "muted until the game closes" : "back on");
}

}  // namespace bk::host
