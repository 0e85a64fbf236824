// Long runs: each scene played by a scripted player for a million frames without drawing and a
// hundred thousand with drawing (offscreen), replaying whenever a run ends, to show that nothing
// grows: the mean update time (the director's step, in the thread's CPU time, which the other
// loads of a shared machine move far less than wall time) of the first and of the last window of
// frames, the node count and the resident memory at the start and at the end. One line per scene
// and run:
//
//   long main    undrawn frames=1000000 update_ms=0.0093->0.0092 nodes=46->56
//        nodes_max_by_half=108->108 rss_mib=102.8->105.9->106.1 replays=865 seconds=9 flat
//
// and a verdict at the end of the line ("flat" or what grew). Growth is judged beyond noise: the
// update time by more than 25% and 0.02 ms; the busiest moment (most nodes) of the second half
// of the run against that of the first, by more than 10% and 2 nodes (which patterns and pop-ups
// happen to overlap moves it a little; a leak grows it with every replay); the resident memory at
// the end against that at half-way, by more than 2 MiB. Exits 1 when something grew.
//
// Environment: LONG_FRAMES (undrawn frames, default 10^6), LONG_DRAWN_FRAMES (default 10^5),
// LONG_WINDOW (frames averaged at each end, default 10^4), LONG_SCENES (comma-separated, default
// main,drimble,pellix,tundrel), LONG_SEED (default 11). See bench/README.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "GameScenes.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "bk/Menu.h"
#include "bk/ParticleSystem.h"
#include "bk/Platform.h"
#include "bk/Renderer.h"
#include "brakkel/BrakkelMain.h"
#include "brakkel/BrakkelRules.h"
#include "drimble/Drimble.h"
#include "drimble/DrimbleRules.h"
#include "pellix/PellixMain.h"
#include "shared/ZefHelper.h"
#include "tundrel/TundrelMain.h"

using namespace bk;

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr Size kFramePixels{640, 960};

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

// The platform part of a long run: messages go nowhere, so they do not pile up.
class NoPlatform : public PlatformBridge {
protected:
    void deliver(const PlatformMessage&) override {}
};

// The scene's own layer (the first child of the running scene), if it is of that kind.
template <typename Layer>
Layer* runningLayer() {
    Scene* scene = Director::getInstance().getRunningScene();
    if (!scene) return nullptr;
    for (const auto& child : scene->getChildren()) {
        if (auto* layer = dynamic_cast<Layer*>(child.get())) return layer;
    }
    return nullptr;
}

Vec2 worldPosition(const Node& node) {
    const Node* parent = node.getParent();
    return parent ? parent->convertToWorldSpace(node.getPosition()) : node.getPosition();
}

// Touches on a schedule: the player queues a gesture, the script delivers it frame by frame.
class Fingers {
public:
    bool idle(unsigned long frame) const { return events_.empty() && frame >= busyUntil_; }
    void tap(unsigned long frame, Vec2 at, int id = 9) {
        add(frame, TouchPhase::Began, id, at);
        add(frame + 1, TouchPhase::Ended, id, at);
    }
    void hold(unsigned long frame, Vec2 at, int frames, int id = 0) {
        add(frame, TouchPhase::Began, id, at);
        add(frame + frames, TouchPhase::Ended, id, at);
    }
    // Down at `at`, sliding sideways by up to `reach` points and back, then up.
    void slide(unsigned long frame, Vec2 at, float reach, int frames, int id = 0) {
        add(frame, TouchPhase::Began, id, at);
        for (int i = 1; i < frames; ++i) {
            const float dx = reach * std::sin(static_cast<float>(i) * 6.2831853f / 90.0f);
            add(frame + i, TouchPhase::Moved, id, {at.x + dx, at.y});
        }
        add(frame + frames, TouchPhase::Ended, id, at);
    }
    void wait(unsigned long frame, int frames) {
        busyUntil_ = std::max(busyUntil_, frame + frames);
    }
    void deliver(unsigned long frame) {
        while (!events_.empty() && events_.front().frame <= frame) {
            const Event& e = events_.front();
            Director::getInstance().queueTouch(e.phase, e.id, e.at);
            events_.pop_front();
        }
    }
    void reset() {
        events_.clear();
        busyUntil_ = 0;
    }

private:
    struct Event {
        unsigned long frame;
        TouchPhase phase;
        int id;
        Vec2 at;
    };
    void add(unsigned long frame, TouchPhase phase, int id, Vec2 at) {
        events_.push_back({frame, phase, id, at});
        busyUntil_ = std::max(busyUntil_, frame + 1);
    }
    std::deque<Event> events_;
    unsigned long busyUntil_ = 0;
};

// A player of one scene: called before each frame while its fingers are idle.
using Player = std::function<void(Fingers&, unsigned long frame)>;

// Main game: tap past the title, steer left and right in turns, replay from the game-over panel.
Player mainPlayer(int& replays) {
    return [&replays, side = 0, overFrames = 0](Fingers& f, unsigned long frame) mutable {
        BrakkelMain* main = runningLayer<BrakkelMain>();
        if (!main || Director::getInstance().isInTransition()) return;
        if (!main->isGameOver()) overFrames = 0;
        if (main->isGameOver()) {
            // The panel slides in and its coin flies first; then the replay button.
            ++overFrames;
            Node* panel = main->getEndPanel();
            Node* replay = panel ? panel->getChildByTag(brakkel::kReplayButtonTag) : nullptr;
            if (overFrames == 150 && replay) {
                f.tap(frame, worldPosition(*replay));
            } else if (overFrames == 600) {
                std::fprintf(stderr, "bench_long: main: the replay button did not replay\n");
                main->replayButtonTapped(nullptr);
            }
            if (overFrames == 150) ++replays;
        } else if (main->isRoundsStarted()) {
            const Vec2 halves[] = {{60, 240}, {260, 240}};
            f.hold(frame, halves[side], 50, 1);
            f.wait(frame, 60);
            side = 1 - side;
        } else if (!main->isIntroStarted()) {
            f.tap(frame, {60, 240});
            f.wait(frame, 60);
        }
    };
}

// Circle-avoiding scene: run in bursts; once the end screen offers it, replay.
Player drimblePlayer(int& replays) {
    return [&replays](Fingers& f, unsigned long frame) {
        Drimble* d = runningLayer<Drimble>();
        if (!d) return;
        if (d->isReplayReady()) {
            Node* end = d->getEndNode();
            Node* menu = end ? end->getChildByTag(drimble::kEndMenuTag) : nullptr;
            Node* replay = menu ? menu->getChildByTag(drimble::kReplayItemTag) : nullptr;
            f.wait(frame, 60);
            f.tap(frame + 60, replay ? worldPosition(*replay) : Vec2{40, 330});
            f.wait(frame, 120);
            ++replays;
        } else if (!d->isPointDead()) {
            f.hold(frame, {40, 330}, 40);
            f.wait(frame, 60);
        }
    };
}

// One-dot scene: start, steer side to side, replay from the end screen.
Player pellixPlayer(int& replays) {
    return [&replays](Fingers& f, unsigned long frame) {
        PellixMain* p = runningLayer<PellixMain>();
        if (!p || Director::getInstance().isInTransition()) return;
        if (!p->getIsStarted()) {
            f.tap(frame, {60, 100});
            f.wait(frame, 30);
        } else if (p->getIsGameOver()) {
            Node* end = p->getEndNode();
            Node* menu = end ? end->getChildByTag(50) : nullptr;
            Node* replay = menu ? menu->getChildByTag(3) : nullptr;
            if (!replay) return;  // the end screen is not up yet
            f.wait(frame, 90);
            f.tap(frame + 90, menu->convertToWorldSpace(replay->getPosition()));
            f.wait(frame, 150);
            ++replays;
        } else {
            f.slide(frame, {160, 100}, 60, 180);
        }
    };
}

// Line-following scene: sweep the dot over the pad; it has no replay, so a new scene follows
// the end of a run, as a player starting it again would get. Undrawn, the probes never see the
// snow and a run never ends: after ten minutes of one run the player starts again (else the
// score label alone, six digits by the end, would be what the timing measures).
constexpr unsigned long kLongestTundrelRun = 10 * 60 * 60;  // frames
Player tundrelPlayer(int& replays) {
    return [&replays, overFrames = 0, runStart = 0UL](Fingers& f, unsigned long frame) mutable {
        TundrelMain* t = runningLayer<TundrelMain>();
        if (!t) return;
        if (frame - runStart >= kLongestTundrelRun) {
            Director::getInstance().replaceScene(TundrelMain::scene());
            ++replays;
            runStart = frame;
            return;
        }
        if (t->hasEnded()) {
            if (++overFrames == 60) {
                Director::getInstance().replaceScene(TundrelMain::scene());
                ++replays;
                overFrames = 0;
                runStart = frame;
            }
            return;
        }
        Sprite* pad = t->getTouchPad();
        if (!pad) return;
        f.slide(frame, worldPosition(*pad), 40, 300);
    };
}

struct Figures {
    double firstUpdateMs = 0, lastUpdateMs = 0;
    int firstHalfMaxNodes = 0, secondHalfMaxNodes = 0, startNodes = 0, endNodes = 0;
    double startRss = 0, halfRss = 0, endRss = 0;
    int replays = 0;
    double seconds = 0;
};

// Launches the game with `scene` first, like the headless host, and plays `frames` frames.
// With `draw`, every frame is drawn and finished; without, the renderer is there only for its
// texture cache, as in a host whose frames are not shown.
Figures play(const std::string& scene, long frames, long window, Renderer* renderer, bool draw,
             std::uint32_t seed) {
    Figures out;
    ZefHelper::destroyInstance();
    Director::resetInstance();
    Director& director = Director::getInstance();
    director.setRenderer(renderer);
    director.setFrameSize(kFramePixels);
    director.files().setDefaultRoot(BK_CONTENT_DIR);
    director.setPlatform(std::make_unique<NoPlatform>());
    director.device().seed = seed;
    ParticleSystem::setSeed(seed);
    auto app = std::make_unique<AppDelegate>(scene);
    if (!app->applicationDidFinishLaunching()) {
        std::fprintf(stderr, "bench_long: %s did not launch\n", scene.c_str());
        return out;
    }
    Player player = scene == "drimble"   ? drimblePlayer(out.replays)
                    : scene == "pellix"  ? pellixPlayer(out.replays)
                    : scene == "tundrel" ? tundrelPlayer(out.replays)
                                         : mainPlayer(out.replays);
    Fingers fingers;
    using Clock = std::chrono::steady_clock;
    double firstSum = 0, lastSum = 0;
    Scene* first = director.getRunningScene();
    out.startNodes = first ? countNodes(*first) : 0;
    out.startRss = residentMiB();
    const auto begin = Clock::now();
    for (long i = 0; i < frames; ++i) {
        const auto f = static_cast<unsigned long>(i);
        if (fingers.idle(f)) player(fingers, f);
        fingers.deliver(f);
        const double start = threadCpuMs();
        director.mainLoop(kFrame);
        const double ms = threadCpuMs() - start;
        if (draw) {
            renderer->beginFrame();
            director.drawScene(*renderer);
            renderer->endFrame();
            (void)renderer->readPixelAt(0, 0);  // finishes the frame, as a window's present does
        }
        Scene* running = director.getRunningScene();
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
    app.reset();
    Director::resetInstance();
    ZefHelper::destroyInstance();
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
    const long drawn = envCount("LONG_DRAWN_FRAMES", 100000);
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
                "nodes_max_by_half=%d->%d rss_mib=%.1f->%.1f->%.1f replays=%d seconds=%.0f %s\n",
                scene.c_str(), draw ? "drawn" : "undrawn", frames, f.firstUpdateMs, f.lastUpdateMs,
                f.startNodes, f.endNodes, f.firstHalfMaxNodes, f.secondHalfMaxNodes, f.startRss,
                f.halfRss, f.endRss, f.replays, f.seconds,
                what.empty() ? "flat" : ("GREW: " + what).c_str());
            std::fflush(stdout);
        }
    }
    setLogSink({});
    return grew ? 1 : 0;
}
