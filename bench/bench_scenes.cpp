// The cost of one frame of each scene in its busiest state: the director's step and the drawing
// into an offscreen 640 x 960 picture, as the headless host does it. The game is launched through
// its real start-up with the repo's content, a fixed seed and the in-memory settings store, so a
// run never reads or writes the player's files.
//
// Each row brings its scene to the state it measures, then times frames from there. Counters:
// draw_calls, triangles, culled_quads and hidden_batches of the renderer, averaged over the timed
// frames. Wall time decides the iteration count: much of the drawing runs on the driver's threads.
// bare_ms is one recorded frame of the row sent again through SDL alone (the same triangles,
// textures, blend modes and clips), and engine_over_bare the row's frame time over it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "GameScenes.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "bk/ParticleSystem.h"
#include "bk/Renderer.h"
#include "brakkel/BrakkelMain.h"
#include "pellix/PellixMain.h"
#include "shared/ZefHelper.h"

using namespace bk;

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr Size kFramePixels{640, 960};
constexpr std::uint32_t kSeed = 1234;
constexpr Vec2 kLeftHalf{60, 240};

// One renderer for the whole run: its texture cache outlives the directors of the rows, as a
// host's does across scenes.
Renderer* sharedRenderer() {
    static std::unique_ptr<Renderer> renderer = Renderer::createOffscreen(kFramePixels);
    return renderer.get();
}

// A launched game on a fresh director, set up like the headless host; torn down in the host's
// order (the game, then the director).
class Game {
public:
    Game(Renderer& renderer, const std::string& firstScene) : renderer_(renderer) {
        setLogSink([](const std::string&) {});
        ZefHelper::destroyInstance();
        Director::resetInstance();
        Director& director = Director::getInstance();
        director.setRenderer(&renderer_);
        director.setFrameSize(renderer_.pixelSize());
        director.files().setDefaultRoot(BK_CONTENT_DIR);
        director.device().seed = kSeed;
        ParticleSystem::setSeed(kSeed);
        app_ = std::make_unique<AppDelegate>(firstScene);
        launched_ = app_->applicationDidFinishLaunching();
    }
    ~Game() {
        app_.reset();
        Director::resetInstance();
        ZefHelper::destroyInstance();
        setLogSink({});
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    bool launched() const { return launched_; }

    // One frame as the host runs it, plus a one-pixel read so the drawing has finished inside
    // the timing rather than piling up in the driver.
    void frame() {
        Director& director = Director::getInstance();
        director.mainLoop(kFrame);
        renderer_.beginFrame();
        director.drawScene(renderer_);
        renderer_.endFrame();
        benchmark::DoNotOptimize(renderer_.readPixelAt(frames_++ % 640, 480));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // A frame that is stepped but not drawn, to get through long waits quickly.
    void step() { Director::getInstance().mainLoop(kFrame); }
    void touch(TouchPhase phase, int id, Vec2 point) {
        Director::getInstance().queueTouch(phase, id, point);
    }

    BrakkelMain* mainGame() const {
        Scene* scene = Director::getInstance().getRunningScene();
        if (!scene) return nullptr;
        for (const auto& child : scene->getChildren()) {
            if (auto* game = dynamic_cast<BrakkelMain*>(child.get())) return game;
        }
        return nullptr;
    }

private:
    Renderer& renderer_;
    std::unique_ptr<AppDelegate> app_;
    bool launched_ = false;
    int frames_ = 0;
};

// Brings a launched game to the state a row measures; an empty string when it got there, else
// why not.
using Prepare = std::function<std::string(Game&)>;

std::string settleTitle(Game& game) {
    game.frames(60);
    return game.mainGame() ? "" : "the main game is not running";
}

// The first touch plays the intro (the cut-scene on a fresh store); once play has started and
// the head-up display has faded in, a finger goes down on the left half and stays there.
std::string startSteering(Game& game) {
    constexpr int kIntroLimitFrames = 60 * 30;
    game.frames(60);
    BrakkelMain* main = game.mainGame();
    if (!main) return "the main game is not running";
    game.touch(TouchPhase::Began, 0, kLeftHalf);
    game.frame();
    game.touch(TouchPhase::Ended, 0, kLeftHalf);
    game.frame();
    if (!main->isIntroStarted()) return "the first touch did not start the intro";
    int waited = 0;
    while (!main->isRoundsStarted() && waited++ < kIntroLimitFrames) game.step();
    if (!main->isRoundsStarted()) return "play did not start within 30 s of the intro";
    game.frames(30);
    game.touch(TouchPhase::Began, 1, kLeftHalf);
    game.frames(30);
    if (!main->isTouchHeld() || !main->isSteeringLeft()) return "the held touch does not steer";
    return "";
}

// The one-dot scene in full flow: the run started, the all-blue skill on (long enough that no
// red dot ends the run while it is measured), segments streaming past with their dots flying in.
std::string pellixSkill(Game& game) {
    game.frames(30);
    Scene* scene = Director::getInstance().getRunningScene();
    auto* pellix = scene && !scene->getChildren().empty()
                       ? dynamic_cast<PellixMain*>(scene->getChildren().front().get())
                       : nullptr;
    if (!pellix) return "the one-dot scene is not running";
    game.touch(TouchPhase::Began, 0, {60, 100});
    game.frame();
    game.touch(TouchPhase::Ended, 0, {60, 100});
    game.frame();
    if (!pellix->getIsStarted()) return "the first touch did not start the run";
    for (int i = 0; i < 60 * 3; ++i) game.step();
    pellix->startSkillAllBlueWithDuration(3600);
    game.frames(120);
    return pellix->getIsGameOver() ? "the run ended" : "";
}

// The busiest moment of play: the second round, two patterns on screen at once, treasure boxes
// on the globe and the coins of three box awards flying to the score. The ship cannot lose.
std::string busiestPlay(Game& game) {
    if (std::string problem = startSteering(game); !problem.empty()) return problem;
    BrakkelMain* main = game.mainGame();
    main->setLives(1000000);
    constexpr int kLimitFrames = 60 * 120;
    int waited = 0;
    const auto busy = [main] {
        return main->getRoundIndex() >= 1 && main->getActivePatterns().size() >= 2 &&
               main->getTreasureBoxes().size() >= 2;
    };
    while (!busy() && waited++ < kLimitFrames) game.step();
    if (!busy()) return "no two patterns with boxes within two minutes of play";
    for (int award = 0; award < 3; ++award) main->showScoreNearDot(20);
    return "";
}

void measureFrames(benchmark::State& state, const std::string& scene, const Prepare& prepare) {
    Renderer* renderer = sharedRenderer();
    if (!renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    Game game(*renderer, scene);
    if (!game.launched()) {
        state.SkipWithError("the game did not launch");
        return;
    }
    if (const std::string problem = prepare(game); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    double drawCalls = 0, triangles = 0, culled = 0, hidden = 0;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (auto _ : state) {
        game.frame();
        const Renderer::FrameStats& stats = renderer->lastFrameStats();
        drawCalls += stats.drawCalls;
        triangles += stats.triangles;
        culled += stats.culledQuads;
        hidden += stats.hiddenBatches;
    }
    const double frames =
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    const double engineMs =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;

    // The same triangles from bare SDL: one frame recorded, then sent again as often, each with
    // the same one-pixel read.
    renderer->setRecording(true);
    game.frame();
    renderer->setRecording(false);
    const int replays = static_cast<int>(std::min(frames, 300.0));
    const auto bareStart = Clock::now();
    for (int i = 0; i < replays; ++i) {
        renderer->replayRecording();
        benchmark::DoNotOptimize(renderer->readPixelAt(i % 640, 480));
    }
    const double bareMs =
        std::chrono::duration<double, std::milli>(Clock::now() - bareStart).count() / replays;
    using benchmark::Counter;
    state.counters["bare_ms"] = bareMs;
    state.counters["engine_over_bare"] = bareMs > 0 ? engineMs / bareMs : 0;
    state.counters["draw_calls"] = Counter(drawCalls, Counter::kAvgIterations);
    state.counters["triangles"] = Counter(triangles, Counter::kAvgIterations);
    state.counters["culled_quads"] = Counter(culled, Counter::kAvgIterations);
    state.counters["hidden_batches"] = Counter(hidden, Counter::kAvgIterations);
}

struct Row {
    const char* name;
    const char* scene;
    Prepare prepare;
};

// The busiest state of each scene. A scene the game does not have yet is left out.
std::vector<Row> rows() {
    return {
        {"main/title", "main", settleTitle},
        {"main/steering", "main", startSteering},
        {"pellix/skill", "pellix", pellixSkill},
        {"main/busiest_play", "main", busiestPlay},
    };
}

bool sceneExists(const std::string& name) {
    setLogSink([](const std::string&) {});
    Director::resetInstance();
    Director::getInstance().files().setDefaultRoot(BK_CONTENT_DIR);
    const bool exists = createGameScene(name) != nullptr;
    Director::resetInstance();
    ZefHelper::destroyInstance();
    setLogSink({});
    return exists;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const Row& row : rows()) {
        if (!sceneExists(row.scene)) continue;
        benchmark::RegisterBenchmark(
            ("BM_SceneFrame/" + std::string(row.name)).c_str(),
            [row](benchmark::State& state) { measureFrames(state, row.scene, row.prepare); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Director::resetInstance();
    return 0;
}
