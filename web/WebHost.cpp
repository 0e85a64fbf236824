// The page's host: the same engine and game as the desktop's, its frames driven by the
// browser's animation frames. The page (shell.html) mounts the lasting storage at /data and
// sizes the canvas; this sets up the engine's services, turns the mouse and fingers into
// touches, sends the game away while the page is hidden and keeps each save in the browser.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <memory>
#include <string>

#include "AppDelegate.h"
#include "GameScenes.h"
#include "HostParts.h"
#include "NoteOverlay.h"
#include "PausedFrame.h"
#include "PlatformAnswers.h"
#include "PointerTouches.h"
#include "RegisterGameScenes.h"
#include "SceneFit.h"
#include "SceneRegistry.h"
#include "SceneSwitch.h"
#include "WebMessages.h"
#include "WebOptions.h"
#include "WebPage.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "bk/Renderer.h"
#include "bk/Scene.h"
#include "bk/SdlAudio.h"
#include "bk/Settings.h"

namespace bk::web {
namespace {

constexpr const char* kContentDir = "/content/";
constexpr const char* kDataDir = "/data";
constexpr const char* kLinksDir = "/links";  // the page puts the site's links.json there
constexpr float kMaxFrameTime = 0.25f;

using host::Lifecycle;
using host::TouchEvent;

class WebHost {
public:
    bool start(const WebOptions& options);
    void frame();
    void pageShown(bool visible);

private:
    void setUpDirector(const WebOptions& options);
    void pollEvents();
    void followCanvasShape();
    void apply(Lifecycle::Change change);

public:
    void showNote(host::Note note);
    void switchScene(const std::string& name);

private:
    void drawPauseAndNote();

    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<AppDelegate> app_;
    long frame_ = 0;
    double lastTime_ = 0;
    Lifecycle lifecycle_;
    host::PointerTouches pointers_{[](TouchEvent::Kind kind, int id, Vec2 at) {
        Director::getInstance().queueTouch(host::touchPhaseOf(kind), id, at);
    }};
    host::SceneFit sceneFit_;
    host::NoteOverlay note_;
    host::PausedFrame pausedFrame_;
    std::string language_ = "en";
    SceneSwitch sceneSwitch_{sceneContentReady, [this](const std::string& name) {
                                 bk::log("web: frame %ld: to the scene %s", frame_, name.c_str());
                                 app_->switchToScene(name);
                             }};
};

bool WebHost::start(const WebOptions& options) {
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
    app_ = std::make_unique<AppDelegate>(options.scene);
    if (!app_->applicationDidFinishLaunching()) {
        bk::log("web: the game did not start");
        return false;
    }
    lastTime_ = emscripten_get_now();
    return true;
}

void WebHost::setUpDirector(const WebOptions& options) {
    Director& director = Director::getInstance();
    director.setRenderer(renderer_.get());
    director.setFrameSize(host::layoutForWindow(renderer_->pixelSize()));
    director.files().setDefaultRoot(kContentDir);
    std::string dataDir = kDataDir;
    if (!director.files().setWritablePath(dataDir)) {
        bk::log("web: cannot use %s; this visit's settings stay in memory", kDataDir);
        dataDir.clear();
    }
    Settings::Io io;
    io.saved = keepStorage;
    director.setSettings(std::make_unique<Settings>(dataDir, io));
    host::PlatformServices services;
    services.keepPicture = [](const std::string& path) {
        offerDownload(path, "share.jpg");
        return std::string();
    };
    services.copyText = [](const std::string& text) {
        return copyToClipboard(text) ? std::string() : std::string("the page has no clipboard");
    };
    services.openAddress = [](const std::string& address) {
        return openInNewTab(address) ? std::string() : std::string("the new tab was blocked");
    };
    // The site may set the store and social addresses in a links.json beside the page.
    host::PlatformAnswers answers(std::move(services), host::readLinks(kLinksDir),
                                  director.files().writablePath());
    director.setPlatform(
        std::make_unique<WebMessages>([this] { return frame_; }, std::move(answers),
                                      [this](host::Note note) { showNote(note); }));
    Device& device = director.device();
    device.language = options.language;
    language_ = options.language;
    device.platform = "web";
    director.setAudio(createSdlAudio([](const std::string& file) {
        Director* d = Director::instanceIfAlive();
        return d ? d->files().fullPathForFilename(file) : std::string();
    }));
}

void WebHost::frame() {
    Director& director = Director::getInstance();
    const double now = emscripten_get_now();
    const float dt =
        std::clamp(static_cast<float>((now - lastTime_) / 1000.0), 0.0f, kMaxFrameTime);
    lastTime_ = now;
    followCanvasShape();
    pollEvents();
    sceneSwitch_.poll();
    director.mainLoop(dt);
    renderer_->beginFrame();
    director.drawScene(*renderer_);
    drawPauseAndNote();
    renderer_->endFrame();
    if (frame_ == 0) pageStarted();
    ++frame_;
}

void WebHost::showNote(host::Note note) {
    const std::string text = host::noteText(note, language_, "Downloads");
    bk::log("web: note \"%s\"", text.c_str());
    note_.show(text, language_ == "zh-Hans" ? "yh.ttf" : "ws.ttf", emscripten_get_now() / 1000);
}

void WebHost::switchScene(const std::string& name) {
    if (!app_ || !hasGameScene(name)) {
        bk::log("web: no scene \"%s\" to switch to", name.c_str());
        return;
    }
    if (!sceneSwitch_.request(name)) bk::log("web: the scene %s waits for its files", name.c_str());
}

void WebHost::drawPauseAndNote() {
    const double now = emscripten_get_now() / 1000;
    const Size visible =
        sceneFit_.layoutInPoints(Director::getInstance().getDesignResolutionSize().width);
    if (visible.width <= 0) return;
    if (lifecycle_.pausedInSight()) pausedFrame_.draw(*renderer_, visible, language_);
    if (note_.showing(now)) note_.draw(*renderer_, visible, now);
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
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(renderer_->window(), &pw, &ph);
    sceneFit_.follow({static_cast<float>(pw), static_cast<float>(ph)}, Director::getInstance(),
                     *renderer_);
}

void WebHost::pollEvents() {
    const host::PointerTouches::View view{renderer_->window(), sceneFit_.layout(), sceneFit_.fit(),
                                          Director::getInstance().getDesignResolutionSize().width};
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (lifecycle_.pausedByKey() && host::PointerTouches::isPress(e)) {
            apply(lifecycle_.toggle());  // the tap that ends the pause is not the game's
            continue;
        }
        if (pointers_.handle(e, view, lifecycle_.inBackground())) continue;
        // Escape or P pause and resume, as on the desktop; the browser keeps its other keys.
        if (e.type == SDL_KEYDOWN && !e.key.repeat &&
            host::hostKeyFor(e.key.keysym.sym, false) == host::HostKey::Pause) {
            apply(lifecycle_.toggle());
        }
    }
}

void WebHost::pageShown(bool visible) {
    apply(visible ? lifecycle_.foreground(Lifecycle::Cause::Window)
                  : lifecycle_.background(Lifecycle::Cause::Window));
}

void WebHost::apply(Lifecycle::Change change) {
    if (change == Lifecycle::Change::None || !app_) return;
    if (change == Lifecycle::Change::ToBackground) {
        pointers_.cancelAll();  // a phone takes every finger away
        bk::log("web: frame %ld: to the background", frame_);
        app_->applicationDidEnterBackground();
        // A hidden page may never be shown again: what the game holds is saved now.
        Director::getInstance().settings().flush();
    } else {
        bk::log("web: frame %ld: back to the foreground", frame_);
        app_->applicationWillEnterForeground();
        lastTime_ = emscripten_get_now();  // no jump over the time away
    }
}

WebHost* theHost = nullptr;

void runFrame() {
    theHost->frame();
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    theHost->pageShown(!event->hidden);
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
