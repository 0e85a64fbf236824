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
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RunRecord.h"
#include "TouchScript.h"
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

// A run played live with no window, as a headless host plays `--autoplay --seed N` with a
// script that touches at `handOverStep`: the bot plays each step until then, lets go, a finger
// goes down at (160, 100) and stays, and the run ends by itself. Its record is made as a host's
// recorder makes it. For making records on a build that has no host of its own (the page's
// code under node).
struct BotPlay {
    std::string scene;
    std::optional<std::uint32_t> seed;  // the device's seed, which the main game seeds from
    long handOverStep = 600;
    long maxSteps = 20000;                              // then it gives up
    std::function<std::vector<TouchEvent>()> botFrame;  // the bot's touches of one step
    std::function<std::vector<TouchEvent>()> botLetGo;  // the touches that lift its fingers
};

struct BotPlayResult {
    std::optional<RunRecord> record;  // the first run that ended
    std::string error;                // the game could not start
};

BotPlayResult playWithBot(const BotPlay& play, const ReplaySetup& setup);

}  // namespace bk::host
