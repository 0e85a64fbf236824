/*
 * Gathers input from the script, the bot, the window and the keys, and turns it into touches for
 * the director or changes of the pause state. The frame loop calls pollWindow, playScript and
 * playAutoplay before the director's update, so what they queue is waiting when the update runs.
 * Touches meet in deliver, which stamps the frame, records them and queues them. Pauses go through
 * lifecycle_, and apply acts on its answer only when the state really changed.
 */
#include <algorithm>

#include "HostRun.h"
#include "bk/Director.h"
#include "bk/Log.h"

namespace bk::host {

// --- input ---------------------------------------------------------------------------------------

bool Host::playScript() {
    bool quit = false;
    // A Quit does not cut the frame short: events after it are still delivered, and the Quit
    // itself goes through deliver so that it is recorded.
    for (const TouchEvent& event : player_.eventsFor(frame_)) {
        if (event.kind == TouchEvent::Kind::Quit) quit = true;
        deliver(event, Lifecycle::Cause::Script);
    }
    return quit;
}

void Host::playAutoplay() {
    // A paused director takes no touches: the bot waits with it.
    if (!autoplayer_ || !Director::getInstance().isAnimating()) return;
    // While the bot's touches are delivered autoplayer_ is null; otherwise its first Down would
    // make deliver hand the game back to the player.
    Autoplayer* bot = autoplayer_.release();  // its own touches are no player's
    for (const TouchEvent& event : bot->frame()) deliver(event, Lifecycle::Cause::Script);
    autoplayer_.reset(bot);
}

void Host::handBack(const char* what) {
    // Needs a bot to be present. Moving it out first keeps the deliver calls below from coming
    // back here, and the bot is destroyed on return.
    std::unique_ptr<Autoplayer> bot = std::move(autoplayer_);
    for (const TouchEvent& event : bot->letGo()) deliver(event, Lifecycle::Cause::Script);
    bk::log("host: frame %ld: %s; the player takes over from the bot", frame_, what);
}

void Host::deliver(const TouchEvent& event, Lifecycle::Cause cause) {
    // The player's own touch ends the attract mode; the bot's fingers are lifted first.
    if (autoplayer_ && event.kind == TouchEvent::Kind::Down)
        handBack(cause == Lifecycle::Cause::Script ? "a touch of the script" : "a touch");
    TouchEvent now = event;
    // The recording must carry the frame in which the event took effect; live touches arrive with
    // no frame set.
    now.frame = frame_;
    switch (event.kind) {
        case TouchEvent::Kind::Background:
            // Not recorded here: apply writes the event only if the state changed, so a second
            // Background in a row leaves no trace.
            apply(lifecycle_.background(cause));
            return;
        case TouchEvent::Kind::Foreground:
            apply(lifecycle_.foreground(cause));
            return;
        case TouchEvent::Kind::Quit:
            // Only recorded. Ending the run is up to the caller, which keeps its own quit flag.
            if (recorder_) recorder_->write(now);
            return;
        case TouchEvent::Kind::Pause:
            // Reaches the recording as the Background or Foreground it results in, not as a Pause.
            apply(lifecycle_.toggle());
            return;
        case TouchEvent::Kind::Down:
            // A tap ends the pause key's pause; the game never sees it.
            if (lifecycle_.pausedByKey()) {
                apply(lifecycle_.toggle());
                return;
            }
            [[fallthrough]];
        default:
            if (recorder_) recorder_->write(now);
            Director::getInstance().queueTouch(touchPhaseOf(event.kind), event.id,
                                               {event.x, event.y});
    }
}

void Host::liveTouch(TouchEvent::Kind kind, int id, Vec2 designPoint) {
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
        // Comes before the record and the app's callback, so the fingers are cancelled while the
        // game is not yet told to stop.
        pointers_.cancelAll();  // a phone takes every finger away
        event.kind = TouchEvent::Kind::Background;
        if (recorder_) recorder_->write(event);
        bk::log("host: frame %ld: to the background", frame_);
        if (app_) {
            app_->applicationDidEnterBackground();
        } else {
            // With no app object nobody else would stop the scene and the sound, so the host does
            // it itself; the other branch undoes both.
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

PointerTouches::View Host::pointerView() const {
    return {renderer_->window(), sceneFit_.layout(), sceneFit_.fit(),
            Director::getInstance().getDesignResolutionSize().width};
}

bool Host::pollWindow() {
    fitDecorations();
    followWindowShape();
    bool quit = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Tested before pointers_ sees the event, so the press that resumes never starts a touch.
        if (lifecycle_.pausedByKey() && PointerTouches::isPress(e)) {
            apply(lifecycle_.toggle());  // the tap that ends the pause is not the game's
            continue;
        }
        // The view is built anew for each event, because a size change earlier in the same queue
        // can alter the layout that positions depend on.
        if (pointers_.handle(e, pointerView(), lifecycle_.inBackground())) continue;
        switch (e.type) {
            case SDL_QUIT:
                // The queue is still drained to its end; the loop turns the returned true into a
                // recorded Quit.
                quit = true;
                break;
            case SDL_WINDOWEVENT:
                handleWindowEvent(e.window);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                handleKey(e.key, e.type == SDL_KEYDOWN);
                break;
            default:
                break;
        }
    }
    return quit;
}

void Host::handleKey(const SDL_KeyboardEvent& key, bool down) {
    // A held key would otherwise switch pause, fullscreen or mute back and forth with every
    // repeat.
    if (key.repeat) return;
    // Comes before the key is looked up, so a key with no meaning to the host ends the autoplay
    // too.
    if (down && autoplayer_) handBack("a key");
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
                // Zero makes drawOverlay restart its measurement; the time the overlay was hidden
                // would otherwise drag the average down.
                overlayFrames_ = 0;
                return;
            case HostKey::None:
                break;
        }
    }
}

void Host::handleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            followWindowShape();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Minimizing can also take the focus away; the second event then finds the state
            // already set and changes nothing.
            apply(lifecycle_.background(Lifecycle::Cause::Window));
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // Ends only a pause the window caused. A game paused by key stays paused when the
            // focus returns.
            apply(lifecycle_.foreground(Lifecycle::Cause::Window));
            break;
        default:
            break;
    }
}

void Host::followWindowShape() {
    int w = 0, h = 0;
    // Asks for pixels rather than window units, which differ on high-density displays.
    SDL_GetWindowSizeInPixels(renderer_->window(), &w, &h);
    sceneFit_.follow({static_cast<float>(w), static_cast<float>(h)}, Director::getInstance(),
                     *renderer_);
}

void Host::toggleFullscreen() {
    SDL_Window* window = renderer_->window();
    // The desktop flag includes the bit of plain fullscreen, so this is true for either kind.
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
