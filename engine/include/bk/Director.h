#pragma once
// Director: the one global of the engine. It runs the frame loop (touches, then actions, then
// schedules, then drawing), switches scenes (at once or through a fade through black), knows
// the canvas policy, and owns the services every node uses.
//
//   auto& d = bk::Director::getInstance();
//   d.setFrameSize({640, 960});
//   d.runWithScene(MyScene::create());
//   while (running) { d.mainLoop(1.0f / 60); d.drawScene(renderer); }
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bk/ActionManager.h"
#include "bk/Audio.h"
#include "bk/EventDispatcher.h"
#include "bk/Platform.h"
#include "bk/RunReports.h"
#include "bk/Scene.h"
#include "bk/Scheduler.h"

namespace bk {

class FileUtils;
class Settings;

class Director {
public:
    static Director& getInstance();
    // The director if one exists, else null (for destructors that run late).
    static Director* instanceIfAlive();
    // Drops the running scene and every service and starts afresh (tests, host shutdown).
    static void resetInstance();
    ~Director();

    // --- canvas --------------------------------------------------------------------------------
    // Design size 320 x 480, fixed width: scale = frame width / design width on both axes,
    // visible height = frame height / scale, rounded up.
    void setFrameSize(Size pixels);
    Size getFrameSize() const { return frameSize_; }
    void setDesignResolutionSize(Size design) { designSize_ = design; }
    Size getDesignResolutionSize() const { return designSize_; }
    float getCanvasScale() const;  // pixels per design point
    Size getWinSize() const;       // the visible size
    Rect getVisibleRect() const { return {{0, 0}, getWinSize()}; }
    Vec2 getVisibleOrigin() const { return {0, 0}; }
    Size getVisibleSize() const { return getWinSize(); }
    void setContentScaleFactor(float f) { contentScale_ = f; }
    float getContentScaleFactor() const { return contentScale_; }
    // Window pixel (origin top-left) to design point (origin lower-left), and back.
    Vec2 pixelToDesign(Vec2 pixel) const;
    Vec2 designToPixel(Vec2 point) const;

    // The host's window, if it made one (start-up makes a fallback view only when not).
    void setViewTitle(const std::string& title) {
        viewTitle_ = title;
        hasView_ = true;
    }
    bool hasView() const { return hasView_; }
    const std::string& viewTitle() const { return viewTitle_; }

    // --- scenes ----------------------------------------------------------------------------------
    void runWithScene(const Ref<Scene>& scene);  // enters at once
    // Takes effect at the end of the current frame.
    void replaceScene(const Ref<Scene>& scene);
    // Fades the old scene to black over half the time, then the new one in. The new scene enters
    // when the fade starts; the old one leaves and is released when it ends. No touches are
    // delivered during the fade.
    void replaceSceneWithFade(const Ref<Scene>& scene, float duration,
                              Color3B color = Color3B::black());
    Scene* getRunningScene() const;
    bool isInTransition() const { return fade_.active; }
    // Black overlay opacity of the current fade frame, and which scene shows under it.
    uint8_t fadeOverlayOpacity() const;
    Color3B fadeColor() const { return fade_.color; }
    Scene* sceneToDraw() const;

    // --- the frame
    // ----------------------------------------------------------------------------------- One
    // frame: queued touches, actions, schedules, a pending scene switch, the settings write.
    void mainLoop(float dt);
    void stopAnimation() { animating_ = false; }
    // The first frame after a restart has no time in it.
    void startAnimation();
    bool isAnimating() const { return animating_; }
    // Whether the next update runs with no time in it (after a restart); a replay of a run sets
    // it as the run had it.
    bool nextStepHasNoTime() const { return nextDeltaZero_; }
    void setNextStepHasNoTime(bool none) { nextDeltaZero_ = none; }
    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double getAnimationInterval() const { return animationInterval_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }
    unsigned long getTotalFrames() const { return frames_; }
    float getDeltaTime() const { return lastDelta_; }
    void end() { ended_ = true; }
    bool isEnded() const { return ended_; }

    // Draws the scene to show (and the fade overlay) into the renderer's target.
    void drawScene(Renderer& renderer);
    // The colour at a design point (origin lower-left) of the last frame the renderer drew: the
    // pixel the point lies in, the frame spanning [0, width) x [0, height). nullopt outside the
    // frame, and without a renderer (logic tests: logged once).
    std::optional<Color4B> readPixel(Vec2 designPoint) const;
    // A scene that reads its last frame between frames says so while it runs: a window then
    // keeps its frames readable after they are shown (Renderer::setFrameKept).
    void setReadsFrames(bool reads);

    // Touches are queued by the host and delivered as batches at the start of the next frame.
    void queueTouch(TouchPhase phase, int id, Vec2 designPoint);

    // --- services
    // -------------------------------------------------------------------------------------
    ActionManager& actions() { return *actions_; }
    Scheduler& scheduler() { return *scheduler_; }
    EventDispatcher& events() { return *events_; }
    FileUtils& files() { return *files_; }
    Settings& settings() { return *settings_; }
    void setSettings(std::unique_ptr<Settings> settings);
    Audio& audio() { return *audio_; }
    void setAudio(std::unique_ptr<Audio> audio);
    PlatformBridge& platform() { return *platform_; }
    void setPlatform(std::unique_ptr<PlatformBridge> platform);
    Device& device() { return device_; }
    // The game's reports of its runs, to the listener the host sets.
    RunReports& runs() { return runs_; }
    // The renderer draws the frames; set by the host (null in pure logic tests).
    void setRenderer(Renderer* renderer);
    Renderer* renderer() const { return renderer_; }

private:
    Director();
    void deliverTouches();
    void switchScene(const Ref<Scene>& next);
    void finishFade();

    Size frameSize_{640, 960};
    Size designSize_{320, 480};
    float contentScale_ = 2.0f;
    std::string viewTitle_;
    bool hasView_ = false;

    Ref<Scene> running_;
    Ref<Scene> next_;
    float nextFade_ = -1;
    Color3B nextFadeColor_;
    struct Fade {
        bool active = false;
        Ref<Scene> outgoing;
        float duration = 0, elapsed = 0;
        Color3B color;
    } fade_;

    bool animating_ = true;
    bool nextDeltaZero_ = false;
    double animationInterval_ = 1.0 / 60;
    bool displayStats_ = false;
    unsigned long frames_ = 0;
    float lastDelta_ = 0;
    bool ended_ = false;
    struct QueuedTouch {
        TouchPhase phase;
        int id;
        Vec2 point;
    };
    std::vector<QueuedTouch> queuedTouches_;

    std::unique_ptr<ActionManager> actions_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<EventDispatcher> events_;
    std::unique_ptr<FileUtils> files_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<PlatformBridge> platform_;
    Device device_;
    RunReports runs_;
    Renderer* renderer_ = nullptr;
    bool readsFrames_ = false;
    mutable bool reportedNoFrame_ = false;
};

}  // namespace bk
