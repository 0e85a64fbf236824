// Layers taking touches through their virtual callbacks, in both modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Stage.h"

using namespace bk;

namespace {

// Writes every callback into a shared log; one by one it claims touches left of `claimBelowX`.
class LoggingLayer : public Layer {
public:
    LoggingLayer(std::string name, std::vector<std::string>& log, float claimBelowX = 1e9f)
        : name_(std::move(name)), log_(log), claimBelowX_(claimBelowX) {}

    // The answer decides ownership: true makes the later phases of this touch come here, false is
    // only logged as declined.
    bool onTouchBegan(Touch* t) override {
        const bool claim = t->getLocation().x < claimBelowX_;
        say("began " + std::to_string(t->getId()) + (claim ? "" : " (declined)"));
        return claim;
    }
    void onTouchMoved(Touch* t) override { say("moved " + std::to_string(t->getId())); }
    void onTouchEnded(Touch* t) override { say("ended " + std::to_string(t->getId())); }
    void onTouchCancelled(Touch* t) override { say("cancelled " + std::to_string(t->getId())); }
    void onTouchesBegan(const Touches& t) override { say("began x" + ids(t)); }
    void onTouchesMoved(const Touches& t) override { say("moved x" + ids(t)); }
    void onTouchesEnded(const Touches& t) override { say("ended x" + ids(t)); }
    void onTouchesCancelled(const Touches& t) override { say("cancelled x" + ids(t)); }

private:
    void say(const std::string& what) { log_.push_back(name_ + " " + what); }
    // Gives the count and then the ids in batch order, so touches 1 and 3 read "2: 1 3".
    static std::string ids(const Touches& touches) {
        std::string out = std::to_string(touches.size()) + ":";
        for (Touch* t : touches) out += " " + std::to_string(t->getId());
        return out;
    }
    std::string name_;
    std::vector<std::string>& log_;
    float claimBelowX_;
};

struct LayerTouches : ::testing::Test {
    test::Stage stage;
    Ref<Scene> scene = Scene::create();
    std::vector<std::string> log;
    LayerTouches() { stage.director().runWithScene(scene); }

    Ref<LoggingLayer> layer(const std::string& name, int z, TouchMode mode, bool swallows = false,
                            float claimBelowX = 1e9f) {
        // The layer writes to the fixture's log by reference, so it must not be called once the
        // fixture is gone.
        auto l = std::make_shared<LoggingLayer>(name, log, claimBelowX);
        l->setTouchMode(mode);
        l->setSwallowsTouches(swallows);
        l->setTouchEnabled(true);
        scene->addChild(l, z);
        return l;
    }
    void tap(int id, Vec2 at) {
        // The three phases are only queued here; the single step() delivers them in order.
        stage.touch(TouchPhase::Began, id, at);
        stage.touch(TouchPhase::Moved, id, at + Vec2{1, 1});
        stage.touch(TouchPhase::Ended, id, at + Vec2{1, 1});
        stage.step();
    }
    using Lines = std::vector<std::string>;
};

}  // namespace

TEST_F(LayerTouches, OneByOneDeliversClaimedTouchesOnlyAndSwallowingHidesThem) {
    auto front = layer("front", 2, TouchMode::OneByOne, true, 100);
    layer("back", 1, TouchMode::OneByOne);
    tap(1, {50, 50});   // front claims and swallows
    tap(2, {200, 50});  // front declines: back has it
    // Touch 1 at x = 50 is below the limit of 100 and is swallowed, so back never hears of it;
    // touch 2 at x = 200 is declined, and front gets no later phase of it.
    EXPECT_EQ(log,
              (Lines{"front began 1", "front moved 1", "front ended 1", "front began 2 (declined)",
                     "back began 2", "back moved 2", "back ended 2"}));

    log.clear();
    // Swallowing can change on a live layer: front still claims at x = 50, but back now gets the
    // same touch, phase by phase after front.
    front->setSwallowsTouches(false);
    tap(3, {50, 50});
    EXPECT_EQ(log, (Lines{"front began 3", "back began 3", "front moved 3", "back moved 3",
                          "front ended 3", "back ended 3"}));
}

TEST_F(LayerTouches, AllAtOnceDeliversBatchesLessWhatASwallowingLayerClaimed) {
    // shade claims below x = 100, so of the three touches only number 2 is taken out of the
    // batches that all receives.
    layer("shade", 2, TouchMode::OneByOne, true, 100);
    layer("all", 1, TouchMode::AllAtOnce);
    stage.touch(TouchPhase::Began, 1, {200, 10});
    stage.touch(TouchPhase::Began, 2, {50, 10});  // the shade's
    stage.touch(TouchPhase::Began, 3, {250, 10});
    stage.step();
    stage.touch(TouchPhase::Moved, 1, {210, 10});
    stage.touch(TouchPhase::Moved, 3, {260, 10});
    stage.touch(TouchPhase::Cancelled, 1, {210, 10});
    stage.touch(TouchPhase::Ended, 3, {260, 10});
    stage.touch(TouchPhase::Ended, 2, {50, 10});  // one batch with 3: the single listener first
    stage.step();
    // Batches are formed per phase: touch 1 is cancelled alone, while 2 and 3 end together, and
    // there shade is served before all although 3 was queued first.
    EXPECT_EQ(log, (Lines{"shade began 1 (declined)", "shade began 2", "shade began 3 (declined)",
                          "all began x2: 1 3", "all moved x2: 1 3", "all cancelled x1: 1",
                          "shade ended 2", "all ended x1: 3"}));
}

TEST_F(LayerTouches, PausedOrDisabledLayersGetNothingAndTheModeCanChange) {
    auto one = layer("one", 1, TouchMode::OneByOne);
    auto all = layer("all", 0, TouchMode::AllAtOnce);
    one->pause();
    all->pause();
    tap(1, {10, 10});
    EXPECT_TRUE(log.empty());

    one->resume();
    all->resume();
    tap(2, {10, 10});
    EXPECT_EQ(log, (Lines{"one began 2", "all began x1: 2", "one moved 2", "all moved x1: 2",
                          "one ended 2", "all ended x1: 2"}));

    log.clear();
    one->setTouchEnabled(false);
    EXPECT_FALSE(one->isTouchEnabled());
    // Changing the mode while enabled keeps the layer enabled and swaps its callbacks: touch 3 now
    // arrives singly.
    all->setTouchMode(TouchMode::OneByOne);
    EXPECT_TRUE(all->isTouchEnabled());
    tap(3, {10, 10});
    EXPECT_EQ(log, (Lines{"all began 3", "all moved 3", "all ended 3"}));
    // Only all still listens: disabling one removed its listener, and the mode change did not
    // leave a second behind.
    EXPECT_EQ(stage.director().events().listenerCount(), 1u);

    // A layer that goes takes its listener with it.
    log.clear();
    all->removeFromParent();
    // This Ref is the last owner after the removal from the scene, so the layer is destroyed here,
    // before the next tap.
    all.reset();
    tap(4, {10, 10});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(stage.director().events().listenerCount(), 0u);
}
