// The page's host: the same engine and game as the desktop's, its frames driven by the
// browser's animation frames. The page (shell.html) mounts the lasting storage at /data and
// sizes the canvas; this sets up the engine's services, turns the mouse and fingers into
// touches, sends the game away while the page is hidden and keeps each save in the browser.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "AppDelegate.h"
#include "HostParts.h"
#include "RegisterGameScenes.h"
#include "SceneRegistry.h"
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
constexpr float kMaxFrameTime = 0.25f;

using host::FingerIds;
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
    void liveTouch(TouchEvent::Kind kind, int id, Vec2 designPoint);
    void cancelLiveTouches();
    void apply(Lifecycle::Change change);
    Vec2 toDesign(float pixelX, float pixelY) const;
    bool onCanvas(Vec2 designPoint) const;

    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Application> app_;
    long frame_ = 0;
    double lastTime_ = 0;
    Lifecycle lifecycle_;
    FingerIds fingers_;
    std::map<int, Vec2> liveTouches_;
    bool mouseDown_ = false;
    const Scene* layoutScene_ = nullptr;
    Size layout_{0, 0};
    host::FrameFit fit_;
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
    director.setFrameSize(renderer_->pixelSize());
    director.files().setDefaultRoot(kContentDir);
    std::string dataDir = kDataDir;
    if (!director.files().setWritablePath(dataDir)) {
        bk::log("web: cannot use %s; this visit's settings stay in memory", kDataDir);
        dataDir.clear();
    }
    Settings::Io io;
    io.saved = keepStorage;
    director.setSettings(std::make_unique<Settings>(dataDir, io));
    director.setPlatform(std::make_unique<WebMessages>(
        [this] { return frame_; }, director.files().writablePath(), offerDownload));
    Device& device = director.device();
    device.language = options.language;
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
    director.mainLoop(dt);
    renderer_->beginFrame();
    director.drawScene(*renderer_);
    renderer_->endFrame();
    if (frame_ == 0) pageStarted();
    ++frame_;
}

// The page sizes the canvas; the scene keeps the frame it was laid out for and is shown whole
// in a canvas of another shape, and the next scene is laid out for the canvas as it is then.
void WebHost::followCanvasShape() {
    const Size css = canvasCssSize();
    int w = 0, h = 0;
    SDL_GetWindowSize(renderer_->window(), &w, &h);
    if (css.width >= 1 && css.height >= 1 &&
        (static_cast<int>(css.width) != w || static_cast<int>(css.height) != h)) {
        SDL_SetWindowSize(renderer_->window(), static_cast<int>(css.width),
                          static_cast<int>(css.height));
    }
    Director& director = Director::getInstance();
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(renderer_->window(), &pw, &ph);
    if (pw <= 0 || ph <= 0) return;
    const Size pixels{static_cast<float>(pw), static_cast<float>(ph)};
    director.setFrameSize(pixels);
    const Scene* scene = director.getRunningScene();
    if (scene != layoutScene_ || layout_.width <= 0) {
        layoutScene_ = scene;
        layout_ = pixels;
    }
    if (layout_.width == pixels.width && layout_.height == pixels.height) {
        fit_ = {};
        renderer_->releaseWindowFrame();
        return;
    }
    fit_ = host::fitFrame(layout_, pixels);
    renderer_->holdWindowFrame(layout_, layout_.width / director.getDesignResolutionSize().width,
                               host::shownRect(fit_, layout_));
}

Vec2 WebHost::toDesign(float pixelX, float pixelY) const {
    return host::windowPixelToDesign(
        fit_, layout_, Director::getInstance().getDesignResolutionSize().width, {pixelX, pixelY});
}

bool WebHost::onCanvas(Vec2 p) const {
    const float canvas = layout_.width / Director::getInstance().getDesignResolutionSize().width;
    if (!(canvas > 0)) return true;
    return p.x >= 0 && p.y >= 0 && p.x <= layout_.width / canvas && p.y <= layout_.height / canvas;
}

void WebHost::pollEvents() {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(renderer_->window(), &w, &h);
    SDL_GetWindowSizeInPixels(renderer_->window(), &pw, &ph);
    const float sx = w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
    const float sy = h > 0 ? static_cast<float>(ph) / static_cast<float>(h) : 1.0f;
    auto mouse = [&](int x, int y) {
        return toDesign(static_cast<float>(x) * sx, static_cast<float>(y) * sy);
    };
    auto finger = [&](float nx, float ny) {
        return toDesign(nx * static_cast<float>(pw), ny * static_cast<float>(ph));
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        const bool away = lifecycle_.inBackground();
        switch (e.type) {
            case SDL_MOUSEBUTTONDOWN:
                if (away || e.button.which == SDL_TOUCH_MOUSEID ||
                    e.button.button != SDL_BUTTON_LEFT)
                    break;
                if (const Vec2 at = mouse(e.button.x, e.button.y); onCanvas(at)) {
                    mouseDown_ = true;
                    liveTouch(TouchEvent::Kind::Down, host::kMouseTouchId, at);
                }
                break;
            case SDL_MOUSEMOTION:
                if (!mouseDown_ || e.motion.which == SDL_TOUCH_MOUSEID) break;
                liveTouch(TouchEvent::Kind::Move, host::kMouseTouchId,
                          mouse(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (!mouseDown_ || e.button.which == SDL_TOUCH_MOUSEID ||
                    e.button.button != SDL_BUTTON_LEFT)
                    break;
                mouseDown_ = false;
                liveTouch(TouchEvent::Kind::Up, host::kMouseTouchId, mouse(e.button.x, e.button.y));
                break;
            case SDL_FINGERDOWN:
                if (away || !onCanvas(finger(e.tfinger.x, e.tfinger.y))) break;
                if (auto id = fingers_.press(e.tfinger.fingerId))
                    liveTouch(TouchEvent::Kind::Down, *id, finger(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERMOTION:
                if (auto id = fingers_.find(e.tfinger.fingerId))
                    liveTouch(TouchEvent::Kind::Move, *id, finger(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERUP:
                if (auto id = fingers_.release(e.tfinger.fingerId))
                    liveTouch(TouchEvent::Kind::Up, *id, finger(e.tfinger.x, e.tfinger.y));
                break;
            default:
                break;
        }
    }
}

void WebHost::liveTouch(TouchEvent::Kind kind, int id, Vec2 designPoint) {
    if (kind == TouchEvent::Kind::Down || kind == TouchEvent::Kind::Move) {
        liveTouches_[id] = designPoint;
    } else {
        liveTouches_.erase(id);
    }
    Director::getInstance().queueTouch(host::touchPhaseOf(kind), id, designPoint);
}

// A phone takes every finger away when the app leaves the screen.
void WebHost::cancelLiveTouches() {
    const std::map<int, Vec2> down = std::move(liveTouches_);
    liveTouches_.clear();
    mouseDown_ = false;
    fingers_.clear();
    for (const auto& [id, point] : down) liveTouch(TouchEvent::Kind::Cancel, id, point);
}

void WebHost::pageShown(bool visible) {
    apply(visible ? lifecycle_.foreground(Lifecycle::Cause::Window)
                  : lifecycle_.background(Lifecycle::Cause::Window));
}

void WebHost::apply(Lifecycle::Change change) {
    if (change == Lifecycle::Change::None || !app_) return;
    if (change == Lifecycle::Change::ToBackground) {
        cancelLiveTouches();
        bk::log("web: frame %ld: the page is hidden", frame_);
        app_->applicationDidEnterBackground();
        // A hidden page may never be shown again: what the game holds is saved now.
        Director::getInstance().settings().flush();
    } else {
        bk::log("web: frame %ld: the page is shown again", frame_);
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
