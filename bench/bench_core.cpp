// Frame costs of the engine core: stepping many running actions, and delivering touches to
// many listeners. Each benchmark builds its own scene on a fresh director.
#include <benchmark/benchmark.h>

#include <string>

#include "bk/Actions.h"
#include "bk/Director.h"
#include "bk/Log.h"

using namespace bk;

namespace {

constexpr float kFrame = 1.0f / 60;

// A fresh director running an empty scene; torn down with the object.
struct World {
    Ref<Scene> scene;
    World() {
        setLogSink([](const std::string&) {});
        Director::resetInstance();
        Director::getInstance().setFrameSize({640, 960});
        scene = Scene::create();
        Director::getInstance().runWithScene(scene);
    }
    ~World() {
        scene.reset();
        Director::resetInstance();
        setLogSink({});
    }
    Director& director() { return Director::getInstance(); }
};

// What a busy screen does: every node loops a move, a turn and a fade.
void addAnimatedNodes(Node& parent, int count) {
    for (int i = 0; i < count; ++i) {
        auto node = Node::create();
        node->setPosition(static_cast<float>(i % 100) * 3, static_cast<float>(i / 100) * 4);
        parent.addChild(node);
        node->runAction(RepeatForever::create(Sequence::create(
            MoveBy::create(0.5f, {10, 0}), RotateBy::create(0.25f, 90), FadeTo::create(0.25f, 64),
            MoveBy::create(0.5f, {-10, 0}), FadeTo::create(0.25f, 255))));
    }
}

void BM_ActionManagerStep(benchmark::State& state) {
    World world;
    const int count = static_cast<int>(state.range(0));
    addAnimatedNodes(*world.scene, count);
    for (auto _ : state) world.director().actions().update(kFrame);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ActionManagerStep)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_MainLoopWithRunningActions(benchmark::State& state) {
    World world;
    const int count = static_cast<int>(state.range(0));
    addAnimatedNodes(*world.scene, count);
    for (auto _ : state) world.director().mainLoop(kFrame);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MainLoopWithRunningActions)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A scene change's share: taking `count` animated nodes out with cleanup.
void BM_RemoveAnimatedNodes(benchmark::State& state) {
    World world;
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        addAnimatedNodes(*world.scene, count);
        world.director().mainLoop(kFrame);
        state.ResumeTiming();
        world.scene->removeAllChildren();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RemoveAnimatedNodes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One tap (began + ended in one frame) over `count` nodes with single-touch listeners. The tap
// lands on the back-most node, so every listener in front of it is asked first.
void BM_TouchDispatch(benchmark::State& state) {
    World world;
    const int count = static_cast<int>(state.range(0));
    int ended = 0;
    for (int i = 0; i < count; ++i) {
        auto node = Node::create();
        node->setContentSize({8, 8});
        node->setPosition(static_cast<float>(i % 40) * 8, static_cast<float>(i / 40) * 8);
        world.scene->addChild(node);
        auto listener = SingleTouchListener::create();
        listener->setSwallowTouches(true);
        Node* self = node.get();
        listener->onBegan = [self](Touch* t) {
            return self->getBoundingBox().containsPoint(t->getLocation());
        };
        listener->onEnded = [&ended](Touch*) { ++ended; };
        node->addTouchListener(listener);
    }
    const Vec2 tap{4, 4};
    for (auto _ : state) {
        world.director().queueTouch(TouchPhase::Began, 1, tap);
        world.director().queueTouch(TouchPhase::Ended, 1, tap);
        world.director().mainLoop(kFrame);
    }
    if (ended != static_cast<int>(state.iterations()))
        state.SkipWithError("the tap was not delivered");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TouchDispatch)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
