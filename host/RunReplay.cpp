#include "RunReplay.h"

#include "Lifecycle.h"
#include "SceneRegistry.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "bk/Rand48.h"
#include "bk/RunReports.h"
#include "bk/Settings.h"
#include "bk/Texture.h"

namespace bk::host {
namespace {

constexpr float kStep = 1.0f / 60;

// Messages go nowhere: a replay answers none and keeps none.
class NoPlatform : public PlatformBridge {
protected:
    void deliver(const PlatformMessage&) override {}
};

// Where the scene starts, the generator is put back as the run had it; then the steps are
// counted as the recorder counted them.
class ReplayListener : public RunListener {
public:
    explicit ReplayListener(const RunRecord& record) : record_(record) {}

    void sceneStarts(const std::string& scene) override {
        if (started_ || scene != record_.scene) return;
        started_ = true;
        sharedGameRandom().setState(record_.random);
        steps_ = 0;
    }
    void runEnded(const std::string& scene, int score) override {
        if (!started_ || ended_ || scene != record_.scene) return;
        ended_ = true;
        score_ = score < 0 ? 0 : score;
        endStep_ = steps_ > 0 ? steps_ - 1 : 0;
    }
    void stepStarts() override {
        if (started_) ++steps_;
    }

    bool started() const { return started_; }
    bool ended() const { return ended_; }
    int score() const { return score_; }
    long endStep() const { return endStep_; }

private:
    const RunRecord& record_;
    bool started_ = false, ended_ = false;
    int score_ = 0;
    long steps_ = 0, endStep_ = 0;
};

void deliver(const RunEvent& event, Lifecycle& lifecycle, Application& app) {
    switch (event.kind) {
        case RunEvent::Kind::Background:
            if (lifecycle.background(Lifecycle::Cause::Script) == Lifecycle::Change::ToBackground)
                app.applicationDidEnterBackground();
            return;
        case RunEvent::Kind::Foreground:
            if (lifecycle.foreground(Lifecycle::Cause::Script) == Lifecycle::Change::ToForeground)
                app.applicationWillEnterForeground();
            return;
        default:
            Director::getInstance().queueTouch(touchPhaseOf(event.kind), event.id,
                                               {event.x, event.y});
    }
}

}  // namespace

ReplayResult replayRun(const RunRecord& record, const ReplaySetup& setup) {
    ReplayResult result;
    if (!setup.makeApplication) {
        result.error = "no game to replay the run with";
        return result;
    }
    if (!isSceneRegistered(record.scene)) {
        result.error = "the game has no scene \"" + record.scene + "\"";
        return result;
    }

    Director::resetInstance();
    Director& director = Director::getInstance();
    // No renderer: pictures are known by their headers and never decoded.
    TextureCache textures;
    TextureCache::setStandIn(&textures);
    director.files().setDefaultRoot(setup.contentDir);
    auto settings = std::make_unique<Settings>(std::string());
    for (const RunSetting& s : record.settings) {
        if (s.isBool) {
            settings->setBool(s.key, s.value != 0);
        } else {
            settings->setInt(s.key, s.value);
        }
    }
    director.setSettings(std::move(settings));
    director.setPlatform(std::make_unique<NoPlatform>());
    director.setAudio(std::make_unique<RecordingAudio>());
    // The frame at the content scale, whose visible design size is the record's layout.
    director.setFrameSize(
        {static_cast<float>(record.layoutWidth * 2), static_cast<float>(record.layoutHeight * 2)});

    ReplayListener listener(record);
    director.runs().setListener(&listener);
    std::unique_ptr<Application> app = setup.makeApplication(record.scene);
    if (!app || !app->applicationDidFinishLaunching()) {
        result.error = "the game did not start";
    } else if (!listener.started()) {
        result.error = "the scene \"" + record.scene + "\" did not start a run";
    } else {
        director.setNextStepHasNoTime(record.firstStepStill);
        Lifecycle lifecycle;
        std::size_t next = 0;
        const long last = record.endStep + (setup.margin > 0 ? setup.margin : 0);
        long step = 0;
        for (; step <= last && !listener.ended(); ++step) {
            for (; next < record.events.size() && record.events[next].step <= step; ++next)
                deliver(record.events[next], lifecycle, *app);
            director.mainLoop(kStep);
        }
        result.ended = listener.ended();
        result.score = listener.ended() ? listener.score() : 0;
        result.endStep = listener.ended() ? listener.endStep() : step - 1;
    }

    director.runs().setListener(nullptr);
    app.reset();
    Director::resetInstance();
    TextureCache::setStandIn(nullptr);
    if (setup.afterRun) setup.afterRun();
    return result;
}

}  // namespace bk::host
