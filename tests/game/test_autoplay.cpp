// The bots of Classes/autoplay on a headless stage: their fingers, that each plays its scene
// the same way twice for a seed, and that each plays it well for a short while (the long reach
// figures are bench_autoplay's).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "autoplay/Autoplay.h"
#include "autoplay/Hand.h"
#include "bk/Renderer.h"
#include "drimble/Drimble.h"
#include "pellix/PellixMain.h"
#include "pellix/PellixRules.h"
#include "shared/GameRandom.h"
#include "tundrel/TundrelMain.h"

using namespace bk;
using autoplay::Hand;
using autoplay::TouchOut;
using game::test::GameFixture;

namespace {

std::string describe(const std::vector<TouchOut>& touches) {
    std::string text;
    for (const TouchOut& t : touches) {
        const char* phase = t.phase == TouchPhase::Began   ? "down"
                            : t.phase == TouchPhase::Moved ? "move"
                            : t.phase == TouchPhase::Ended ? "up"
                                                           : "cancel";
        text += std::string(phase) + " " + std::to_string(t.id) + "; ";
    }
    return text;
}

}  // namespace

TEST(AutoplayHand, FingersBecomeTouchesInOrder) {
    Hand hand;
    hand.down(0, {10, 20});
    hand.moveTo(0, {10, 20});  // not moved: nothing sent
    hand.moveTo(0, {15, 20});
    hand.moveTo(1, {1, 1});  // not down: nothing
    EXPECT_EQ(describe(hand.take()), "down 200; move 200; ");

    hand.down(0, {30, 30});  // down again: lifted first
    hand.tap(1, {5, 5});
    EXPECT_EQ(describe(hand.take()), "up 200; down 200; down 201; ");
    EXPECT_TRUE(hand.isDown(0));
    EXPECT_EQ(describe(hand.take()), "up 201; ") << "a tap lifts a frame later";
    EXPECT_EQ(describe(hand.take()), "");

    hand.tap(2, {1, 1});
    hand.letGo();
    EXPECT_EQ(describe(hand.take()), "down 202; up 200; up 202; ");
    EXPECT_FALSE(hand.anyDown());
    EXPECT_EQ(describe(hand.take()), "") << "a tap let go of sends no second up";
    hand.down(Hand::kFingers, {0, 0});  // no such finger
    EXPECT_EQ(describe(hand.take()), "");
}

namespace {

struct Recorded {
    std::vector<std::string> touches;  // "frame phase id x y"
    int score = 0;
};

class AutoplayTest : public GameFixture {
public:
    AutoplayTest() : GameFixture({160, 240}) {}
    ~AutoplayTest() override { director().setRenderer(nullptr); }

    // Launches `scene` with `seed` and lets a bot play `frames` frames (drawn for the
    // line-following scene, which reads the drawn frame; the renderer keeps the pictures).
    void play(const std::string& scene, std::uint32_t seed, int frames,
              const std::function<bool()>& until = {}) {
        renderer =
            Renderer::createOffscreen(director().getFrameSize(), Renderer::Backend::Software);
        ASSERT_NE(renderer, nullptr);
        director().setRenderer(renderer.get());
        director().device().seed = seed;
        game::seedRandom(seed);       // the side scenes draw from the one generator
        settings().setInt("out", 1);  // the guide, not the cut-scene
        launch(scene);
        player = std::make_unique<autoplay::Player>();
        for (played = 0; played < frames; ++played) {
            for (const TouchOut& t : player->frame()) {
                recorded.touches.push_back(std::to_string(played) + " " +
                                           std::to_string(static_cast<int>(t.phase)) + " " +
                                           std::to_string(t.id) + " " + std::to_string(t.at.x) +
                                           " " + std::to_string(t.at.y));
                stage.touch(t.phase, t.id, t.at);
            }
            stage.step();
            if (scene == "tundrel") {
                renderer->beginFrame();
                director().drawScene(*renderer);
                renderer->endFrame();
            }
            if (until && until()) break;
        }
    }
    template <typename Layer>
    Layer* layer() {
        Scene* running = director().getRunningScene();
        if (!running || running->getChildren().empty()) return nullptr;
        return dynamic_cast<Layer*>(running->getChildren().front().get());
    }

    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<autoplay::Player> player;
    Recorded recorded;
    int played = 0;
};

// One scene's short run: how many frames, and what the scene shows then.
struct SceneRun {
    const char* scene;
    int frames;
    std::function<int(AutoplayTest&)> score;
};

int mainScore(AutoplayTest& run) {
    BrakkelMain* g = run.layer<BrakkelMain>();
    return g ? g->getScore() * 100 + g->getRoundIndex() : -1;
}
int drimbleScore(AutoplayTest& run) {
    Drimble* d = run.layer<Drimble>();
    return d ? d->getScore() : -1;
}
int pellixScore(AutoplayTest& run) {
    PellixMain* p = run.layer<PellixMain>();
    return p ? p->getScore() : -1;
}
int tundrelDot(AutoplayTest& run) {
    TundrelMain* t = run.layer<TundrelMain>();
    return t ? static_cast<int>(t->getPlayerDot()->getPositionX() * 10) : -1;
}

}  // namespace

// A whole stage of its own, for tests that play a scene more than once.
struct BotRun : AutoplayTest {
    void TestBody() override {}
};

class AutoplaySameSeed : public ::testing::TestWithParam<SceneRun> {};

// The same seed, the same touches frame for frame and the same outcome, in every scene.
TEST_P(AutoplaySameSeed, TheBotPlaysTheSameRunTwice) {
    const SceneRun& run = GetParam();
    Recorded first, again;
    for (Recorded* out : {&first, &again}) {
        BotRun t;
        t.play(run.scene, 5, run.frames);
        t.recorded.score = run.score(t);
        *out = t.recorded;
    }
    EXPECT_GT(first.touches.size(), 2u) << "the bot played";
    EXPECT_EQ(first.touches, again.touches);
    EXPECT_EQ(first.score, again.score);
}

std::string sceneName(const ::testing::TestParamInfo<SceneRun>& param) {
    return param.param.scene;
}

INSTANTIATE_TEST_SUITE_P(EveryScene, AutoplaySameSeed,
                         ::testing::Values(SceneRun{"main", 900, mainScore},
                                           SceneRun{"drimble", 600, drimbleScore},
                                           SceneRun{"pellix", 600, pellixScore},
                                           SceneRun{"tundrel", 300, tundrelDot}),
                         sceneName);

class AutoplayPlaysWell : public AutoplayTest {};

TEST_F(AutoplayPlaysWell, MainGameSurvivesThreeRounds) {
    play("main", 3, 6000, [this] {
        BrakkelMain* g = layer<BrakkelMain>();
        return !g || g->isGameOver() || g->getRoundIndex() >= 3;
    });
    BrakkelMain* g = layer<BrakkelMain>();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->isGameOver()) << "struck in round " << g->getRoundIndex() + 1;
    EXPECT_GE(g->getRoundIndex(), 3) << "after " << played << " frames";
    EXPECT_GT(g->getScore(), 0) << "it takes coins on the way";
}

TEST_F(AutoplayPlaysWell, DrimbleRunsPastTheRings) {
    play("drimble", 8, 1800);
    Drimble* d = layer<Drimble>();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->isPointDead());
    EXPECT_GE(d->getScore(), 30) << "it runs more than it stands";
}

TEST_F(AutoplayPlaysWell, PellixPassesTheFirstSpeedUps) {
    play("pellix", 8, 1800);
    PellixMain* p = layer<PellixMain>();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->getIsGameOver());
    EXPECT_GE(p->getNextSpeedUpIndex(), 2) << "score " << p->getScore();
}

TEST_F(AutoplayPlaysWell, TundrelStaysOnTheRiver) {
    play("tundrel", 8, 900);
    TundrelMain* t = layer<TundrelMain>();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->hasStarted());
    EXPECT_FALSE(t->hasEnded()) << "the dot left the river";
    EXPECT_EQ(t->getOffLineFrames(), 0);
}

// A run the bot did not steer ends; given the game-over panel, the bot replays and plays on.
TEST_F(AutoplayPlaysWell, MainGameBotReplaysFromTheGameOverPanel) {
    play("main", 3, 120);  // past the title
    BrakkelMain* first = layer<BrakkelMain>();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->isIntroStarted());
    for (const TouchOut& t : player->letGo()) stage.touch(t.phase, t.id, t.at);
    for (int i = 0; i < 6000 && !first->isGameOver(); ++i) stage.step();
    ASSERT_TRUE(first->isGameOver()) << "an unsteered ship is struck";

    for (int i = 0; i < 600 && layer<BrakkelMain>() == first; ++i) {
        for (const TouchOut& t : player->frame()) stage.touch(t.phase, t.id, t.at);
        stage.step();
    }
    ASSERT_NE(layer<BrakkelMain>(), first) << "replayed";
    for (int i = 0; i < 600; ++i) {
        for (const TouchOut& t : player->frame()) stage.touch(t.phase, t.id, t.at);
        stage.step();
    }
    ASSERT_NE(layer<BrakkelMain>(), nullptr);
    EXPECT_TRUE(layer<BrakkelMain>()->isIntroStarted()) << "and set sail again";
}
