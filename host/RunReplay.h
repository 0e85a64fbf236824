#pragma once
// Plays a run record again, with no window, no renderer and no sound, as fast as it goes, and
// says what score and end step the game itself came to. The director is made afresh: the
// settings in memory from the record, its layout as the frame, the record's scene launched by
// name as a host launches it, the game generator's state restored where the scene starts, and
// each step the record's events delivered as the hosts deliver them, then one 1/60 s update;
// until the run ends, or `margin` steps past the end step the record claims.
//
//   ReplaySetup setup;
//   setup.contentDir = contentDir;
//   setup.makeApplication = [](const std::string& scene) { return makeApp(scene); };
//   ReplayResult got = replayRun(record, setup);
//   if (got.ended && got.score == record.score && got.endStep == record.endStep) ...
//
// Nothing in it is native-only: the page's build replays records the same way.
#include <functional>
#include <memory>
#include <string>

#include "RunRecord.h"
#include "bk/Application.h"

namespace bk::host {

struct ReplaySetup {
    // The game's app object for a first scene (AppDelegate); it launches the scene.
    std::function<std::unique_ptr<bk::Application>(const std::string& scene)> makeApplication;
    std::string contentDir;  // the files' default root
    long margin = 600;       // steps past the claimed end before giving up
    // Called after the game and the director are gone (the game's own singletons).
    std::function<void()> afterRun;
};

struct ReplayResult {
    bool ended = false;  // the run ended (else it was still going at the end step + margin)
    std::int32_t score = 0;
    long endStep = 0;   // the step it ended in, or the last step played
    std::string error;  // the replay could not start (no such scene, the launch failed)

    bool matches(const RunRecord& record) const {
        return error.empty() && ended && score == record.score && endStep == record.endStep;
    }
};

ReplayResult replayRun(const RunRecord& record, const ReplaySetup& setup);

}  // namespace bk::host
