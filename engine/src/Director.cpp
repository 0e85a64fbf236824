/*
 * Owns the scenes and the engine services, runs the frame, and converts between frame pixels and
 * design points. In mainLoop() queued touches go first, then actions, the scheduler, the fade, a
 * pending scene switch and the settings. Replacing a scene only records it in next_; switchScene()
 * makes the change near the end of the frame. During a fade both scenes are running, and
 * finishFade() takes the outgoing one down.
 */
#include "bk/Director.h"

#include <cmath>

#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "bk/Settings.h"

namespace bk {

namespace {
std::unique_ptr<Director> g_director;
}

Director& Director::getInstance() {
    if (!g_director) g_director.reset(new Director());
    return *g_director;
}

Director* Director::instanceIfAlive() {
    return g_director.get();
}

void Director::resetInstance() {
    if (!g_director) return;
    // Tear the scenes down while the services still exist, then drop the director.
    Director& d = *g_director;
    auto leave = [](Ref<Scene>& scene) {
        if (!scene) return;
        if (scene->isRunning()) scene->onExit();
        scene->cleanup();
        scene.reset();
    };
    // g_director is still set here, so code run by onExit() or cleanup() can reach the services. A
    // scene waiting in next_ that has not been entered gets only cleanup().
    leave(d.fade_.outgoing);
    leave(d.running_);
    leave(d.next_);
    if (d.settings_) d.settings_->flush();
    g_director.reset();
}

Director::Director()
    : actions_(std::make_unique<ActionManager>()),
      scheduler_(std::make_unique<Scheduler>()),
      events_(std::make_unique<EventDispatcher>()),
      files_(std::make_unique<FileUtils>()),
      settings_(std::make_unique<Settings>(std::string())),
      audio_(std::make_unique<RecordingAudio>()),
      platform_(std::make_unique<RecordingPlatform>()) {}

Director::~Director() = default;

// --- canvas
// ----------------------------------------------------------------------------------------

void Director::setFrameSize(Size pixels) {
    // A zero width would make the canvas scale 0, and pixelToDesign() divides by it.
    if (pixels.width <= 0 || pixels.height <= 0) {
        log("Director: ignoring frame size %gx%g", static_cast<double>(pixels.width),
            static_cast<double>(pixels.height));
        return;
    }
    frameSize_ = pixels;
}

float Director::getCanvasScale() const {
    return frameSize_.width / designSize_.width;
}

Size Director::getWinSize() const {
    // Fixed width: the height is whatever the screen shape gives, rounded up to whole points.
    const double scale = static_cast<double>(frameSize_.width) / designSize_.width;
    // With a design width of 375, a 750x1335 frame has scale 2 and a height of 667.5, rounded up
    // to 668. The small subtraction keeps rounding noise just above a whole number from adding a
    // point.
    const double h = std::ceil(static_cast<double>(frameSize_.height) / scale - 1e-6);
    return {designSize_.width, static_cast<float>(h)};
}

Vec2 Director::pixelToDesign(Vec2 pixel) const {
    const float s = getCanvasScale();
    // Design y runs up from the bottom while pixel y runs down from the top: at scale 2 and frame
    // height 1334, pixel y 0 becomes 667.
    return {pixel.x / s, (frameSize_.height - pixel.y) / s};
}

Vec2 Director::designToPixel(Vec2 point) const {
    const float s = getCanvasScale();
    return {point.x * s, frameSize_.height - point.y * s};
}

// --- scenes
// ----------------------------------------------------------------------------------------

void Director::runWithScene(const Ref<Scene>& scene) {
    if (!scene) return;
    if (running_) {
        replaceScene(scene);
        return;
    }
    running_ = scene;
    running_->onEnter();
}

void Director::replaceScene(const Ref<Scene>& scene) {
    if (!scene) return;
    // If several replacements are asked for before the switch, the last one wins, and the -1 below
    // also cancels an earlier request's fade.
    next_ = scene;
    nextFade_ = -1;
}

void Director::replaceSceneWithFade(const Ref<Scene>& scene, float duration, Color3B color) {
    if (!scene) return;
    next_ = scene;
    nextFade_ = duration > 0 ? duration : 0;
    nextFadeColor_ = color;
}

Scene* Director::getRunningScene() const {
    return running_.get();
}

Scene* Director::sceneToDraw() const {
    if (fade_.active && fade_.elapsed < fade_.duration / 2) return fade_.outgoing.get();
    return running_.get();
}

// Rises to full at the midpoint and falls again, so sceneToDraw() changes scenes while the overlay
// covers them. With a duration of 1, both 0.25 and 0.75 give 128.
uint8_t Director::fadeOverlayOpacity() const {
    if (!fade_.active || fade_.duration <= 0) return 0;
    const float half = fade_.duration / 2;
    float f = fade_.elapsed < half ? fade_.elapsed / half : 1.0f - (fade_.elapsed - half) / half;
    f = f < 0 ? 0 : (f > 1 ? 1 : f);
    return static_cast<uint8_t>(std::lround(f * 255));
}

void Director::switchScene(const Ref<Scene>& next) {
    // Otherwise the new fade would overwrite fade_.outgoing, and that scene would miss its
    // onExit() and cleanup().
    if (fade_.active) finishFade();
    Ref<Scene> old = running_;
    events_->resetTouches();
    if (nextFade_ > 0 && old) {
        // Both run during the fade; the old one leaves at its end.
        fade_ = {true, old, nextFade_, 0, nextFadeColor_};
        running_ = next;
        running_->onEnter();
        return;
    }
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    running_ = next;
    running_->onEnter();
}

void Director::finishFade() {
    Ref<Scene> old = std::move(fade_.outgoing);
    // Cleared before the old scene's code runs, so that code sees no fade in progress.
    fade_ = {};
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    events_->resetTouches();
}

// --- the frame
// -----------------------------------------------------------------------------------------

void Director::startAnimation() {
    // The first frame after a start gets a delta of 0, so time spent not animating is not played.
    // Calling this while already animating changes nothing.
    if (!animating_) nextDeltaZero_ = true;
    animating_ = true;
}

void Director::queueTouch(TouchPhase phase, int id, Vec2 designPoint) {
    queuedTouches_.push_back({phase, id, designPoint});
}

void Director::deliverTouches() {
    // The queue is taken over first, so touches queued by a handler wait for the next frame. Order
    // is kept across batches: two begins followed by a move make two batches.
    std::vector<QueuedTouch> queued = std::move(queuedTouches_);
    queuedTouches_.clear();
    if (fade_.active || !running_) return;  // touches during a fade are dropped
    std::size_t i = 0;
    while (i < queued.size()) {
        // Consecutive events of one phase form one batch.
        const TouchPhase phase = queued[i].phase;
        std::vector<std::pair<int, Vec2>> batch;
        for (; i < queued.size() && queued[i].phase == phase; ++i)
            batch.emplace_back(queued[i].id, queued[i].point);
        Ref<Scene> scene = running_;
        events_->dispatch(phase, batch, scene.get());
    }
}

void Director::mainLoop(float dt) {
    runs_.stepStarts();
    if (!animating_ || ended_) return;
    if (nextDeltaZero_) {
        dt = 0;
        nextDeltaZero_ = false;
    }
    if (dt < 0) dt = 0;
    lastDelta_ = dt;

    deliverTouches();
    actions_->update(dt);
    scheduler_->update(dt);

    if (fade_.active) {
        fade_.elapsed += dt;
        if (fade_.elapsed >= fade_.duration) finishFade();
    }
    // Done after the updates, so the switch does not take a scene down in the middle of its own
    // actions or scheduled calls.
    if (next_) {
        // next_ is emptied before the switch, so a replacement requested from onEnter() or
        // onExit() is kept for the next frame.
        Ref<Scene> next = std::move(next_);
        next_.reset();
        switchScene(next);
    }
    settings_->flushIfDirty();
    ++frames_;
}

// --- services
// ------------------------------------------------------------------------------------------

void Director::setSettings(std::unique_ptr<Settings> settings) {
    // Null is ignored, here and in the two setters below, so the service pointers stay set;
    // mainLoop() uses settings_ without a check.
    if (settings) settings_ = std::move(settings);
}
void Director::setAudio(std::unique_ptr<Audio> audio) {
    if (audio) audio_ = std::move(audio);
}
void Director::setPlatform(std::unique_ptr<PlatformBridge> platform) {
    if (platform) platform_ = std::move(platform);
}

}  // namespace bk
