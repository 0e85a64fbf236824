/*
 * Every window event, script event and bot touch is funnelled through deliver, which changes the
 * lifecycle, holds the touch back, gives it to the back control, or reports it to the observers
 * and queues it to the Director. update releases held touches and then runs the Director's step;
 * follow and draw refit and present the scene, and drawLayers records the visible area that later
 * touches are measured against. sceneShown_ ties the rest together: it decides whether there is a
 * way back, which scene a board is for, and whether held touches outlive a scene change. Scene
 * switches go out through the host's switchScene callback, and the host is expected to answer with
 * sceneStarted.
 */
#include "WindowSession.h"

#include <algorithm>
#include <iterator>

#include "GamesPicker.h"
#include "MessageLog.h"
#include "RunBoard.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/Renderer.h"
#include "shared/GameFonts.h"

namespace bk::host {

namespace {
constexpr float kPickerFade = 0.3f;  // the main game's own fade to its shipyard
// Platform messages the session can answer itself, matched by exact name in answerThrough; other
// messages go to the platform answers.
constexpr const char* kMoreGamesMessage = "moreApps";
constexpr const char* kRankMessage = "popRank";
}  // namespace

// setup_ is declared before pointers_, so it is already filled when the sink is chosen here. The
// default sink captures this, so the session has to stay at one address for its whole life. When
// the host supplies its own sink, touches reach the game only if that sink passes them on to
// deliver.
WindowSession::WindowSession(Setup setup)
    : setup_(std::move(setup)),
      pointers_(
          setup_.touched ? setup_.touched : PointerTouches::Sink([this](const PointerTouch& touch) {
              deliver(touchEventOf(touchPhaseOf(touch.kind), touch.id, touch.at),
                      Lifecycle::Cause::Window);
          })) {}

void WindowSession::deliver(const TouchEvent& event, Lifecycle::Cause cause) {
    switch (event.kind) {
        case TouchEvent::Kind::Background:
            apply(lifecycle_.background(cause));
            return;
        case TouchEvent::Kind::Foreground:
            apply(lifecycle_.foreground(cause));
            return;
        case TouchEvent::Kind::Pause:
            // The observers never see a Pause event: apply reports the Background or Foreground
            // that the toggle led to.
            togglePause();
            return;
        case TouchEvent::Kind::Quit:
            tell(event);
            return;
        case TouchEvent::Kind::Down:
            // A tap ends the pause key's pause; the game never sees it.
            if (lifecycle_.pausedByKey()) {
                togglePause();
                return;
            }
            [[fallthrough]];
        default:
            // Holding comes before the back control and the observers, so a held touch is neither
            // recorded nor acted on until deliverHeld sends it through here again.
            if (holding()) {
                hold(event, cause);
                return;
            }
            if (backControlTook(touchPhaseOf(event.kind), event.id, {event.x, event.y})) return;
            // Observers hear of the touch before it is queued, and only once nothing above has
            // kept it.
            tell(event);
            Director::getInstance().queueTouch(touchPhaseOf(event.kind), event.id,
                                               {event.x, event.y});
    }
}

// --- touches held while the scene's files are on their way --------------------------------------

// The host's own screens take their touches at once.
bool WindowSession::holding() const {
    // While the back control is shown nothing is held, so the way out of an arcade scene works
    // even if its files are still loading.
    if (!setup_.holdTouches || !setup_.holdTouches() || backControlShown()) return false;
    const Scene* running = Director::getInstance().getRunningScene();
    // With no running scene the touches wait as well. An open board, run or service, carries
    // kRunBoardTag and lets them through.
    return !running || !running->getChildByTag(kRunBoardTag);
}

void WindowSession::hold(const TouchEvent& event, Lifecycle::Cause cause) {
    // Finger ids are reused from tap to tap, so this finds the events of one id, not of one
    // particular tap.
    const auto sameTouch = [&](const HeldTouch& held) { return held.event.id == event.id; };
    if (event.kind == TouchEvent::Kind::Down) {
        // The newest tap is the one the player means: those wholly before it are dropped.
        std::vector<int> down;
        // Replays the queue to find the fingers still down at its end. Held "down 0, up 0" leaves
        // none, so a new down clears the queue; held "down 0" leaves finger 0, so a down of finger
        // 1 joins it as a second finger of the same gesture.
        for (const HeldTouch& held : held_) {
            if (held.event.kind == TouchEvent::Kind::Down) down.push_back(held.event.id);
            if (held.event.kind == TouchEvent::Kind::Up ||
                held.event.kind == TouchEvent::Kind::Cancel)
                down.erase(std::remove(down.begin(), down.end(), held.event.id), down.end());
        }
        if (down.empty()) held_.clear();
    } else if (event.kind == TouchEvent::Kind::Move) {
        // Only where a finger moved to last matters; the queue stays a few events long.
        auto last = std::find_if(held_.rbegin(), held_.rend(), sameTouch);
        // Only a move that is this finger's latest held event is replaced, so a move never jumps
        // over its own down. "down 0, move 0" plus another move stays two events, with the newer
        // position. next(last).base() turns the reverse iterator into a forward one on the same
        // element, as erase needs.
        if (last != held_.rend() && last->event.kind == TouchEvent::Kind::Move)
            held_.erase(std::next(last).base());
    }
    if (held_.empty())
        bk::log("%s: frame %ld: the touches wait", setup_.logName.c_str(),
                setup_.frame ? setup_.frame() : 0L);
    held_.push_back({event, cause});
}

void WindowSession::deliverHeld() {
    // Checked at each step, so the touches go out at the first one where nothing holds them and
    // the app is in front.
    if (held_.empty() || holding() || lifecycle_.inBackground()) return;
    bk::log("%s: frame %ld: %zu held touch events go to the game", setup_.logName.c_str(),
            setup_.frame ? setup_.frame() : 0L, held_.size());
    // The queue is emptied before the loop because deliver can change held_ itself: it may hold a
    // touch again, and a scene change clears the queue. Iterating held_ directly would then use
    // invalid iterators.
    const std::vector<HeldTouch> held = std::move(held_);
    held_.clear();
    for (const HeldTouch& touch : held) deliver(touch.event, touch.cause);
}

void WindowSession::tell(TouchEvent event) const {
    if (observers_.empty()) return;
    // The step is stamped at the moment of telling, on this by-value copy. A tap held at step 40
    // and released at step 95 is observed with frame 95, which is the step a replay has to deliver
    // it at.
    event.frame = setup_.frame ? setup_.frame() : 0;
    for (const Observer& observer : observers_) observer(event);
}

bool WindowSession::handle(const SDL_Event& event, SDL_Window* window) {
    // A field with the keyboard takes every key: Escape there closes it and pauses nothing.
    if (ServiceBoard* board = serviceBoard_.get())
        if (board->entering() && board->takeEvent(event)) return true;
    // Tested before pointers_ gets the event, so the press that ends the pause is not turned into
    // a touch.
    if (lifecycle_.pausedByKey() && PointerTouches::isPress(event)) {
        togglePause();  // the tap that ends the pause is not the game's
        return true;
    }
    return pointers_.handle(event, pointerView(window), lifecycle_.inBackground());
}

PointerTouches::View WindowSession::pointerView(SDL_Window* window) const {
    return {window, sceneFit_.layout(), sceneFit_.fit(),
            Director::getInstance().getDesignResolutionSize().width};
}

void WindowSession::follow(Renderer& renderer) {
    int w = 0, h = 0;
    // Remembered for keyboardToField, which is called from the board and has no renderer at hand.
    window_ = renderer.window();
    SDL_GetWindowSizeInPixels(renderer.window(), &w, &h);
    sceneFit_.follow({static_cast<float>(w), static_cast<float>(h)}, Director::getInstance(),
                     renderer);
}

Size WindowSession::visibleInPoints() const {
    return sceneFit_.layoutInPoints(Director::getInstance().getDesignResolutionSize().width);
}

void WindowSession::update(float dt) {
    // Held touches are queued before the loop runs, so they belong to this step and not to the
    // next.
    deliverHeld();
    Director::getInstance().mainLoop(dt);
}

void WindowSession::draw(Renderer& renderer, Size visible,
                         const std::function<void()>& beforePresent) {
    renderer.beginFrame();
    Director::getInstance().drawScene(renderer);
    // The layers come after the scene so they cover it, and beforePresent comes after them so it
    // finds the finished picture, before endFrame.
    drawLayers(renderer, visible);
    if (beforePresent) beforePresent();
    renderer.endFrame();
}

void WindowSession::drawLayers(Renderer& renderer, Size visible) {
    // An empty area leaves drawn_ as it was, so touches keep being measured against the last real
    // frame.
    if (visible.width <= 0) return;
    drawn_ = visible;
    if (backControlShown()) back_.draw(renderer, visible);
    if (lifecycle_.pausedInSight()) pausedFrame_.draw(renderer, visible, setup_.language);
    // The same clock as in showNote; with none set both read 0.
    const double now = setup_.now ? setup_.now() : 0;
    if (note_.showing(now)) note_.draw(renderer, visible, now);
}

void WindowSession::showNote(Note note) {
    const std::string text = noteText(note, setup_.language, setup_.pictureFolder);
    bk::log("%s: note \"%s\"", setup_.logName.c_str(), text.c_str());
    note_.show(text, game::fontForLanguage(setup_.language), setup_.now ? setup_.now() : 0);
}

void WindowSession::answerThrough(MessageLog& log, std::optional<PlatformAnswers> answers) {
    MessageLog::Answer others;
    // A score service's address, when set, is Rank's answer; until then, the player's own board.
    const bool rankLinked = answers && answers->linked(kRankMessage);
    // Moves the answers out, so rankLinked has to be worked out before this line.
    if (answers) others = answerWith(std::move(*answers), [this](Note note) { showNote(note); });
    // The closure captures this, so the session must outlive the log's use of it. setup_ is read
    // when a message arrives, so a link given later through linkScores counts, whereas rankLinked
    // is fixed now.
    log.setAnswer([this, others, rankLinked](const bk::PlatformMessage& message) {
        if (message.name == kMoreGamesMessage && setup_.switchScene) {
            openGamesPicker();
            return;
        }
        // Rank is tried in order: a linked address goes to the platform answers, then a configured
        // score service, then the kept runs. With none of these it falls through to the answers,
        // if there are any.
        if (message.name == kRankMessage && !rankLinked) {
            if (setup_.scoreLink && setup_.scoreLink->configured()) {
                openServiceBoard();
                return;
            }
            if (setup_.keptRuns) {
                openRunBoard();
                return;
            }
        }
        if (others) others(message);
    });
}

// --- the host's screens and the way back --------------------------------------------------------

// A touch that begins on the back control is the control's, and never reaches the game.
bool WindowSession::backControlTook(TouchPhase phase, int id, Vec2 at) {
    // A press already begun on the control is followed to its end even if the control has been
    // hidden since, so the game does not get the tail of a touch it never saw begin.
    if (!backControlShown() && !back_.pressed()) return false;
    switch (back_.touch(phase, id, at, touchArea())) {
        case BackControl::Outcome::Passed:
            return false;
        case BackControl::Outcome::Taken:
            return true;
        case BackControl::Outcome::Tapped:
            goBack();
            return true;
    }
    return false;
}

// Touches are in the running scene's design points; before a frame is drawn, the director's.
Size WindowSession::touchArea() const {
    return drawn_.width > 0 ? drawn_ : Director::getInstance().getWinSize();
}

void WindowSession::sceneStarted(const std::string& name) {
    // Starting the same scene again keeps its held touches; only a different name drops them,
    // along with a press on the back control.
    if (name != sceneShown_) {
        back_.drop();
        // What was tapped on the scene before is not the next one's.
        if (!held_.empty())
            bk::log("%s: %zu held touch events dropped for %s", setup_.logName.c_str(),
                    held_.size(), name.c_str());
        held_.clear();
    }
    sceneShown_ = name;
}

bool WindowSession::canGoBack() const {
    // Wider than backControlShown: it includes the picker and also holds during a transition.
    if (!setup_.switchScene || lifecycle_.inBackground()) return false;
    return isArcadeScene(sceneShown_) || sceneShown_ == kGamesPickerScreen;
}

bool WindowSession::backControlShown() const {
    return setup_.switchScene && isArcadeScene(sceneShown_) && !lifecycle_.inBackground() &&
           !Director::getInstance().isInTransition();
}

void WindowSession::openGamesPicker() {
    showPicker(AddressStep::Push);
}

void WindowSession::showPicker(std::optional<AddressStep> step) {
    if (!setup_.switchScene) return;  // its cards would lead nowhere
    PickerSetup picker;
    picker.language = setup_.language;
    // The picker's callbacks capture this and run later, on a tap of a card or of its way back.
    picker.localize = setup_.localize;
    picker.start = [this](const std::string& scene) {
        // From the picker's entry: Back from the scene leads to the title, not to the picker.
        startScene(scene, AddressStep::Replace);
    };
    picker.back = [this] { goBack(); };
    bk::log("%s: the games picker", setup_.logName.c_str());
    Director::getInstance().replaceSceneWithFade(makeGamesPicker(std::move(picker)), kPickerFade);
    // The session puts the picker up itself, without switchScene, so it also records the new
    // screen itself.
    sceneStarted(kGamesPickerScreen);
    // No step means the address has already moved and must not be changed again.
    if (step && setup_.addressFollows) setup_.addressFollows(kGamesPickerScreen, *step);
}

std::string WindowSession::boardScene() const {
    // Before any scene has been named, the boards are the main game's.
    return sceneShown_.empty() ? kMainGameScene : sceneShown_;
}

std::string WindowSession::boardTitle(const std::string& scene) const {
    for (const ArcadeScene& arcade : arcadeScenes())
        if (scene == arcade.name) return arcade.title;
    return scene == kMainGameScene ? "Brakkel" : scene;
}

namespace {
// Both boards go the same way.
std::function<void()> closeBoard(const std::string& logName, const char* which) {
    return [logName, which] {
        bk::log("%s: the %s closed", logName.c_str(), which);
        // The board is looked up by tag when it closes, so no pointer to it is kept; if the scene
        // has changed meanwhile and has no board, nothing is removed.
        if (Scene* shown = Director::getInstance().getRunningScene())
            if (Node* up = shown->getChildByTag(kRunBoardTag)) up->removeFromParent();
    };
}
}  // namespace

void WindowSession::openRunBoard() {
    Scene* running = Director::getInstance().getRunningScene();
    if (!running) return;
    if (running->getChildByTag(kRunBoardTag)) return;  // already up
    const std::string scene = boardScene();
    BoardSetup board;
    board.language = setup_.language;
    board.localize = setup_.localize;
    board.title = boardTitle(scene);
    // keptRuns must be set by now; answerThrough checks it before opening this board.
    board.rows = boardRows(setup_.keptRuns(), scene);
    board.close = closeBoard(setup_.logName, "run board");
    bk::log("%s: the run board of %s (%zu runs)", setup_.logName.c_str(), scene.c_str(),
            board.rows.size());
    running->addChild(makeRunBoard(std::move(board)), kRunBoardZ, kRunBoardTag);
}

void WindowSession::openServiceBoard() {
    Scene* running = Director::getInstance().getRunningScene();
    if (!running || !setup_.scoreLink) return;
    if (running->getChildByTag(kRunBoardTag)) return;  // already up
    const std::string scene = boardScene();
    ServiceBoardSetup board;
    board.language = setup_.language;
    board.localize = setup_.localize;
    board.link = setup_.scoreLink;
    board.scene = scene;
    board.title = boardTitle(scene);
    // Without kept runs the local rows simply stay empty.
    if (setup_.keptRuns) board.localRows = boardRows(setup_.keptRuns(), scene);
    if (scene == kMainGameScene) board.shipName = setup_.shipName;
    board.close = closeBoard(setup_.logName, "service board");
    board.textInput = [this](bool on, Rect field) { keyboardToField(on, field); };
    bk::log("%s: the service board of %s", setup_.logName.c_str(), scene.c_str());
    Ref<ServiceBoard> made = makeServiceBoard(std::move(board));
    // Kept so that handle, textEntryActive and textEntered can reach the name field; each of them
    // checks the handle for null first.
    serviceBoard_ = made;
    running->addChild(made, kRunBoardZ, kRunBoardTag);
}

bool WindowSession::textEntryActive() const {
    const ServiceBoard* board = serviceBoard_.get();
    return board && board->entering();
}

void WindowSession::textEntered(const std::string& text, TextStep step) {
    ServiceBoard* board = serviceBoard_.get();
    if (!board || !board->entering()) return;
    // The text goes in before the submit, so what is submitted is the box's final content.
    board->entryText(text);
    if (step == TextStep::Submit) board->submitEntry();
    if (step == TextStep::Cancel) board->cancelEntry();
}

// The field's design rectangle as the window's coordinates (origin top-left), where the input
// method puts its window and the page its text box.
void WindowSession::keyboardToField(bool on, Rect field) {
    if (!setup_.textInput) return;
    // Stays all zero until a scene has been laid out, but the on or off still reaches the host.
    SDL_Rect at{0, 0, 0, 0};
    const Size layout = sceneFit_.layout();
    const float designWidth = Director::getInstance().getDesignResolutionSize().width;
    if (layout.width > 0 && designWidth > 0) {
        const FrameFit& fit = sceneFit_.fit();
        // Window pixels per design point. A layout 960 wide with a design width of 320 and a fit
        // scale of 1 gives 3.
        const float s = fit.scale * layout.width / designWidth;
        float px = 1, py = 1;  // window pixels to its coordinates
        if (window_) {
            int w = 0, h = 0, pw = 0, ph = 0;
            SDL_GetWindowSize(window_, &w, &h);
            SDL_GetWindowSizeInPixels(window_, &pw, &ph);
            // Guards the divisions; without a usable window size, pixels and coordinates count as
            // equal.
            if (w > 0 && h > 0) {
                px = static_cast<float>(pw) / static_cast<float>(w);
                py = static_cast<float>(ph) / static_cast<float>(h);
            }
        }
        // Design y grows upwards and window y downwards, so the field's upper edge is subtracted
        // from the bottom of the fitted layout. With s = 3, no offset and a layout 1440 high, a
        // 240x30 field at (40, 300) starts at pixel 120, 1440 - 330 * 3 = 450. At two pixels per
        // coordinate the rectangle becomes 60, 225, 360, 45.
        const float left = fit.x + field.origin.x * s;
        const float top =
            fit.y + layout.height * fit.scale - (field.origin.y + field.size.height) * s;
        at = {static_cast<int>(left / px), static_cast<int>(top / py),
              static_cast<int>(field.size.width * s / px),
              static_cast<int>(field.size.height * s / py)};
    }
    bk::log("%s: text input %s", setup_.logName.c_str(), on ? "on" : "off");
    setup_.textInput(on, at);
}

void WindowSession::goBack() {
    bk::log("%s: back to the main game from %s", setup_.logName.c_str(), sceneShown_.c_str());
    startScene(kMainGameScene, AddressStep::Back);
}

void WindowSession::startScene(const std::string& scene, std::optional<AddressStep> step) {
    if (!setup_.switchScene) return;
    setup_.switchScene(scene);
    if (step && setup_.addressFollows) setup_.addressFollows(scene, *step);
}

void WindowSession::followAddress(const std::string& scene) {
    // An address naming the screen already shown does nothing, so the scene is not restarted.
    if (scene == sceneShown_ || !setup_.switchScene) return;
    if (scene == kGamesPickerScreen) {
        // The history has already moved, so both branches pass no step; a step here would add or
        // replace an entry on top of the player's own Back or Forward.
        showPicker(std::nullopt);
    } else {
        startScene(scene, std::nullopt);
    }
}

void WindowSession::apply(Lifecycle::Change change) {
    // A call that leaves the lifecycle where it was is neither logged nor observed, and the host
    // is not told.
    if (change == Lifecycle::Change::None) return;
    const long frame = setup_.frame ? setup_.frame() : 0;
    if (change == Lifecycle::Change::ToBackground) {
        // Live touches end before the observers and the host hear of the background.
        pointers_.cancelAll();  // a phone takes every finger away
        bk::log("%s: frame %ld: to the background", setup_.logName.c_str(), frame);
    } else {
        bk::log("%s: frame %ld: back to the foreground", setup_.logName.c_str(), frame);
    }
    // Built afresh from the change, so a pause by key, by script or by the window looks the same
    // to the observers; tell fills in the frame.
    TouchEvent event;
    event.kind = change == Lifecycle::Change::ToBackground ? TouchEvent::Kind::Background
                                                           : TouchEvent::Kind::Foreground;
    tell(event);
    if (setup_.changed) setup_.changed(change);
}

}  // namespace bk::host
