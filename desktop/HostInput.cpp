/*
 * Feeds one step's input to the session: events from the window, the script and the bot go through
 * Host::deliver, where a Down from the player or the script takes the game from the bot. Within a
 * step, pollWindow comes first, then playScript, then playAutoplay, and the update follows. Keys
 * the host knows act at once or become lifecycle events through deliverApp. In the other
 * direction, sessionSetup gives the session its callbacks, and through changed a change of the
 * lifecycle reaches the app.
 */
#include <algorithm>

#include "HostKeys.h"
#include "HostRun.h"
#include "bk/Director.h"
#include "bk/Log.h"

namespace bk::host {

// --- input ---------------------------------------------------------------------------------------

bool Host::playScript() {
    // Quit does not cut the step short: it is delivered like the rest, and so are the events after
    // it. The returned true makes this step the run's last.
    bool quit = false;
    for (const TouchEvent& event : player_.eventsFor(frame_)) {
        if (event.kind == TouchEvent::Kind::Quit) quit = true;
        deliver(event, Lifecycle::Cause::Script);
    }
    return quit;
}

void Host::playAutoplay() {
    // A paused director takes no touches: the bot waits with it.
    if (!autoplayer_ || !Director::getInstance().isAnimating()) return;
    // With autoplayer_ empty while the bot's touches go out, deliver sees no bot, so the bot's own
    // Down does not call handBack.
    Autoplayer* bot = autoplayer_.release();  // its own touches are no player's
    for (const TouchEvent& event : bot->frame()) deliver(event, Lifecycle::Cause::Script);
    autoplayer_.reset(bot);
}

void Host::handBack(const char* what) {
    // Callers check that there is a bot. Moving it out first keeps deliver from coming back here
    // while the fingers are lifted; the bot is destroyed on return, so it does not resume later in
    // the run.
    std::unique_ptr<Autoplayer> bot = std::move(autoplayer_);
    for (const TouchEvent& event : bot->letGo()) deliver(event, Lifecycle::Cause::Script);
    bk::log("host: frame %ld: %s; the player takes over from the bot", frame_, what);
}

void Host::deliver(const TouchEvent& event, Lifecycle::Cause cause) {
    // The player's own touch ends the attract mode; the bot's fingers are lifted first.
    if (autoplayer_ && event.kind == TouchEvent::Kind::Down)
        handBack(cause == Lifecycle::Cause::Script ? "a touch of the script" : "a touch");
    session_.deliver(event, cause);
}

// Only the kind is set; the event's other fields keep their defaults.
void Host::deliverApp(TouchEvent::Kind kind, Lifecycle::Cause cause) {
    TouchEvent event;
    event.kind = kind;
    deliver(event, cause);
}

// What the session leaves to the desktop: the pointers' touches go where the script's and the
// bot's go, and a change of the lifecycle reaches the app (or, with no game, the director and
// the audio).
WindowSession::Setup Host::sessionSetup() {
    WindowSession::Setup setup;
    setup.logName = "host";
    setup.language = options_.language;
    setup.now = [] {
        return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    };
    setup.frame = [this] { return frame_; };
    setup.changed = [this](Lifecycle::Change change) { changed(change); };
    setup.localize = setup_.localize;
    // Without a game's switchScene the session's stays empty too, rather than being a function
    // that always fails.
    if (setup_.switchScene) {
        setup.switchScene = [this](const std::string& scene) {
            if (setup_.switchScene(scene)) {
                bk::log("host: frame %ld: to the scene %s", frame_, scene.c_str());
                // The session is told only after the game has switched; a refused scene leaves it
                // as it was and is just logged.
                session_.sceneStarted(scene);
            } else {
                bk::log("host: frame %ld: no scene \"%s\" to switch to", frame_, scene.c_str());
            }
        };
    }
    setup.keptRuns = [this] {
        return runStore_ ? runStore_->entries() : std::vector<RunStore::Entry>{};
    };
    setup.scoreLink = setup_.scoreLink;
    setup.shipName = setup_.shipName;
    // SDL's text input, with the input method's window by the field.
    setup.textInput = [](bool on, SDL_Rect field) {
        if (on) {
            SDL_SetTextInputRect(&field);
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    };
    // Goes through Host::deliver and not straight to the session, so that a pointer's Down also
    // ends the bot's play.
    setup.touched = [this](const PointerTouch& touch) {
        deliver(touchEventOf(touchPhaseOf(touch.kind), touch.id, touch.at),
                Lifecycle::Cause::Window);
    };
    return setup;
}

// Any change but ToBackground is handled as a return to the foreground, so None must not be
// passed.
void Host::changed(Lifecycle::Change change) {
    Director& director = Director::getInstance();
    const bool away = change == Lifecycle::Change::ToBackground;
    if (app_) {
        if (away) {
            app_->applicationDidEnterBackground();
        } else {
            app_->applicationWillEnterForeground();
        }
    } else if (away) {
        director.stopAnimation();
        director.audio().pauseAll();
    } else {
        director.startAnimation();
        director.audio().resumeAll();
    }
}

bool Host::pollWindow() {
    window_.fitDecorations(renderer_->window(), frame_);
    session_.follow(*renderer_);
    bool quit = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The session has first pick; the switch below sees only the events it does not take.
        if (session_.handle(e, renderer_->window())) continue;
        switch (e.type) {
            case SDL_QUIT:
                // The queue is still drained to its end; step delivers the Quit event once this
                // returns true.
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
    // A held key sends repeated key-downs; without this, holding M or F11 would toggle over and
    // over.
    if (key.repeat) return;
    // Any key pressed takes over from the bot, even one the host has no use for, and before the
    // key acts.
    if (down && autoplayer_) handBack("a key");
    const SDL_Keycode code = key.keysym.sym;
    if (down) {
        switch (hostKeyFor(code, (key.keysym.mod & KMOD_ALT) != 0, session_.canGoBack())) {
            case HostKey::Pause:
                deliverApp(TouchEvent::Kind::Pause, Lifecycle::Cause::Keyboard);
                return;
            case HostKey::Back:
                session_.goBack();
                return;
            case HostKey::Fullscreen:
                DesktopWindow::toggleFullscreen(renderer_->window());
                return;
            case HostKey::Mute:
                toggleMute();
                return;
            case HostKey::Overlay:
                overlay_.toggle();
                return;
            case HostKey::None:
                break;
        }
    }
}

void Host::handleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Follows the new size at once, so that events later in the same queue do not meet the
            // old one.
            session_.follow(*renderer_);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            deliverApp(TouchEvent::Kind::Background, Lifecycle::Cause::Window);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            deliverApp(TouchEvent::Kind::Foreground, Lifecycle::Cause::Window);
            break;
        default:
            break;
    }
}

void Host::toggleMute() {
    if (!mute_) return;
    mute_->setMuted(!mute_->muted());
    bk::log("host: sound %s", mute_->muted() ? "muted until the game closes" : "back on");
    // Read after the flip, so the log and the note tell the new state.
    session_.showNote(mute_->muted() ? Note::SoundOff : Note::SoundOn);
}

}  // namespace bk::host
