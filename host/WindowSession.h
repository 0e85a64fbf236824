#pragma once
// The session of a game in a window, which every window host drives (the desktop's window, the
// page's canvas): the app's lifecycle, the pause and the picture over a paused scene, the
// pointers as touches, the scene fitted into the window, the game's step, every event on its
// way to the game, and the notes the platform answers bring. A host adds only its own glue:
// where its events, time and services come from, and what else it does when the app goes away
// or comes back.
//
//   WindowSession::Setup setup;
//   setup.logName = "web";
//   setup.now = [] { return emscripten_get_now() / 1000; };
//   setup.frame = [&] { return step; };
//   setup.changed = [&](Lifecycle::Change change) { ... the app's calls ... };
//   WindowSession session(std::move(setup));
//   session.observe([&](const TouchEvent& e) { ... what reached the game, at step e.frame ... });
//   // each step (StepClock): at the first of a display frame, the window's events
//   while (SDL_PollEvent(&e)) if (!session.handle(e, window)) ...;  // the host's own events
//   session.deliver(event, Lifecycle::Cause::Script);                // a script's, a bot's
//   session.update(StepClock::kStep);
//   // after the display frame's last step
//   session.follow(renderer);
//   session.draw(renderer, session.visibleInPoints());
#include <SDL.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BackControl.h"
#include "Lifecycle.h"
#include "NoteOverlay.h"
#include "PausedFrame.h"
#include "PlatformAnswers.h"
#include "PointerTouches.h"
#include "RunStore.h"
#include "SceneFit.h"
#include "ScoreLink.h"
#include "ServiceBoard.h"
#include "TouchScript.h"
#include "bk/Geometry.h"

namespace bk {
class Renderer;
}

namespace bk::host {

class MessageLog;

// The screen of the host's games picker, named as a scene is.
inline constexpr const char* kGamesPickerScreen = "games";
inline constexpr const char* kMainGameScene = "main";
// What the page's history does when the player moves: a new entry for the screen entered, the
// entry replaced (the picker's card: Back from the scene leads to the title), or the entry left.
enum class AddressStep { Push, Replace, Back };

class WindowSession {
public:
    struct Setup {
        std::string logName = "host";  // what the session's log lines start with
        std::string language = "en";   // of the pause picture and the notes
        // Where a kept picture goes, named in its note ("Pictures", "Downloads").
        std::string pictureFolder = "Pictures";
        std::function<double()> now;  // seconds on a steady clock, for the notes
        // The step running (or, between steps, the next to run): the step of each event
        // delivered, and of the log's lines.
        std::function<long()> frame;
        // The host's part of the app going away or coming back, after the session's own (every
        // live touch cancelled, the log line): the app's calls and what the host adds.
        std::function<void(Lifecycle::Change)> changed;
        // Where the pointers' touches go before deliver (the desktop's bot hands over there);
        // unset, straight to deliver.
        PointerTouches::Sink touched;
        // The game's text for an English one, for the host's own screens; unset, English.
        std::function<std::string(const std::string&)> localize;
        // Starts a first scene of the game in place of the running one, as a first scene starts
        // (the picker's cards, the way back to the main game); the host calls sceneStarted when
        // it goes. Unset (no game), More Games opens no picker and there is no way back.
        std::function<void(const std::string& scene)> switchScene;
        // The page's address following the player (the history): unset on the desktop.
        std::function<void(const std::string& scene, AddressStep step)> addressFollows;
        // The run records kept on this device, for the board the Rank button opens while no
        // score service is set; unset, the button's note says it is not available.
        std::function<std::vector<RunStore::Entry>()> keptRuns;
        // The line to the score service; null, or not configured: Rank shows the kept runs.
        ScoreLink* scoreLink = nullptr;
        // The main game's ship by its index, as the service's board shows it.
        std::function<std::string(int ship)> shipName;
        // The board's name field takes the keyboard (on) or gives it back: the host's text input
        // (SDL's, the page's text box), `field` in the window's coordinates as SDL's are.
        std::function<void(bool on, SDL_Rect field)> textInput;
        // While true, the touches on the scene wait in the session, in order, and reach the
        // game (and the observers, so a run's record has them there) at the first step after
        // (the page's main game on its title while the files past it are on their way). Only the
        // newest tap waits: a touch that begins with none held down drops those before it.
        // Unset, touches never wait.
        std::function<bool()> holdTouches;
    };
    // Called with each event as it reached the game, its step in `frame`: a touch as it was
    // queued to the director, `background` or `foreground` as the app went away or came back
    // (whatever caused it: a script's event, the pause key, the window), `quit` as the run
    // ended. A tap that only ended the pause is its `foreground`; nothing is called for an
    // event that changed nothing.
    using Observer = std::function<void(const TouchEvent&)>;

    explicit WindowSession(Setup setup);

    // Every event reaches the game through here, at the step running: a touch goes to the
    // director (the tap that ends the pause key's pause only ends it), `background`,
    // `foreground` and `pause` change the lifecycle by `cause`, `quit` is only observed (the
    // host ends the run).
    void deliver(const TouchEvent& event, Lifecycle::Cause cause);
    // Adds an observer; each is called in the order added.
    void observe(Observer observer) { observers_.push_back(std::move(observer)); }

    const Lifecycle& lifecycle() const { return lifecycle_; }

    // One event of the window: true when the session took it (the tap that ends the pause key's
    // pause, which the game never sees, or a pointer's event); the host handles the rest.
    bool handle(const SDL_Event& event, SDL_Window* window);
    PointerTouches::View pointerView(SDL_Window* window) const;

    // The window as it is now: the next scene is laid out for it, the running one fitted in.
    void follow(Renderer& renderer);
    const SceneFit& sceneFit() const { return sceneFit_; }
    // The frame the running scene was laid out for, in design points.
    Size visibleInPoints() const;

    // The game's step: the touches held until now delivered (unless still held, or the app is
    // away), then the director's update by `dt` seconds. Then the frame drawn (the scene,
    // the pause picture and the note over it, whose visible area is `visible` design points),
    // `beforePresent` (what the host adds, while the pixels are still there) and shown.
    void update(float dt);
    void draw(Renderer& renderer, Size visible, const std::function<void()>& beforePresent = {});

    // The note of an answer or a host key, shown over the scene for a while.
    void showNote(Note note);
    const NoteOverlay& note() const { return note_; }
    // The app's half of the messages `log` passes on: More Games opens the games picker, and
    // `answers`, when given, does the rest and the session shows their notes.
    void answerThrough(MessageLog& log, std::optional<PlatformAnswers> answers);

    // The scene (or the picker) the host has just started, by its name in the game's table.
    void sceneStarted(const std::string& name);
    const std::string& sceneShown() const { return sceneShown_; }
    // The games picker in place of the running scene.
    void openGamesPicker();
    // The board of the player's own best runs of the running scene, over it.
    void openRunBoard();
    // The line to the score service once the host has made it (after the session); null: none.
    void linkScores(ScoreLink* link) { setup_.scoreLink = link; }
    // The score service's board of the running scene, over it.
    void openServiceBoard();
    // Whether a field of the host's screens has the keyboard: every key and text event is
    // then the field's, and none reaches the game.
    bool textEntryActive() const;
    // The page's text box, which stands in for SDL's text input there: the text it holds now,
    // and whether Enter (Submit) or Escape (Cancel) ended it.
    enum class TextStep { Edit, Submit, Cancel };
    void textEntered(const std::string& text, TextStep step);
    // From an arcade scene or the picker back to the main game, at its title.
    void goBack();
    // Whether the player can go back now (an arcade scene or the picker, not paused): Escape
    // and Backspace then go back instead of pausing.
    bool canGoBack() const;
    bool backControlShown() const;
    // The page's address moved (its Back and Forward buttons): show what it names.
    void followAddress(const std::string& scene);

private:
    void togglePause() { apply(lifecycle_.toggle()); }
    void apply(Lifecycle::Change change);
    void tell(TouchEvent event) const;
    bool holding() const;
    void hold(const TouchEvent& event, Lifecycle::Cause cause);
    void deliverHeld();
    bool backControlTook(TouchPhase phase, int id, Vec2 at);
    void drawLayers(Renderer& renderer, Size visible);
    void startScene(const std::string& scene, std::optional<AddressStep> step);
    std::string boardScene() const;
    std::string boardTitle(const std::string& scene) const;
    void keyboardToField(bool on, Rect field);
    void showPicker(std::optional<AddressStep> step);
    Size touchArea() const;

    Setup setup_;
    std::vector<Observer> observers_;
    Lifecycle lifecycle_;
    PointerTouches pointers_;
    SceneFit sceneFit_;
    NoteOverlay note_;
    PausedFrame pausedFrame_;
    BackControl back_;
    std::string sceneShown_;
    Size drawn_;                    // the visible design points of the last frame drawn
    SDL_Window* window_ = nullptr;  // the one followed
    Handle<ServiceBoard> serviceBoard_;
    struct HeldTouch {
        TouchEvent event;
        Lifecycle::Cause cause;
    };
    std::vector<HeldTouch> held_;  // while holdTouches says so
};

}  // namespace bk::host
