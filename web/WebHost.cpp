// The page's host: the same engine and game as the desktop's, its display frames driven by the
// browser's animation frames, each running the game's steps of 1/60 s that are due (StepClock). The
// page (shell.html) mounts the lasting storage at /data and sizes the canvas; this sets up the
// engine's services, turns the mouse and fingers into touches, sends the game away while the page
// is hidden and keeps each save in the browser.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <memory>
#include <string>

#include "AppDelegate.h"
#include "FetchScoreTransport.h"
#include "GameScenes.h"
#include "HostKeys.h"
#include "LateMusic.h"
#include "MessageLog.h"
#include "PlatformAnswers.h"
#include "RegisterGameScenes.h"
#include "RunRecorder.h"
#include "RunStore.h"
#include "SceneFit.h"
#include "SceneRegistry.h"
#include "SceneSwitch.h"
#include "ScoreClient.h"
#include "ScoreConfig.h"
#include "StepClock.h"
#include "WebOptions.h"
#include "WebPage.h"
#include "WindowSession.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/FolderFiles.h"
#include "bk/Log.h"
#include "bk/Renderer.h"
#include "bk/Scene.h"
#include "bk/SdlAudio.h"
#include "bk/Settings.h"
#include "shared/ColourMarks.h"
#include "shared/ScreenshotShare.h"
#include "shared/ZefHelper.h"

namespace bk::web {
namespace {

constexpr const char* kContentDir = "/content/";
constexpr const char* kDataDir = "/data";
// The page puts the site's links.json and scores.json there.
constexpr const char* kLinksDir = "/links";
// The package check's name for the main game past its title (web/site.py).
constexpr const char* kMainPlayContent = "main/play";

using host::Lifecycle;

double nowSeconds() {
    return emscripten_get_now() / 1000;
}

class WebHost {
public:
    bool start(const WebOptions& options);
    void frame();
    void pageShown(bool visible);
    void showNote(host::Note note) {
        if (session_) session_->showNote(note);
    }
    void switchScene(const std::string& name);
    void followAddress(const std::string& scene) {
        if (session_) session_->followAddress(scene);
    }
    void nameText(const std::string& text, host::WindowSession::TextStep step) {
        if (session_) session_->textEntered(text, step);
    }

private:
    void setUpDirector(const WebOptions& options);
    void recordRuns();
    void pollEvents();
    void followCanvasShape();
    void changed(Lifecycle::Change change);  // the page's part of it
    void deliverApp(host::TouchEvent::Kind kind, Lifecycle::Cause cause);
    bool mainTitleWaits();

    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<AppDelegate> app_;
    long frame_ = 0;  // the step running, or between steps the next
    host::StepClock clock_;
    std::unique_ptr<host::WindowSession> session_;
    std::string dataDir_;  // empty: this visit's settings and runs stay in memory
    std::unique_ptr<host::RunStore> runStore_;
    std::unique_ptr<host::RunRecorder> runRecorder_;
    std::unique_ptr<host::ScoreClient> scoreClient_;  // with a scores.json beside the page
    std::unique_ptr<host::TicketedRuns> runListener_;
    LateMusic* music_ = nullptr;  // the director's audio
    bool mainPlayHere_ = false;   // the files past the main game's title, once in
    SceneSwitch sceneSwitch_{sceneContentReady, [this](const std::string& name) {
                                 bk::log("web: frame %ld: to the scene %s", frame_, name.c_str());
                                 if (app_->switchToScene(name)) session_->sceneStarted(name);
                             }};
};

bool WebHost::start(const WebOptions& options) {
    host::WindowSession::Setup setup;
    setup.logName = "web";
    setup.language = options.language;
    setup.pictureFolder = "Downloads";
    setup.now = nowSeconds;
    setup.frame = [this] { return frame_; };
    setup.changed = [this](Lifecycle::Change change) { changed(change); };
    setup.localize = [](const std::string& english) {
        return ZefHelper::getInstance()->localizedString(english);
    };
    setup.switchScene = [this](const std::string& name) { switchScene(name); };
    // Rank shows the player's own board of the runs kept in the page's storage.
    setup.keptRuns = [this] {
        return runStore_ ? runStore_->entries() : std::vector<host::RunStore::Entry>{};
    };
    setup.shipName = [](int ship) {
        const auto ships = ZefHelper::getInstance()->getAllShipInfos();
        return ship >= 0 && ship < static_cast<int>(ships.size())
                   ? ships[static_cast<std::size_t>(ship)].name
                   : std::string();
    };
    // The board's name field is the page's own text box over the canvas, where the phone's
    // keyboard and input method work; the window's coordinates are the canvas's CSS pixels.
    setup.textInput = [](bool on, SDL_Rect field) {
        showTextBox(on, field.x, field.y, field.w, field.h);
    };
    setup.addressFollows = [](const std::string& scene, host::AddressStep step) {
        followInAddress(scene, step == host::AddressStep::Push      ? "push"
                               : step == host::AddressStep::Replace ? "replace"
                                                                    : "back");
    };
    setup.holdTouches = [this] { return mainTitleWaits(); };
    session_ = std::make_unique<host::WindowSession>(std::move(setup));
    // A touch screen gives finger events; mouse events made from them would be a second finger.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    const Size canvas = canvasCssSize();
    renderer_ = Renderer::createWindow("Brakkel", canvas);
    if (!renderer_) {
        bk::log("web: cannot draw on the canvas (%s)", SDL_GetError());
        return false;
    }
    setUpDirector(options);
    recordRuns();
    app_ = std::make_unique<AppDelegate>(options.scene);
    if (!app_->applicationDidFinishLaunching()) {
        bk::log("web: the game did not start");
        return false;
    }
    session_->sceneStarted(options.scene);
    return true;
}

// Every run of a scene that keeps a score leaves a record in the page's storage, as on the
// desktop (docs/run-record.md).
void WebHost::recordRuns() {
    runStore_ = std::make_unique<host::RunStore>(dataDir_);
    runRecorder_ = std::make_unique<host::RunRecorder>([this](const host::RunRecord& record) {
        if (runStore_->keep(record)) keepStorage();
        if (scoreClient_) scoreClient_->runEnded(record);
    });
    // With a score service, a run played from its ticket is sent there, through an outbox in
    // the page's storage.
    if (const host::ScoreConfig config = host::readScoreConfig(kLinksDir); config.configured()) {
        host::ScoreClientSetup setup;
        setup.dataDir = dataDir_;
        setup.service = config.service;
        setup.transport = std::make_unique<FetchScoreTransport>();
        setup.saved = keepStorage;
        scoreClient_ = std::make_unique<host::ScoreClient>(std::move(setup));
        session_->linkScores(scoreClient_.get());  // Rank's board comes from the service too
    }
    runListener_ = std::make_unique<host::TicketedRuns>(*runRecorder_, scoreClient_.get());
    Director::getInstance().runs().setListener(runListener_.get());
    session_->observe([this](const host::TouchEvent& event) {
        if (runRecorder_) runRecorder_->observed(event);
    });
}

void WebHost::setUpDirector(const WebOptions& options) {
    Director& director = Director::getInstance();
    director.setRenderer(renderer_.get());
    director.setFrameSize(host::layoutForWindow(renderer_->pixelSize()));
    director.files().setDefaultRoot(kContentDir);
    dataDir_ = kDataDir;
    if (!director.files().setWritablePath(dataDir_)) {
        bk::log("web: cannot use %s; this visit's settings stay in memory", kDataDir);
        dataDir_.clear();
    }
    Settings::Io io;
    io.saved = keepStorage;
    director.setSettings(std::make_unique<Settings>(dataDir_, io));
    host::PlatformServices services;
    services.keepPicture = [](const std::string& path) {
        offerDownload(path, game::kShareFile);
        return std::string();
    };
    services.copyText = [](const std::string& text) {
        return copyToClipboard(text) ? std::string() : std::string("the page has no clipboard");
    };
    services.openAddress = [](const std::string& address) {
        return openInNewTab(address) ? std::string() : std::string("the new tab was blocked");
    };
    // The site may set the store and social addresses in a links.json beside the page.
    auto messages = std::make_unique<host::MessageLog>([this] { return frame_; });
    session_->answerThrough(*messages,
                            host::PlatformAnswers(std::move(services), host::readLinks(kLinksDir),
                                                  director.files().writablePath()));
    director.setPlatform(std::move(messages));
    Device& device = director.device();
    device.language = options.language;
    device.platform = "web";
    // The music comes after the first frame, and starts when it is in.
    auto audio = std::make_unique<LateMusic>(createSdlAudio([](const std::string& file) {
                                                 Director* d = Director::instanceIfAlive();
                                                 return d ? d->files().fullPathForFilename(file)
                                                          : std::string();
                                             }),
                                             [](const std::string& file) {
                                                 Director* d = Director::instanceIfAlive();
                                                 return d && d->files().isFileExist(file);
                                             });
    music_ = audio.get();
    director.setAudio(std::move(audio));
}

// Every tap on the main game's title leaves it, for what comes after the title; while that is on
// its way the taps wait in the session, so that the game, and the run's record, have each at the
// step it reached the game. (The title is all the main game shows until then.)
bool WebHost::mainTitleWaits() {
    if (mainPlayHere_ || session_->sceneShown() != host::kMainGameScene) return false;
    mainPlayHere_ = sceneContentReady(kMainPlayContent);
    return !mainPlayHere_;
}

// The canvas keeps its picture through a frame with no step due.
void WebHost::frame() {
    if (scoreClient_) scoreClient_->pump();  // the service's answers, between frames
    const host::StepClock::Due due = clock_.frame(nowSeconds());
    if (due.dropped > 0)
        bk::log("web: frame %ld: %d steps behind the clock; the game slows for them", frame_,
                due.dropped);
    if (due.steps == 0) return;
    const bool first = frame_ == 0;
    for (int i = 0; i < due.steps; ++i, ++frame_) {
        if (i == 0) {
            // The page's events since the last step reach the game at this one.
            followCanvasShape();
            pollEvents();
            sceneSwitch_.poll();
            music_->poll();
        }
        session_->update(static_cast<float>(host::StepClock::kStep));
    }
    session_->draw(*renderer_, session_->visibleInPoints());
    if (first) pageStarted();
}

void WebHost::switchScene(const std::string& name) {
    if (!app_ || !hasGameScene(name)) {
        bk::log("web: no scene \"%s\" to switch to", name.c_str());
        return;
    }
    if (!sceneSwitch_.request(name)) bk::log("web: the scene %s waits for its files", name.c_str());
}

// The page sizes the canvas; the window follows it, and the scene shows fitted (SceneFit).
void WebHost::followCanvasShape() {
    const Size css = canvasCssSize();
    int w = 0, h = 0;
    SDL_GetWindowSize(renderer_->window(), &w, &h);
    if (css.width >= 1 && css.height >= 1 &&
        (static_cast<int>(css.width) != w || static_cast<int>(css.height) != h)) {
        SDL_SetWindowSize(renderer_->window(), static_cast<int>(css.width),
                          static_cast<int>(css.height));
    }
    session_->follow(*renderer_);
}

void WebHost::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (session_->handle(e, renderer_->window())) continue;
        // Escape or P pause and resume, and Escape or Backspace go back, as on the desktop;
        // the browser keeps its other keys.
        if (e.type != SDL_KEYDOWN || e.key.repeat) continue;
        switch (host::hostKeyFor(e.key.keysym.sym, false, session_->canGoBack())) {
            case host::HostKey::Pause:
                deliverApp(host::TouchEvent::Kind::Pause, Lifecycle::Cause::Keyboard);
                break;
            case host::HostKey::Back:
                session_->goBack();
                break;
            default:
                break;
        }
    }
}

// Between animation frames: the change reaches the game at the next step.
void WebHost::pageShown(bool visible) {
    if (visible) {
        // A hidden page gets no animation frames: the time away is not the game's to catch up.
        clock_.restart(nowSeconds());
        deliverApp(host::TouchEvent::Kind::Foreground, Lifecycle::Cause::Window);
    } else {
        deliverApp(host::TouchEvent::Kind::Background, Lifecycle::Cause::Window);
    }
}

void WebHost::deliverApp(host::TouchEvent::Kind kind, Lifecycle::Cause cause) {
    host::TouchEvent event;
    event.kind = kind;
    session_->deliver(event, cause);
}

void WebHost::changed(Lifecycle::Change change) {
    if (!app_) return;
    pagePlaying(change != Lifecycle::Change::ToBackground);
    if (change == Lifecycle::Change::ToBackground) {
        app_->applicationDidEnterBackground();
        // A hidden page may never be shown again: what the game holds is saved now.
        Director::getInstance().settings().flush();
    } else {
        app_->applicationWillEnterForeground();
    }
}

WebHost* theHost = nullptr;
bool pageCovered = false;  // by the shell's turn-your-phone picture

void runFrame() {
    theHost->frame();
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    theHost->pageShown(!event->hidden && !pageCovered);
    return EM_FALSE;
}

}  // namespace
}  // namespace bk::web

// For the page's console and its tests: a saved number, and setting one as the game does.
extern "C" {
// The page's clipboard refused a write it had taken on.
EMSCRIPTEN_KEEPALIVE void brakkel_clipboard_failed() {
    if (bk::web::theHost) bk::web::theHost->showNote(bk::host::Note::NotCopied);
}
// Another scene in place of the running one, once its files are there.
EMSCRIPTEN_KEEPALIVE void brakkel_switch_scene(const char* name) {
    if (bk::web::theHost && name) bk::web::theHost->switchScene(name);
}
// The browser's Back or Forward moved the address: the scene (or the picker) it names.
EMSCRIPTEN_KEEPALIVE void brakkel_follow_address(const char* scene) {
    if (bk::web::theHost && scene) bk::web::theHost->followAddress(scene);
}
// The page's text box for the board's name field: its whole text now, and whether Enter (1) or
// Escape (2) ended it (0: still typing).
EMSCRIPTEN_KEEPALIVE void brakkel_name_text(const char* text, int step) {
    if (!bk::web::theHost || !text) return;
    using Step = bk::host::WindowSession::TextStep;
    bk::web::theHost->nameText(text, step == 1   ? Step::Submit
                                     : step == 2 ? Step::Cancel
                                                 : Step::Edit);
}
// The text of the newest run record kept in the page's storage ("" when there is none), for
// the page's tests to check on another build.
EMSCRIPTEN_KEEPALIVE const char* brakkel_latest_run_record() {
    static std::string text;
    text.clear();
    bk::Director* director = bk::Director::instanceIfAlive();
    if (!director) return text.c_str();
    const bk::host::RunStore store(director->files().writablePath());
    const auto entries = store.entries();
    if (entries.empty()) return text.c_str();
    const bk::FileRead read =
        bk::readFileAt(store.folder() + "/" + entries.back().name, bk::host::kMaxRunRecordBytes);
    if (read.status == bk::FileRead::Status::Ok) text = read.text;
    return text.c_str();
}

// The shell's turn-your-phone picture came over the game (1) or went (0): covered, the page is
// as good as hidden, and shown again only when it is visible too.
EMSCRIPTEN_KEEPALIVE void brakkel_page_covered(int covered) {
    if (!bk::web::theHost || bk::web::pageCovered == (covered != 0)) return;
    bk::web::pageCovered = covered != 0;
    EmscriptenVisibilityChangeEvent status{};
    const bool hidden =
        emscripten_get_visibility_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.hidden;
    bk::log("web: page %s", covered ? "covered by the turn picture" : "uncovered");
    bk::web::theHost->pageShown(!covered && !hidden);
}
EMSCRIPTEN_KEEPALIVE int brakkel_setting_int(const char* key, int fallback) {
    bk::Director* director = bk::Director::instanceIfAlive();
    return director && key ? director->settings().getInt(key, fallback) : fallback;
}
EMSCRIPTEN_KEEPALIVE int brakkel_set_setting_int(const char* key, int value) {
    bk::Director* director = bk::Director::instanceIfAlive();
    if (!director || !key) return 0;
    director->settings().setInt(key, value);
    return director->settings().flush() ? 1 : 0;
}
}

int main() {
    using namespace bk::web;
    bk::host::registerGameScenes();
    const WebOptions options =
        webOptionsFrom(pageQuery(), browserLanguage(), bk::host::isSceneRegistered);
    for (const std::string& problem : options.problems) bk::log("web: %s", problem.c_str());
    bk::log("web: first scene %s, language %s", options.scene.c_str(), options.language.c_str());
    game::setColourMarksForRun(options.colourMarks);
    if (options.colourMarks) bk::log("web: colour marks on for this visit");
    static WebHost host;
    theHost = &host;
    if (!host.start(options)) {
        pageFailed();
        return 1;
    }
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    // 0: at the browser's animation frames. Never returns.
    emscripten_set_main_loop(runFrame, 0, 1);
    return 0;
}
