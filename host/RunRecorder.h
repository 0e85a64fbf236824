#pragma once
// The live half of run records: listens to the game's run reports and keeps what reached the
// game while a recorded scene runs, each event at its step; when the run ends, the record is
// handed to `kept`.
//
//   RunRecorder recorder([&](RunRecord r) { store.keep(r); });
//   director.runs().setListener(&recorder);     // before the game starts
//   recorder.touch(phase, id, at);              // where the host queues a touch to the director
//   recorder.lifecycle(toBackground);           // where the app is sent away or brought back
//
// Steps count the director's updates from the scene's first (step 0: the first update after
// the scene started). Touches queued during a scene fade are dropped by the director, so they
// are not kept either. A run that passes two hours of play is dropped (logged).
#include <functional>
#include <optional>
#include <string>

#include "RunRecord.h"
#include "TouchScript.h"
#include "bk/RunReports.h"

namespace bk::host {

class RunRecorder : public RunListener {
public:
    using Kept = std::function<void(RunRecord)>;
    explicit RunRecorder(Kept kept);

    void sceneStarts(const std::string& scene) override;
    void runEnded(const std::string& scene, int score) override;
    void stepStarts() override;

    // A touch the host queued to the director.
    void touch(TouchPhase phase, int id, Vec2 at);
    // The app sent to the background (true) or brought back.
    void lifecycle(bool toBackground);
    // An event as it reached the game (a window session's observer): a touch or a change of
    // the lifecycle; the rest change no run.
    void observed(const TouchEvent& event);

    bool recording() const { return run_.has_value(); }

private:
    void add(RunEvent event);

    Kept kept_;
    std::optional<RunRecord> run_;
    long steps_ = 0;  // updates begun since the scene started
};

}  // namespace bk::host
