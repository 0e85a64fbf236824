/*
 * Builds one record at a time from the game's reports. A scene start takes a snapshot of the
 * generator, settings and layout; after that each update raises the step count, and touches and
 * lifecycle changes are appended under the current count, until the run's end hands the record
 * over. With no run open, everything but a scene start is ignored.
 */
#include "RunRecorder.h"

#include <cmath>
#include <utility>

#include "BuildIdentity.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/Rand48.h"
#include "bk/Settings.h"
#include "shared/RunRecords.h"

namespace bk::host {

RunRecorder::RunRecorder(Kept kept) : kept_(std::move(kept)) {}

void RunRecorder::sceneStarts(const std::string& scene) {
    // A run left without an end (the shipyard, a switch of scene) is no record.
    run_.reset();
    if (!game::isRecordedScene(scene)) return;
    Director& director = Director::getInstance();
    RunRecord record;
    record.build = buildIdentity();
    record.scene = scene;
    record.random = sharedGameRandom().state();
    const Settings& settings = director.settings();
    for (const game::PlaySetting& play : game::playSettingsOf(settings)) {
        bool isBool = false;
        // A key the settings don't hold is left out, not written with its default, so a replay
        // leaves it unset too.
        if (!game::isPlaySettingKey(play.key, isBool) || !settings.hasKey(play.key)) continue;
        RunSetting setting{play.key, 0, play.isBool};
        setting.value = play.isBool ? (settings.getBool(play.key, false) ? 1 : 0)
                                    : settings.getInt(play.key, 0);
        record.settings.push_back(setting);
    }
    const Size layout = director.getWinSize();
    record.layoutWidth = static_cast<int>(std::lround(layout.width));
    record.layoutHeight = static_cast<int>(std::lround(layout.height));
    record.firstStepStill = director.nextStepHasNoTime();
    run_ = std::move(record);
    steps_ = 0;
}

void RunRecorder::runEnded(const std::string& scene, int score) {
    if (!run_ || run_->scene != scene) return;
    RunRecord record = std::move(*run_);
    // Closed before the callback runs, so recording() is already false inside it and a second
    // report of the same end does nothing.
    run_.reset();
    record.score = score < 0 ? 0 : score;
    // The count is one ahead of the step being run: a run that ends in its first update has steps_
    // 1 and end step 0.
    record.endStep = steps_ > 0 ? steps_ - 1 : 0;
    if (kept_) kept_(std::move(record));
}

void RunRecorder::stepStarts() {
    if (!run_) return;
    if (++steps_ > kMaxRunSteps) {
        bk::log("runs: the %s run passed two hours of play; it is not recorded",
                run_->scene.c_str());
        run_.reset();
    }
}

void RunRecorder::touch(TouchPhase phase, int id, Vec2 at) {
    // The director drops what is queued while a fade runs: it never reaches the scene.
    if (!run_ || Director::getInstance().isInTransition()) return;
    RunEvent event;
    event.kind = runEventKindOf(phase);
    event.id = id;
    event.x = at.x;
    event.y = at.y;
    add(event);
}

// Unlike a touch, this is kept during a fade as well.
void RunRecorder::lifecycle(bool toBackground) {
    if (!run_) return;
    RunEvent event;
    event.kind = toBackground ? RunEvent::Kind::Background : RunEvent::Kind::Foreground;
    add(event);
}

void RunRecorder::observed(const TouchEvent& event) {
    switch (event.kind) {
        case TouchEvent::Kind::Background:
        case TouchEvent::Kind::Foreground:
            lifecycle(event.kind == TouchEvent::Kind::Background);
            return;
        case TouchEvent::Kind::Quit:
        case TouchEvent::Kind::Pause:
            return;
        default:
            touch(touchPhaseOf(event.kind), event.id, {event.x, event.y});
    }
}

// Callers must have checked run_. An event before the first update gets step 0, one between the
// first and second gets 1: a step's events come before its update.
void RunRecorder::add(RunEvent event) {
    event.step = steps_;
    run_->events.push_back(event);
}

}  // namespace bk::host
