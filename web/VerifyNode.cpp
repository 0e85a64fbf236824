// brakkel-verify: the page's code, built for node, replaying run records as `brakkel --verify`
// does, and making records by playing a scene with the game's bot, so that records made on one
// build are checked on the other.
//
//   node brakkel-verify.js [--content DIR] RECORD...
//       one verdict line a record; exit 0 when every record is its claim, 1 when one is not, 2
//       when one is not replayed
//   node brakkel-verify.js [--content DIR] --make SCENE --seed N --hand-over STEP --out FILE
//       the bot plays until STEP, a finger touches and stays, and the run's record is written
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "RegisterGameScenes.h"
#include "RunRecord.h"
#include "RunReplay.h"
#include "RunVerdict.h"
#include "autoplay/Autoplay.h"
#include "bk/Log.h"

namespace {

constexpr const char* kWho = "brakkel-verify";

std::vector<bk::host::TouchEvent> eventsOf(const std::vector<autoplay::TouchOut>& touches) {
    std::vector<bk::host::TouchEvent> out;
    for (const autoplay::TouchOut& t : touches)
        out.push_back(bk::host::touchEventOf(t.phase, t.id, t.at));
    return out;
}

int usage(const std::string& why) {
    std::fprintf(stderr,
                 "%s: %s\nusage: brakkel-verify [--content DIR] RECORD...\n"
                 "       brakkel-verify [--content DIR] --make SCENE --seed N --hand-over STEP "
                 "--out FILE\n",
                 kWho, why.c_str());
    return bk::host::kVerdictRefused;
}

bool wholeNumber(const std::string& text, long& value) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

int make(const bk::host::ReplaySetup& setup, const std::string& scene, long seed, long handOver,
         const std::string& out) {
    autoplay::Player player;
    bk::host::BotPlay play;
    play.scene = scene;
    play.seed = static_cast<std::uint32_t>(seed);
    play.handOverStep = handOver;
    play.botFrame = [&player] { return eventsOf(player.frame()); };
    play.botLetGo = [&player] { return eventsOf(player.letGo()); };
    bk::setLogSink([](const std::string&) {});
    const bk::host::BotPlayResult got = bk::host::playWithBot(play, setup);
    bk::setLogSink({});
    if (!got.error.empty() || !got.record) {
        std::fprintf(stderr, "%s: --make %s: %s\n", kWho, scene.c_str(),
                     got.error.empty() ? "the run did not end" : got.error.c_str());
        return bk::host::kVerdictDiffers;
    }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << bk::host::formatRunRecord(*got.record);
    file.close();
    if (!file) {
        std::fprintf(stderr, "%s: cannot write %s\n", kWho, out.c_str());
        return bk::host::kVerdictRefused;
    }
    std::printf("%s: %s, score %d, end step %ld\n", out.c_str(), scene.c_str(), got.record->score,
                got.record->endStep);
    return bk::host::kVerdictMatches;
}

}  // namespace

int main(int argc, char** argv) {
    bk::host::registerGameScenes();
    bk::host::ReplaySetup setup;
    setup.contentDir = "content/";
    setup.makeApplication = [](const std::string& scene) {
        return std::make_unique<AppDelegate>(scene);
    };
    std::vector<std::string> records;
    std::string scene, out;
    long seed = -1, handOver = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool valued = arg == "--content" || arg == "--make" || arg == "--seed" ||
                            arg == "--hand-over" || arg == "--out";
        if (valued && i + 1 >= argc) return usage(arg + " needs a value");
        if (arg == "--content") {
            setup.contentDir = std::string(argv[++i]) + "/";
        } else if (arg == "--make") {
            scene = argv[++i];
        } else if (arg == "--seed") {
            if (!wholeNumber(argv[++i], seed)) return usage("--seed takes a whole number");
        } else if (arg == "--hand-over") {
            if (!wholeNumber(argv[++i], handOver)) return usage("--hand-over takes a step");
        } else if (arg == "--out") {
            out = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            return usage("unknown option " + arg);
        } else {
            records.push_back(arg);
        }
    }
    if (!scene.empty()) {
        if (seed < 0 || handOver < 0 || out.empty() || !records.empty())
            return usage("--make takes --seed, --hand-over and --out, and no records");
        return make(setup, scene, seed, handOver, out);
    }
    if (records.empty()) return usage("no record to verify");
    int worst = bk::host::kVerdictMatches;
    for (const std::string& path : records) {
        const int verdict = bk::host::verdictOnRecord(path, setup, stdout, stderr, kWho);
        if (verdict > worst) worst = verdict;
    }
    return worst;
}
