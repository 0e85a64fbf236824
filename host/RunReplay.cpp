/*
 * Drives the game through a fresh director in a plain loop, either from a record's events or from
 * a bot's touches. Both ways launch the application, queue a step's input before that step's
 * update, and learn of the run's end through the listener set on the director, which is what stops
 * the loop early. Both then take things down in the same order: listener, application, director,
 * and last the caller's afterRun. The director is a shared instance that is reset at the start and
 * end, so two of these can't overlap.
 */
#include "RunReplay.h"

#include "Lifecycle.h"
#include "RunRecorder.h"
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

// The director made afresh for a run with no window: no renderer (pictures are known by
// their headers and never decoded), the settings in memory, no messages, no sound, and the
// frame at the content scale whose visible design size is the run's layout.
class BareDirector {
public:
    BareDirector(const std::string& contentDir, const std::vector<RunSetting>& start, int width,
                 int height) {
        Director::resetInstance();
        Director& director = Director::getInstance();
        // The cache is a member of this object, so close() has to take the pointer back before the
        // object dies.
        TextureCache::setStandIn(&textures_);
        director.files().setDefaultRoot(contentDir);
        auto settings = std::make_unique<Settings>(std::string());
        for (const RunSetting& s : start) {
            if (s.isBool) {
                settings->setBool(s.key, s.value != 0);
            } else {
                settings->setInt(s.key, s.value);
            }
        }
        director.setSettings(std::move(settings));
        director.setPlatform(std::make_unique<NoPlatform>());
        director.setAudio(std::make_unique<RecordingAudio>());
        // A 320 by 480 layout gets a 640 by 960 frame.
        director.setFrameSize({static_cast<float>(width * 2), static_cast<float>(height * 2)});
    }
    BareDirector(const BareDirector&) = delete;
    BareDirector& operator=(const BareDirector&) = delete;
    ~BareDirector() { close(); }

    // After the game is gone: the director and the stand-in go too.
    void close() {
        // The destructor calls this again after an explicit close; without the flag it would reset
        // the director a second time, after afterRun.
        if (closed_) return;
        closed_ = true;
        Director::resetInstance();
        TextureCache::setStandIn(nullptr);
    }

private:
    TextureCache textures_;
    bool closed_ = false;
};

// Where the scene starts, the generator is put back as the run had it; then the steps are
// counted as the recorder counted them.
class ReplayListener : public RunListener {
public:
    explicit ReplayListener(const RunRecord& record) : record_(record) {}

    void sceneStarts(const std::string& scene) override {
        // Only the first start of the record's scene counts. A later start must not put the
        // generator back or restart the count in the middle of the replay.
        if (started_ || scene != record_.scene) return;
        started_ = true;
        sharedGameRandom().setState(record_.random);
        steps_ = 0;
    }
    void runEnded(const std::string& scene, int score) override {
        if (!started_ || ended_ || scene != record_.scene) return;
        ended_ = true;
        // Clamped, and the end step counted, just as RunRecorder does it, or equal runs would not
        // compare equal.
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
    // A reference, so the record must outlive the listener.
    const RunRecord& record_;
    bool started_ = false, ended_ = false;
    int score_ = 0;
    long steps_ = 0, endStep_ = 0;
};

// Lifecycle events go through the tracker, and the application is called only when it reports an
// actual change. Touches are only queued here; the caller's next mainLoop follows.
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

    BareDirector bare(setup.contentDir, record.settings, record.layoutWidth, record.layoutHeight);
    Director& director = Director::getInstance();
    ReplayListener listener(record);
    director.runs().setListener(&listener);
    std::unique_ptr<Application> app = setup.makeApplication(record.scene);
    if (!app || !app->applicationDidFinishLaunching()) {
        result.error = "the game did not start";
    } else if (!listener.started()) {
        result.error = "the scene \"" + record.scene + "\" did not start a run";
    } else {
        // Set after the launch, so that the record's value replaces whatever the launch left, and
        // before the first update, which it applies to.
        director.setNextStepHasNoTime(record.firstStepStill);
        Lifecycle lifecycle;
        std::size_t next = 0;
        // A negative margin counts as none. With end step 7199 and margin 600 the last step is
        // 7799, so at most 7800 updates run.
        const long last = record.endStep + (setup.margin > 0 ? setup.margin : 0);
        long step = 0;
        for (; step <= last && !listener.ended(); ++step) {
            // Takes the events in their stored order, so several in one step keep their sequence.
            // An event at step 12 goes in before the thirteenth update, matching the count the
            // recorder gave it.
            for (; next < record.events.size() && record.events[next].step <= step; ++next)
                deliver(record.events[next], lifecycle, *app);
            director.mainLoop(kStep);
        }
        result.ended = listener.ended();
        result.score = listener.ended() ? listener.score() : 0;
        // If the run never ended, step has gone one past the last update played, hence the minus
        // one.
        result.endStep = listener.ended() ? listener.endStep() : step - 1;
    }

    // The listener is a local, so it is detached first; reports made while the game is torn down
    // then don't reach it.
    director.runs().setListener(nullptr);
    app.reset();
    bare.close();
    if (setup.afterRun) setup.afterRun();
    return result;
}

BotPlayResult playWithBot(const BotPlay& play, const ReplaySetup& setup) {
    BotPlayResult result;
    if (!setup.makeApplication || !play.botFrame || !play.botLetGo) {
        result.error = "no game or no bot to play with";
        return result;
    }
    if (!isSceneRegistered(play.scene)) {
        result.error = "the game has no scene \"" + play.scene + "\"";
        return result;
    }
    BareDirector bare(setup.contentDir, {}, kRunLayoutWidth, kRunLayoutMinHeight);
    Director& director = Director::getInstance();
    // Has to come after BareDirector, which replaces the director, and before the application is
    // made and launched.
    director.device().seed = play.seed;
    // Keeps the first finished run; a later one can't replace it.
    RunRecorder recorder([&result](RunRecord record) {
        if (!result.record) result.record = std::move(record);
    });
    director.runs().setListener(&recorder);
    std::unique_ptr<Application> app = setup.makeApplication(play.scene);
    if (!app || !app->applicationDidFinishLaunching()) {
        result.error = "the game did not start";
    } else {
        // Each touch goes both to the director and to the recorder, which stamps it with its own
        // step count.
        auto deliver = [&](const TouchEvent& event) {
            director.queueTouch(touchPhaseOf(event.kind), event.id, {event.x, event.y});
            recorder.observed(event);
        };
        // Steps here count from the launch, not from the scene's start. With handOverStep 600 the
        // bot plays steps 0 to 599, step 600 makes the hand-over, and later steps add no input.
        // Reaching maxSteps leaves both record and error empty, so callers must check the record
        // itself.
        for (long step = 0; step < play.maxSteps && !result.record; ++step) {
            if (step < play.handOverStep) {
                for (const TouchEvent& event : play.botFrame()) deliver(event);
            } else if (step == play.handOverStep) {
                // The bot's fingers are lifted before the new one goes down, all ahead of the same
                // update.
                for (const TouchEvent& event : play.botLetGo()) deliver(event);
                deliver(touchEventOf(TouchPhase::Began, 0, {160, 100}));
            }
            director.mainLoop(kStep);
        }
    }
    director.runs().setListener(nullptr);
    app.reset();
    bare.close();
    if (setup.afterRun) setup.afterRun();
    return result;
}

}  // namespace bk::host
