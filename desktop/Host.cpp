#include "Host.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "DemoScene.h"
#include "FolderLock.h"
#include "HostParts.h"
#include "MessageLog.h"
#include "MuteSwitch.h"
#include "QuietAudioLibrary.h"
#include "SceneRegistry.h"
#include "TouchScript.h"
#include "WindowPlace.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Label.h"
#include "bk/Log.h"
#include "bk/ParticleSystem.h"
#include "bk/Renderer.h"
#include "bk/SdlAudio.h"
#include "bk/Settings.h"

namespace bk::host {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kWindowTitle = "Brakkel";
constexpr float kDesignWidth = 320, kDesignHeight = 480;
constexpr float kContentScale = 2.0f;
// Waking a little before the frame is due leaves the rest to vsync where there is one.
constexpr auto kPacingMargin = std::chrono::milliseconds(1);
constexpr long kFramesToFitWindow = 120;

void sayError(const std::string& line) {
    std::fprintf(stderr, "brakkel: %s\n", line.c_str());
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] != '\0';
}

std::string executableDir() {
    char* base = SDL_GetBasePath();  // needs no SDL_Init
    std::string dir = base ? base : "";
    SDL_free(base);
    return dir;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// SIGTERM or SIGINT asks the run to end after the current frame, saving the settings as a closed
// window does. The handlers go back to the default once they fired, so a second signal ends the
// process at once.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int number) {
    stopSignal = number;
}

class StopSignals {
public:
    StopSignals() {
        stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        sigaction(SIGTERM, &action, &oldTerm_);
        sigaction(SIGINT, &action, &oldInt_);
        // SDL's own handlers would only queue a quit event, which a headless run never reads.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    }
    ~StopSignals() {
        sigaction(SIGTERM, &oldTerm_, nullptr);
        sigaction(SIGINT, &oldInt_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    static int pending() { return stopSignal; }

private:
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
};

class Host {
public:
    Host(const HostOptions& options, const HostSetup& setup)
        : options_(options), setup_(setup), shots_(options.shots) {}
    ~Host() { shutDown(); }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    int run();

private:
    int openOutputs();
    int lockDataFolder();
    int openDisplay();
    int openRenderer();
    void fitDecorations();
    void rememberWindowPlace();
    void setUpDirector();
    bool startGame();
    void minimalStartUp();
    void loop();
    int finish();
    void shutDown();

    // Input of one frame.
    bool pollWindow();  // true when the window was closed
    bool playScript();  // true when the script quits
    void deliver(const TouchEvent& event, Lifecycle::Cause cause);
    void liveTouch(TouchEvent::Kind kind, int id, Vec2 designPoint);
    void apply(Lifecycle::Change change);
    void cancelLiveTouches();
    Vec2 windowToDesign(float x, float y) const;
    Vec2 fingerToDesign(float nx, float ny) const;
    bool onCanvas(Vec2 designPoint) const;  // not in a band beside a fitted scene
    void handleKey(const SDL_KeyboardEvent& key, bool down);
    void handleWindowEvent(const SDL_WindowEvent& event);
    void followWindowShape();
    void toggleFullscreen();
    void toggleMute();
    void drawOverlay(Clock::duration frameTime);

    bool shouldDraw(bool shotDue) const;
    void writeShots(bool last);
    void logAudio();
    void pace(Clock::time_point frameStart) const;

    bool reportOutputFailures();

    const HostOptions& options_;
    const HostSetup& setup_;
    StopSignals signals_;
    ShotPlan shots_;
    long frame_ = 0;
    bool shotFailed_ = false;

    std::unique_ptr<FILE, FileCloser> logFile_;
    TouchScriptPlayer player_;
    std::unique_ptr<TouchScriptWriter> recorder_;
    std::unique_ptr<MessageLog> messages_;  // handed to the director
    std::string dataDir_;
    std::unique_ptr<FolderLock> folderLock_;
    bool videoInit_ = false;
    SDL_Rect usable_{0, 0, 0, 0};  // the screen's usable area, for the window size
    bool decorationsFitted_ = false;
    std::optional<WindowPlace> remembered_;  // where the window opened from window.json
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<bk::Application> app_;
    RecordingAudio* recordingAudio_ = nullptr;  // headless, owned by the director
    std::size_t audioCallsLogged_ = 0;
    DrawPolicy drawPolicy_ = DrawPolicy::EveryFrame;

    Lifecycle lifecycle_;
    std::map<int, Vec2> liveTouches_;  // live touches down, by id, at their last place
    bool mouseDown_ = false;
    bool leftKeyDown_ = false, rightKeyDown_ = false;
    FingerIds fingers_;
    // The running scene keeps the frame it was laid out for; a resized window shows it whole
    // through fit_, and the next scene is laid out for the window as it is then.
    const Scene* layoutScene_ = nullptr;
    Size layout_{0, 0};
    FrameFit fit_;
    MuteSwitch* mute_ = nullptr;  // owned by the director
    bool overlayShown_ = false;
    Ref<LabelSystem> overlay_;
    Clock::duration overlayWork_{};
    Clock::time_point overlaySince_{};
    int overlayFrames_ = 0;
    bool directorMade_ = false;
    bool shutDown_ = false;
};

int Host::run() {
    // Until the set-up has worked, what the engine logs to standard error is held back: a
    // failure is told in one line of our own, and the held lines matter only on success.
    std::vector<std::string> held;
    if (options_.logFile.empty()) {
        bk::setLogSink([&held](const std::string& line) { held.push_back(line); });
    }
    int rc = openOutputs();
    if (rc == kExitOk && !options_.headless) rc = openDisplay();
    if (rc == kExitOk) rc = openRenderer();
    if (options_.logFile.empty()) {
        bk::setLogSink({});
        if (rc == kExitOk) {
            for (const std::string& line : held) bk::log("%s", line.c_str());
        }
    }
    if (rc != kExitOk) return rc;
    setUpDirector();
    if (!startGame()) return kExitFailed;
    loop();
    return finish();
}

// --- set-up ----------------------------------------------------------------------------------

int Host::openOutputs() {
    if (!options_.logFile.empty()) {
        logFile_.reset(std::fopen(options_.logFile.c_str(), "w"));
        if (!logFile_) {
            sayError("--log: cannot write '" + options_.logFile + "' (" + std::strerror(errno) +
                     ")");
            return kExitUsage;
        }
        FILE* file = logFile_.get();
        bk::setLogSink([file](const std::string& line) {
            std::fprintf(file, "%s\n", line.c_str());
            std::fflush(file);
        });
    }
    for (const ShotRequest& shot : options_.shots) {
        if (const std::string why = whyFileUnwritable(shot.file); !why.empty()) {
            sayError("--shot: cannot write '" + shot.file + "' (" + why + ")");
            return kExitUsage;
        }
    }
    if (!options_.inputFile.empty()) {
        TouchScriptResult script = readTouchScript(options_.inputFile);
        if (!script.ok()) {
            sayError(script.error);
            return kExitUsage;
        }
        player_ = TouchScriptPlayer(std::move(script.events));
    }
    if (!options_.recordFile.empty()) {
        recorder_ = std::make_unique<TouchScriptWriter>(options_.recordFile);
        if (!recorder_->opened()) {
            sayError("--record: cannot write '" + options_.recordFile + "'");
            return kExitUsage;
        }
    }
    messages_ = std::make_unique<MessageLog>([this] { return frame_; }, options_.messagesFile);
    if (!options_.messagesFile.empty() && !messages_->writesFile()) {
        sayError("--messages: cannot write '" + options_.messagesFile + "'");
        return kExitUsage;
    }

    directorMade_ = true;
    FileUtils& files = Director::getInstance().files();
    dataDir_ = options_.dataDir.empty()
                   ? defaultDataDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))
                   : options_.dataDir;
    std::string why = files.setWritablePath(dataDir_) ? whyFolderUnwritable(dataDir_)
                                                      : std::string("cannot make it");
    if (!why.empty()) {
        if (!options_.dataDir.empty()) {
            sayError("--data: cannot write in the folder '" + dataDir_ + "' (" + why + ")");
            return kExitUsage;
        }
        bk::log("host: cannot write in %s (%s); this run's settings stay in memory",
                dataDir_.c_str(), why.c_str());
        dataDir_.clear();
        return kExitOk;
    }
    return lockDataFolder();
}

// Two hosts saving into one folder would each write over the other's settings.
int Host::lockDataFolder() {
    folderLock_ = std::make_unique<FolderLock>(dataDir_);
    switch (folderLock_->state()) {
        case FolderLock::State::Held:
            break;
        case FolderLock::State::Busy:
            if (!options_.dataDir.empty()) {
                sayError("--data: the folder '" + dataDir_ + "' is in use by another brakkel");
                return kExitUsage;
            }
            bk::log("host: %s is in use by another brakkel; this run's settings stay in memory",
                    dataDir_.c_str());
            dataDir_.clear();
            break;
        case FolderLock::State::Failed:
            bk::log("host: cannot lock the data folder (%s); going on without the lock",
                    folderLock_->error().c_str());
            break;
    }
    return kExitOk;
}

int Host::openDisplay() {
    const bool driverChosen = isSet("SDL_VIDEODRIVER");
    if (!driverChosen && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        sayError(
            "no display (DISPLAY and WAYLAND_DISPLAY are unset); use --headless to run "
            "without a window");
        return kExitUsage;
    }
    // Touch screens give finger events; mouse events made from them would be a second finger.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        sayError(std::string("no display (") + SDL_GetError() +
                 "); use --headless to run without a window");
        return kExitUsage;
    }
    videoInit_ = true;
    return kExitOk;
}

int Host::openRenderer() {
    if (options_.headless) {
        const Size size{static_cast<float>(options_.width), static_cast<float>(options_.height)};
        renderer_ = Renderer::createOffscreen(size);
        if (!renderer_) {
            sayError(std::string("cannot draw offscreen (") + SDL_GetError() + ")");
            return kExitFailed;
        }
        drawPolicy_ = drawPolicyFromEnv(std::getenv("BRAKKEL_DRAW"));
        return kExitOk;
    }
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
    PixelSize size = chooseWindowSize(options_, usable.w, usable.h);
    if (!options_.sizeGiven) {
        remembered_ =
            placeOnScreen(readWindowPlace(dataDir_), {usable.x, usable.y, usable.w, usable.h}, {});
        if (remembered_) size = {remembered_->width, remembered_->height};
    }
    renderer_ = Renderer::createWindow(
        kWindowTitle, {static_cast<float>(size.width), static_cast<float>(size.height)});
    if (!renderer_) {
        sayError(std::string("cannot open a window (") + SDL_GetError() +
                 "); use --headless to run without one");
        return kExitUsage;
    }
    if (remembered_) SDL_SetWindowPosition(renderer_->window(), remembered_->x, remembered_->y);
    usable_ = usable;
    return kExitOk;
}

// The usable area includes the window's title bar and frame, which are known only once the
// window manager has framed the window: until then (a few frames) this is tried again.
void Host::fitDecorations() {
    if (decorationsFitted_) return;
    if (options_.sizeGiven || usable_.w <= 0 || usable_.h <= 0 || frame_ > kFramesToFitWindow) {
        decorationsFitted_ = true;
        return;
    }
    SDL_Window* window = renderer_->window();
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
        decorationsFitted_ = true;  // not supported here
        return;
    }
    if (top + left + bottom + right == 0) return;  // not framed yet
    decorationsFitted_ = true;
    if (remembered_) {
        // Wholly on the screen with its frame; too big with it, the default fit below.
        const auto place = placeOnScreen(remembered_, {usable_.x, usable_.y, usable_.w, usable_.h},
                                         {top, left, bottom, right});
        if (place) {
            // Set again once framed: some window managers put the frame, not the inside, where
            // the window first asked to be.
            int x = 0, y = 0;
            SDL_GetWindowPosition(window, &x, &y);
            if (x != place->x || y != place->y) SDL_SetWindowPosition(window, place->x, place->y);
            return;
        }
    }
    const PixelSize fit =
        chooseWindowSize(options_, usable_.w - left - right, usable_.h - top - bottom);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (fit.width >= w && fit.height >= h) return;
    bk::log("host: window %d x %d to fit the screen with its frame", fit.width, fit.height);
    SDL_SetWindowSize(window, fit.width, fit.height);
    // Centred with its frame, which SDL's own centring leaves out.
    SDL_SetWindowPosition(window, usable_.x + left + (usable_.w - left - right - fit.width) / 2,
                          usable_.y + top + (usable_.h - top - bottom - fit.height) / 2);
}

void Host::setUpDirector() {
    Director& director = Director::getInstance();
    director.setRenderer(renderer_.get());
    director.setFrameSize(renderer_->pixelSize());

    const char* contentEnv = std::getenv("BRAKKEL_CONTENT");
    const std::string content =
        findContentDir(contentEnv, executableDir(), setup_.builtInContentDir);
    if (contentEnv && contentEnv[0] != '\0' && content.rfind(contentEnv, 0) != 0) {
        bk::log("host: BRAKKEL_CONTENT '%s' is not a folder; ignored", contentEnv);
    }
    if (content.empty()) {
        bk::log("host: no content folder found; pictures and sounds will be missing");
    } else {
        bk::log("host: content from %s", content.c_str());
    }
    director.files().setDefaultRoot(content);

    director.setSettings(std::make_unique<Settings>(dataDir_));
    director.setPlatform(std::move(messages_));

    Device& device = director.device();
    device.language = options_.language;
    device.platform = options_.platform;
    device.seed = options_.seed;
    if (options_.seed) ParticleSystem::setSeed(*options_.seed);

    if (options_.headless) {
        auto audio = std::make_unique<RecordingAudio>();
        if (logFile_) recordingAudio_ = audio.get();
        director.setAudio(std::move(audio));
    } else {
        quietAudioLibraryErrors();
        auto audio = std::make_unique<MuteSwitch>(createSdlAudio([](const std::string& file) {
            Director* d = Director::instanceIfAlive();
            return d ? d->files().fullPathForFilename(file) : std::string();
        }));
        mute_ = audio.get();
        director.setAudio(std::move(audio));
        director.setViewTitle(kWindowTitle);
    }
}

bool Host::startGame() {
    const std::string& name = options_.scene;
    const bool gameScene = name != kDemoSceneName && isSceneRegistered(name);
    if (gameScene && setup_.makeApplication) {
        app_ = setup_.makeApplication(name);
        if (!app_ || !app_->applicationDidFinishLaunching()) {
            sayError("the game did not start (see the log)");
            return false;
        }
        return true;
    }
    minimalStartUp();
    Ref<Scene> scene = gameScene ? createRegisteredScene(name) : nullptr;
    if (!scene) {
        if (name != kDemoSceneName) {
            bk::log("host: the game has no scene \"%s\" yet; running the engine demo",
                    name.c_str());
        }
        scene = createDemoScene();
    }
    Director::getInstance().runWithScene(scene);
    return true;
}

// What the game's start-up does when there is no game to do it.
void Host::minimalStartUp() {
    Director& director = Director::getInstance();
    director.setDesignResolutionSize({kDesignWidth, kDesignHeight});
    director.setContentScaleFactor(kContentScale);
    director.setAnimationInterval(1.0 / 60);
    FileUtils& files = director.files();
    files.addSearchPath("publish");
    files.addSearchPath("sample");
    files.addSearchResolutionsOrder("resources-iphonehd");
}

// --- the loop ----------------------------------------------------------------------------------

void Host::loop() {
    Director& director = Director::getInstance();
    const double interval =
        director.getAnimationInterval() > 0 ? director.getAnimationInterval() : 1.0 / 60;
    Clock::time_point previous = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(interval));
    for (frame_ = 0;; ++frame_) {
        const Clock::time_point start = Clock::now();
        bool quit = false;
        if (!options_.headless && pollWindow()) {
            quit = true;
            TouchEvent closed;
            closed.kind = TouchEvent::Kind::Quit;
            deliver(closed, Lifecycle::Cause::Window);
        }
        quit = playScript() || quit;
        if (const int stopBy = StopSignals::pending(); stopBy != 0 && !quit) {
            quit = true;
            bk::log("host: frame %ld: %s, stopping", frame_,
                    stopBy == SIGINT ? "SIGINT" : "SIGTERM");
            TouchEvent stop;
            stop.kind = TouchEvent::Kind::Quit;
            deliver(stop, Lifecycle::Cause::Window);
        }

        float dt = kHeadlessFrameTime;
        if (!options_.headless) {
            dt = std::chrono::duration<float>(start - previous).count();
            dt = std::clamp(dt, 0.0f, kMaxFrameTime);
        }
        previous = start;
        director.mainLoop(dt);
        logAudio();
        if (!options_.headless) followWindowShape();

        const bool last =
            quit || director.isEnded() || (options_.frames > 0 && frame_ + 1 >= options_.frames);
        if (shouldDraw(shots_.due(frame_, last))) {
            renderer_->beginFrame();
            director.drawScene(*renderer_);
            if (overlayShown_) drawOverlay(Clock::now() - start);
            renderer_->endFrame();
        }
        writeShots(last);
        if (last) break;
        if (!options_.headless) pace(start);
    }
}

bool Host::shouldDraw(bool shotDue) const {
    if (shotDue) return true;
    if (options_.headless) return drawPolicy_ == DrawPolicy::EveryFrame;
    SDL_Window* window = renderer_->window();
    return !(window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED));
}

void Host::writeShots(bool last) {
    for (const std::string& file : shots_.take(frame_, last)) {
        if (renderer_->savePng(file)) {
            bk::log("host: frame %ld written to %s", frame_, file.c_str());
        } else {
            sayError("--shot: cannot write '" + file + "'");
            shotFailed_ = true;
        }
    }
}

void Host::logAudio() {
    if (!recordingAudio_) return;
    // The recorder keeps only its latest calls; the total says how many are new since the last
    // frame, and those are the last ones it holds.
    const auto& calls = recordingAudio_->calls();
    const std::size_t total = recordingAudio_->totalCalls();
    if (total < audioCallsLogged_) audioCallsLogged_ = 0;  // the game cleared them
    const std::size_t fresh = std::min(total - audioCallsLogged_, calls.size());
    for (std::size_t i = calls.size() - fresh; i < calls.size(); ++i) {
        bk::log("audio: %s", calls[i].c_str());
    }
    audioCallsLogged_ = total;
}

void Host::pace(Clock::time_point frameStart) const {
    double interval = Director::getInstance().getAnimationInterval();
    if (interval <= 0) interval = 1.0 / 60;
    const auto due =
        frameStart +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval)) -
        kPacingMargin;
    if (Clock::now() < due) std::this_thread::sleep_until(due);
}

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

namespace {
int countNodes(const Node& node) {
    int count = 1;
    for (const Ref<Node>& child : node.getChildren()) count += countNodes(*child);
    return count;
}
}  // namespace

// Frames per second and work per frame averaged over half a second, the draw calls of the last
// frame, and the nodes of the scene shown.
void Host::drawOverlay(Clock::duration frameTime) {
    Director& director = Director::getInstance();
    const Clock::time_point now = Clock::now();
    if (overlayFrames_ == 0) {
        overlaySince_ = now;
        overlayWork_ = {};
    }
    ++overlayFrames_;
    overlayWork_ += frameTime;
    const double seconds = std::chrono::duration<double>(now - overlaySince_).count();
    if (!overlay_ || seconds >= 0.5) {
        const double fps = seconds > 0 ? (overlayFrames_ - 1) / seconds : 0;
        const double ms =
            std::chrono::duration<double, std::milli>(overlayWork_).count() / overlayFrames_;
        const Scene* scene = director.sceneToDraw();
        char text[160];
        std::snprintf(text, sizeof text, "%.0f fps\n%.1f ms a frame\n%d draw calls\n%d nodes", fps,
                      ms, renderer_->lastFrameStats().drawCalls, scene ? countNodes(*scene) : 0);
        overlay_ = LabelSystem::create(text, 12, {}, TextHAlignment::Left);
        if (overlay_) overlay_->setAnchorPoint({0, 1});
        overlayFrames_ = 1;
        overlaySince_ = now;
        overlayWork_ = {};
    }
    if (!overlay_) return;
    const float canvas = layout_.width / director.getDesignResolutionSize().width;
    const Size size = overlay_->getContentSize();
    const float top = layout_.height / canvas - 4;
    renderer_->fillRect(AffineTransform::identity(),
                        {2, top - size.height - 2, size.width + 4, size.height + 4},
                        Color4B(0, 0, 0, 170));
    overlay_->setPosition({4, top});
    overlay_->visit(*renderer_, AffineTransform::identity(), 255, Color3B::white());
}

// --- the end -------------------------------------------------------------------------------------

int Host::finish() {
    rememberWindowPlace();
    int rc = kExitOk;
    if (!Director::getInstance().settings().flush()) rc = kExitFailed;
    if (!reportOutputFailures()) rc = kExitFailed;
    for (const ShotRequest& shot : shots_.untaken()) {
        sayError("--shot " + std::to_string(shot.frame) + ":" + shot.file +
                 " not written: the run ended at frame " + std::to_string(frame_));
        rc = kExitFailed;
    }
    if (shotFailed_) rc = kExitFailed;
    bk::log("host: stopped after frame %ld", frame_);
    shutDown();
    return rc;
}

// The window's place as the player left it; a fullscreen, maximised or minimised window keeps
// the place it had before. A window sized with --size is a one-off and leaves the file alone.
void Host::rememberWindowPlace() {
    if (options_.headless || options_.sizeGiven || dataDir_.empty() || !renderer_) return;
    SDL_Window* window = renderer_->window();
    const Uint32 flags = SDL_GetWindowFlags(window);
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED |
                 SDL_WINDOW_MINIMIZED))
        return;
    WindowPlace place;
    SDL_GetWindowPosition(window, &place.x, &place.y);
    SDL_GetWindowSize(window, &place.width, &place.height);
    if (place.width <= 0 || place.height <= 0) return;
    if (!writeWindowPlace(dataDir_, place)) {
        bk::log("host: cannot write %s in %s; the window's place is not remembered",
                kWindowPlaceFile, dataDir_.c_str());
    }
}

// A recording or a message file cut short by a write error (a full disk) is a failed run.
bool Host::reportOutputFailures() {
    bool ok = true;
    if (recorder_ && !recorder_->ok()) {
        sayError("--record: cannot write '" + recorder_->path() + "' (" + recorder_->failure() +
                 "); the recording is incomplete");
        ok = false;
    }
    auto* messages = dynamic_cast<MessageLog*>(&Director::getInstance().platform());
    if (messages && !messages->writeFailure().empty()) {
        sayError("--messages: cannot write '" + messages->path() + "' (" +
                 messages->writeFailure() + "); the file is incomplete");
        ok = false;
    }
    return ok;
}

void Host::shutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    // The game first, while the engine it uses is still there; the scenes and services next,
    // then what draws, and the log last so the rest can still report.
    app_.reset();
    if (directorMade_) Director::resetInstance();
    folderLock_.reset();  // the settings are saved and closed
    renderer_.reset();
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    if (logFile_) {
        bk::setLogSink({});
        logFile_.reset();
    }
}

}  // namespace

int runHost(const HostOptions& options, const HostSetup& setup) {
    Host host(options, setup);
    return host.run();
}

}  // namespace bk::host
