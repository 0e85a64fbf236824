// Long runs: each scene played by its bot (Classes/autoplay) for a million frames without
// drawing and an hour of game time (216,000 frames) with drawing (offscreen), the bot replaying
// whenever a run ends, so the deep states (late rounds, every speed-up) are played: to show that
// nothing grows: the mean update time (the director's step, in the thread's CPU time, which the
// other loads of a shared machine move far less than wall time) of the first and of the last window
// of frames, the node count and the resident memory at the start and at the end. One line per scene
// and run:
//
//   long main    undrawn frames=1000000 update_ms=0.0093->0.0092 nodes=46->56
//        nodes_max_by_half=108->108 rss_mib=102.8->105.9->106.1 replays=12 deepest=48 seconds=9
//        flat
//
// and a verdict at the end of the line ("flat" or what grew). Growth is judged beyond noise: the
// update time by more than 25% and 0.02 ms; the busiest moment (most nodes) of the second half
// of the run against that of the first, by more than 10% and 2 nodes (which patterns and pop-ups
// happen to overlap moves it a little; a leak grows it with every replay); the resident memory at
// the end against that at half-way, by more than 2 MiB. Exits 1 when something grew.
//
// Environment: LONG_FRAMES (undrawn frames, default 10^6), LONG_DRAWN_FRAMES (default 216000),
// LONG_WINDOW (frames averaged at each end, default 10^4), LONG_SCENES (comma-separated, default
// main,drimble,pellix,tundrel), LONG_SEED (default 11). See bench/README.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "BenchGame.h"
#include "GameScenes.h"
#include "autoplay/Autoplay.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "bk/ParticleSystem.h"
#include "bk/Platform.h"
#include "bk/Renderer.h"
#include "brakkel/BrakkelMain.h"
#include "drimble/Drimble.h"
#include "pellix/PellixMain.h"
#include "shared/GameRandom.h"
#include "shared/ZefHelper.h"
#include "tundrel/TundrelMain.h"

using namespace bk;

namespace {

using bench::kFrame;
using bench::kFramePixels;
using bench::runningLayer;

// What counts as growth, beyond the noise of a shared machine.
constexpr double kUpdateGrowthRatio = 1.25, kUpdateGrowthMs = 0.02;
constexpr double kRssGrowthMiB = 2;
constexpr double kNodeGrowthRatio = 1.1, kNodeGrowthCount = 2;

long envCount(const char* name, long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (*end != '\0' || n < 1 || n > 100000000) {
        std::fprintf(stderr, "bench_long: %s=%s is not a count; using %ld\n", name, v, fallback);
        return fallback;
    }
    return n;
}

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
}

int countNodes(const Node& node) {
    int n = 1;
    for (const auto& child : node.getChildren()) n += countNodes(*child);
    return n;
}

// Line-following scene: it has no replay, so a new scene follows the end of a run, as a player
// starting it again would get. Undrawn, the probes never see the snow and a run never ends:
// after ten minutes of one run the player starts again (else the score label alone, six digits
// by the end, would be what the timing measures).
constexpr unsigned long kLongestTundrelRun = 10 * 60 * 60;  // frames
struct TundrelRestarts {
    int overFrames = 0;
    unsigned long runStart = 0;
    // True when it started the scene again.
    bool check(unsigned long frame) {
        TundrelMain* t = runningLayer<TundrelMain>();
        if (!t) return false;
        const bool tooLong = frame - runStart >= kLongestTundrelRun;
        const bool over = t->hasEnded() && ++overFrames == 60;
        if (!tooLong && !over) return false;
        Director::getInstance().replaceScene(TundrelMain::scene());
        overFrames = 0;
        runStart = frame;
        return true;
    }
};

// How deep the bot got: the main game's highest round, the others' best score.
int depthOf(const std::string& scene) {
    if (scene == "main") {
        BrakkelMain* m = runningLayer<BrakkelMain>();
        return m ? m->getRoundIndex() + 1 : 0;
    }
    if (scene == "drimble") {
        Drimble* d = runningLayer<Drimble>();
        return d ? d->getScore() : 0;
    }
    if (scene == "pellix") {
        PellixMain* p = runningLayer<PellixMain>();
        return p ? p->getScore() : 0;
    }
    TundrelMain* t = runningLayer<TundrelMain>();
    return t ? t->getScore() : 0;
}

struct Figures {
    double firstUpdateMs = 0, lastUpdateMs = 0;
    int firstHalfMaxNodes = 0, secondHalfMaxNodes = 0, startNodes = 0, endNodes = 0;
    double startRss = 0, halfRss = 0, endRss = 0;
    int replays = 0;
    int deepest = 0;  // see depthOf
    double seconds = 0;
};

// Launches the game with `scene` first, like the headless host, and plays `frames` frames.
// With `draw`, every frame is drawn and finished; without, the renderer is there only for its
// texture cache, as in a host whose frames are not shown.
Figures play(const std::string& scene, long frames, long window, Renderer* renderer, bool draw,
             std::uint32_t seed) {
    Figures out;
    Director& director = bench::freshDirector(renderer, seed);
    std::unique_ptr<AppDelegate> app = bench::launchGame(scene, "bench_long");
    if (!app) return out;
    autoplay::Player bot;
    TundrelRestarts restarts;
    const Scene* lastScene = director.getRunningScene();
    using Clock = std::chrono::steady_clock;
    double firstSum = 0, lastSum = 0;
    Scene* first = director.getRunningScene();
    out.startNodes = first ? countNodes(*first) : 0;
    out.startRss = residentMiB();
    const auto begin = Clock::now();
    for (long i = 0; i < frames; ++i) {
        const auto f = static_cast<unsigned long>(i);
        if (scene == "tundrel" && restarts.check(f)) ++out.replays;
        for (const autoplay::TouchOut& t : bot.frame()) director.queueTouch(t.phase, t.id, t.at);
        const double start = threadCpuMs();
        director.mainLoop(kFrame);
        const double ms = threadCpuMs() - start;
        if (draw) bench::drawFinished(director, *renderer);
        Scene* running = director.getRunningScene();
        if (running != lastScene && scene != "tundrel") ++out.replays;  // the bot replayed
        lastScene = running;
        out.deepest = std::max(out.deepest, depthOf(scene));
        const int nodes = running ? countNodes(*running) : 0;
        if (i < window) firstSum += ms;
        if (i >= frames - window) lastSum += ms;
        int& busiest = i < frames / 2 ? out.firstHalfMaxNodes : out.secondHalfMaxNodes;
        busiest = std::max(busiest, nodes);
        if (i == frames / 2) out.halfRss = residentMiB();
        out.endNodes = nodes;
    }
    out.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    out.endRss = residentMiB();
    const double n = static_cast<double>(std::min(window, frames));
    out.firstUpdateMs = firstSum / n;
    out.lastUpdateMs = lastSum / n;
    bench::endGame(app);
    return out;
}

// What grew beyond noise; empty when the run stayed flat.
std::string growth(const Figures& f) {
    std::string grew;
    const auto add = [&grew](const std::string& what) {
        grew += (grew.empty() ? "" : ", ") + what;
    };
    if (f.lastUpdateMs > f.firstUpdateMs * kUpdateGrowthRatio &&
        f.lastUpdateMs > f.firstUpdateMs + kUpdateGrowthMs)
        add("update time");
    if (f.firstHalfMaxNodes > 0 &&
        f.secondHalfMaxNodes > f.firstHalfMaxNodes * kNodeGrowthRatio + kNodeGrowthCount)
        add("node count");
    if (f.halfRss > 0 && f.endRss > f.halfRss + kRssGrowthMiB) add("resident memory");
    return grew;
}

std::vector<std::string> sceneList() {
    const char* v = std::getenv("LONG_SCENES");
    std::vector<std::string> scenes;
    std::stringstream list(v && *v ? v : "main,drimble,pellix,tundrel");
    for (std::string name; std::getline(list, name, ',');) {
        if (!name.empty()) scenes.push_back(name);
    }
    return scenes;
}

}  // namespace

int main() {
    const long undrawn = envCount("LONG_FRAMES", 1000000);
    const long drawn = envCount("LONG_DRAWN_FRAMES", 216000);  // an hour of game time
    const long window = envCount("LONG_WINDOW", 10000);
    const auto seed = static_cast<std::uint32_t>(envCount("LONG_SEED", 11));
    setLogSink([](const std::string&) {});
    std::unique_ptr<Renderer> renderer = Renderer::createOffscreen(kFramePixels);
    if (!renderer) {
        std::fprintf(stderr, "bench_long: no offscreen renderer\n");
        return 1;
    }

    bool grew = false;
    for (const std::string& scene : sceneList()) {
        Director::getInstance().files().setDefaultRoot(BK_CONTENT_DIR);
        if (!createGameScene(scene)) {
            std::fprintf(stderr, "bench_long: no scene named %s\n", scene.c_str());
            continue;
        }
        Director::resetInstance();
        ZefHelper::destroyInstance();
        for (const bool draw : {false, true}) {
            const long frames = draw ? drawn : undrawn;
            const long ends = std::min(window, frames);
            const Figures f = play(scene, frames, ends, renderer.get(), draw, seed);
            const std::string what = growth(f);
            grew = grew || !what.empty();
            std::printf(
                "long %-7s %-7s frames=%ld update_ms=%.4f->%.4f nodes=%d->%d "
                "nodes_max_by_half=%d->%d rss_mib=%.1f->%.1f->%.1f replays=%d deepest=%d "
                "seconds=%.0f %s\n",
                scene.c_str(), draw ? "drawn" : "undrawn", frames, f.firstUpdateMs, f.lastUpdateMs,
                f.startNodes, f.endNodes, f.firstHalfMaxNodes, f.secondHalfMaxNodes, f.startRss,
                f.halfRss, f.endRss, f.replays, f.deepest, f.seconds,
                what.empty() ? "flat" : ("GREW: " + what).c_str());
            std::fflush(stdout);
        }
    }
    setLogSink({});
    return grew ? 1 : 0;
}
