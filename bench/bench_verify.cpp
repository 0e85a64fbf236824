// The time to verify a run: a two-minute main-game run (7200 steps) is played by the main game's
// bot (Classes/autoplay) from seed VERIFY_SEED (default 3), its touches kept by the recorder as
// the desktop host keeps them; at step 7140 the bot lets go and a finger held down the middle
// ends the run. Then the record is replayed as brakkel --verify replays it, VERIFY_ROUNDS times
// (default 5), each timed in CPU time (user + system) and on the clock:
//
//   verify main steps=7213 events=412 score=520 bytes=9876 matches
//   verify round=1 cpu_s=0.210 user_s=0.200 sys_s=0.010 wall_s=0.212
//   verify best cpu_s=0.205 median cpu_s=0.210
//
// VERIFY_RECORD=FILE also writes the record there, to time `brakkel --verify FILE` itself.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "AppDelegate.h"
#include "BenchGame.h"
#include "RegisterGameScenes.h"
#include "RunRecord.h"
#include "RunRecorder.h"
#include "RunReplay.h"
#include "autoplay/Autoplay.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/Texture.h"
#include "shared/ZefHelper.h"

using namespace bk;

namespace {

constexpr long kLetGoAt = 7140;
constexpr long kMostSteps = 9000;

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

struct Cpu {
    double user = 0, sys = 0;
};

Cpu cpuNow() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

std::optional<host::RunRecord> recordRun(std::uint32_t seed) {
    std::optional<host::RunRecord> kept;
    host::RunRecorder recorder([&](host::RunRecord r) { kept = std::move(r); });
    Director& director = bench::freshDirector(nullptr, seed);
    TextureCache textures;  // known by their headers: no picture is decoded
    TextureCache::setStandIn(&textures);
    director.runs().setListener(&recorder);
    std::unique_ptr<AppDelegate> app = bench::launchGame("main", "bench_verify");
    if (app) {
        autoplay::Player player;
        auto deliver = [&](TouchPhase phase, int id, Vec2 at) {
            recorder.touch(phase, id, at);
            director.queueTouch(phase, id, at);
        };
        for (long step = 0; step < kMostSteps && !kept; ++step) {
            if (step < kLetGoAt) {
                for (const autoplay::TouchOut& t : player.frame()) deliver(t.phase, t.id, t.at);
            } else if (step == kLetGoAt) {
                for (const autoplay::TouchOut& t : player.letGo()) deliver(t.phase, t.id, t.at);
                deliver(TouchPhase::Began, 0, {160, 100});
            }
            director.mainLoop(bench::kFrame);
        }
    }
    director.runs().setListener(nullptr);
    bench::endGame(app);
    TextureCache::setStandIn(nullptr);
    return kept;
}

}  // namespace

int main() {
    const char* seedText = std::getenv("VERIFY_SEED");
    const auto seed = static_cast<std::uint32_t>(seedText && *seedText ? std::atol(seedText) : 3);
    const char* roundsText = std::getenv("VERIFY_ROUNDS");
    const int rounds = roundsText && *roundsText ? std::max(1, std::atoi(roundsText)) : 5;
    setLogSink([](const std::string&) {});
    host::registerGameScenes();

    const std::optional<host::RunRecord> record = recordRun(seed);
    if (!record) {
        std::fprintf(stderr, "bench_verify: the run did not end by step %ld\n", kMostSteps);
        return 1;
    }
    const std::string text = host::formatRunRecord(*record);
    if (const char* out = std::getenv("VERIFY_RECORD"); out && *out) std::ofstream(out) << text;

    host::ReplaySetup setup;
    setup.contentDir = BK_CONTENT_DIR;
    setup.makeApplication = [](const std::string& scene) {
        return std::make_unique<AppDelegate>(scene);
    };
    setup.afterRun = [] { ZefHelper::destroyInstance(); };
    std::vector<double> cpu;
    bool allMatch = true;
    for (int round = 1; round <= rounds; ++round) {
        const Cpu before = cpuNow();
        const auto start = std::chrono::steady_clock::now();
        // Read from its text each time, as --verify reads the file.
        const host::RunRecordRead parsed = host::parseRunRecord(text, "bench");
        const host::ReplayResult got = host::replayRun(parsed.record, setup);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const Cpu after = cpuNow();
        allMatch = allMatch && parsed.ok() && got.matches(*record);
        if (round == 1)
            std::printf("verify main steps=%ld events=%zu score=%d bytes=%zu %s\n",
                        record->endStep + 1, record->events.size(), record->score, text.size(),
                        got.matches(*record) ? "matches" : "DIFFERS");
        const double user = after.user - before.user, sys = after.sys - before.sys;
        cpu.push_back(user + sys);
        std::printf("verify round=%d cpu_s=%.3f user_s=%.3f sys_s=%.3f wall_s=%.3f\n", round,
                    user + sys, user, sys, wall);
        std::fflush(stdout);
    }
    std::sort(cpu.begin(), cpu.end());
    std::printf("verify best cpu_s=%.3f median cpu_s=%.3f\n", cpu.front(), cpu[cpu.size() / 2]);
    setLogSink({});
    return allMatch ? 0 : 1;
}
