// How far the bots get: each scene launched through the game's real start-up (as bench_long
// does), played by its bot (Classes/autoplay) from a fresh store for one run per seed, until the
// run ends or AUTOPLAY_FRAMES frames (default 20 minutes of game time) have passed. One line per
// scene and seed:
//
//   reach main    seed=3 round=12 score=1480 frames=61234 ended
//   reach pellix  seed=3 score=612 speed_ups=6 skills=11 frames=40211 ended
//   reach drimble seed=3 score=231 frames=15020 ended
//   reach tundrel seed=3 score=12000 frames=72000 running
//
// then a summary per scene. Frames are not drawn (the renderer is there for its texture cache),
// except for the line-following scene, which reads the drawn frame.
//
// Environment: AUTOPLAY_SCENES (comma-separated, default main,drimble,pellix,tundrel),
// AUTOPLAY_SEEDS (first-last, default 1-20), AUTOPLAY_FRAMES (default 72000). See bench/README.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "bk/Settings.h"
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

struct Reach {
    int round = 0, score = 0, speedUps = 0, skills = 0;
    long frames = 0;
    bool ended = false;
};

// What the run has reached after one more frame; true once the run has ended.
bool observe(const std::string& scene, Reach& r, bool& skillWas) {
    if (scene == "main") {
        BrakkelMain* m = runningLayer<BrakkelMain>();
        if (!m) return false;
        r.round = std::max(r.round, m->getRoundIndex() + 1);
        r.score = m->getScore();
        return m->isGameOver();
    }
    if (scene == "drimble") {
        Drimble* d = runningLayer<Drimble>();
        if (!d) return false;
        r.score = d->getScore();
        return d->isPointDead();
    }
    if (scene == "pellix") {
        PellixMain* p = runningLayer<PellixMain>();
        if (!p) return false;
        r.score = p->getScore();
        r.speedUps = p->getNextSpeedUpIndex();
        if (p->getIsSkillActive() && !skillWas) ++r.skills;
        skillWas = p->getIsSkillActive();
        return p->getIsGameOver();
    }
    TundrelMain* t = runningLayer<TundrelMain>();
    if (!t) return false;
    r.score = t->getScore();
    return t->hasEnded();
}

Reach playOne(const std::string& scene, std::uint32_t seed, long frames, Renderer* renderer) {
    Director& director = bench::freshDirector(renderer, seed);
    director.settings().setInt("out", 1);  // the guide, not the first run's cut-scene
    Reach r;
    std::unique_ptr<AppDelegate> app = bench::launchGame(scene, "bench_autoplay");
    if (!app) return r;
    const bool draw = scene == "tundrel";
    autoplay::Player player;
    bool skillWas = false;
    for (r.frames = 0; r.frames < frames; ++r.frames) {
        for (const autoplay::TouchOut& t : player.frame()) director.queueTouch(t.phase, t.id, t.at);
        director.mainLoop(kFrame);
        if (draw) bench::drawFinished(director, *renderer);
        if (observe(scene, r, skillWas)) {
            r.ended = true;
            break;
        }
    }
    bench::endGame(app);
    return r;
}

std::vector<std::string> listFromEnv(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    std::vector<std::string> out;
    std::stringstream list(v && *v ? v : fallback);
    for (std::string item; std::getline(list, item, ',');) {
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

}  // namespace

int main() {
    const char* framesText = std::getenv("AUTOPLAY_FRAMES");
    const long frames = framesText && *framesText ? std::max(1L, std::atol(framesText)) : 72000;
    unsigned first = 1, last = 20;
    if (const char* seeds = std::getenv("AUTOPLAY_SEEDS"); seeds && *seeds) {
        if (std::sscanf(seeds, "%u-%u", &first, &last) < 2) last = first;
    }
    setLogSink([](const std::string&) {});
    std::unique_ptr<Renderer> renderer = Renderer::createOffscreen(kFramePixels);
    if (!renderer) {
        std::fprintf(stderr, "bench_autoplay: no offscreen renderer\n");
        return 1;
    }
    for (const std::string& scene : listFromEnv("AUTOPLAY_SCENES", "main,drimble,pellix,tundrel")) {
        Director::getInstance().files().setDefaultRoot(BK_CONTENT_DIR);
        if (!createGameScene(scene)) {
            std::fprintf(stderr, "bench_autoplay: no scene named %s\n", scene.c_str());
            continue;
        }
        std::vector<Reach> all;
        const auto begin = std::chrono::steady_clock::now();
        for (unsigned seed = first; seed <= last; ++seed) {
            const Reach r = playOne(scene, seed, frames, renderer.get());
            all.push_back(r);
            if (scene == "main")
                std::printf("reach %-7s seed=%u round=%d score=%d frames=%ld %s\n", scene.c_str(),
                            seed, r.round, r.score, r.frames, r.ended ? "ended" : "running");
            else if (scene == "pellix")
                std::printf("reach %-7s seed=%u score=%d speed_ups=%d skills=%d frames=%ld %s\n",
                            scene.c_str(), seed, r.score, r.speedUps, r.skills, r.frames,
                            r.ended ? "ended" : "running");
            else
                std::printf("reach %-7s seed=%u score=%d frames=%ld %s\n", scene.c_str(), seed,
                            r.score, r.frames, r.ended ? "ended" : "running");
            std::fflush(stdout);
        }
        const auto count = [&](auto pred) {
            return static_cast<int>(std::count_if(all.begin(), all.end(), pred));
        };
        const int runs = static_cast<int>(all.size());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (scene == "main")
            std::printf("summary main    round>=10 in %d of %d runs (%.0f s)\n",
                        count([](const Reach& r) { return r.round >= 10; }), runs, seconds);
        else if (scene == "pellix")
            std::printf(
                "summary pellix  all six speed-ups in %d of %d runs, ten skills in %d (%.0f s)\n",
                count([](const Reach& r) { return r.speedUps >= 6; }), runs,
                count([](const Reach& r) { return r.skills >= 10; }), seconds);
        else if (scene == "drimble")
            std::printf("summary drimble score>100 in %d of %d runs (%.0f s)\n",
                        count([](const Reach& r) { return r.score > 100; }), runs, seconds);
        else
            std::printf("summary tundrel still on the river at the end in %d of %d runs (%.0f s)\n",
                        count([](const Reach& r) { return !r.ended; }), runs, seconds);
        std::fflush(stdout);
    }
    setLogSink({});
    return 0;
}
