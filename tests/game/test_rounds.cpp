// Rounds of obstacle patterns: the round table and its formulas on their own, then the round
// tick in a running game, with the real patterns and with small fixture patterns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "bk/AnimationManager.h"
#include "bk/Label.h"
#include "brakkel/BrakkelRules.h"
#include "shared/VisibleRect.h"
#include "test_rounds_fixture.h"

using namespace bk;
using namespace brakkel;
using game::test::RoundsFixture;

namespace {

constexpr int kTick = 60;  // frames between two round ticks

bool contains(const PatternList& list, const std::string& file) {
    return std::find(list.begin(), list.end(), file) != list.end();
}

// Every node below `node`, itself included.
int countNodes(const Node* node) {
    int n = 1;
    for (const Ref<Node>& child : node->getChildren()) n += countNodes(child.get());
    return n;
}

std::vector<LabelTTF*> roundBanners(const Node* layer) {
    std::vector<LabelTTF*> banners;
    for (const Ref<Node>& child : layer->getChildren()) {
        auto* label = dynamic_cast<LabelTTF*>(child.get());
        if (label && label->getString().rfind("ROUND ", 0) == 0) banners.push_back(label);
    }
    return banners;
}

}  // namespace

// --- the rules ---------------------------------------------------------------------------------

TEST(RoundRules, EachLaunchDrawsFromItsRowOrTheGoldList) {
    const RoundTable& table = defaultRoundTable();
    ASSERT_EQ(table.rows.size(), 11u);
    ASSERT_EQ(table.gold.size(), 5u);
    struct Case {
        int round, launch;
        int row;  // -1: the gold list
    };
    const Case cases[] = {
        // The first round alternates, gold first; the second has no gold launch.
        {0, 0, -1},
        {0, 1, 0},
        {0, 2, -1},
        {0, 3, 0},
        {0, 6, -1},
        {0, 7, 0},
        {1, 0, 1},
        {1, 1, 1},
        {1, 7, 1},
        // Every later round opens with gold; the rows come round again after eleven.
        {2, 0, -1},
        {2, 1, 2},
        {10, 0, -1},
        {10, 4, 10},
        {11, 0, -1},
        {11, 1, 0},
        {12, 3, 1},
        {22, 0, -1},
        {22, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "round index " << c.round << ", launch " << c.launch);
        const PatternList& expected =
            c.row < 0 ? table.gold : table.rows[static_cast<std::size_t>(c.row)];
        EXPECT_EQ(&patternsFor(table, c.round, c.launch), &expected);
    }
    EXPECT_TRUE(patternsFor(RoundTable{}, 1, 1).empty()) << "a table without rows launches none";
}

TEST(RoundRules, PatternsSpeedUpFromTheSixthRoundToOnePointEight) {
    const std::pair<int, float> cases[] = {{0, 1.0f},  {4, 1.0f},  {5, 1.1f},  {6, 1.2f},
                                           {11, 1.7f}, {12, 1.8f}, {13, 1.8f}, {1000, 1.8f}};
    for (auto [round, speed] : cases) EXPECT_NEAR(speedFactor(round), speed, 1e-6) << round;
}

TEST(RoundRules, LifetimesAndTheIntervalToTheNextLaunch) {
    // A child 240 points out flies 3.0 s at speed 1: the pattern lives 4.7 s, the next comes
    // 2.35 s after it.
    EXPECT_FLOAT_EQ(flightTime(240, 1.0f), 3.0f);
    EXPECT_FLOAT_EQ(unanimatedLifetime(flightTime(240, 1.0f)), 4.7f);
    EXPECT_FLOAT_EQ(nextLaunchInterval(4.7f), 2.35f);
    EXPECT_FLOAT_EQ(unanimatedLifetime(0), 1.7f) << "a pattern without children";
    EXPECT_FLOAT_EQ(flightTime(240, 1.5f), 2.0f);
    EXPECT_FLOAT_EQ(animatedLifetime(3.0f, 1.5f), 3.0f);
    for (float bad : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()})
        EXPECT_FLOAT_EQ(usableLifetime(bad), 3.0f) << bad;
    EXPECT_FLOAT_EQ(usableLifetime(0.25f), 0.25f);
    EXPECT_TRUE(isAnimatedPattern("test_m_04_gold.ccbi"));
    EXPECT_FALSE(isAnimatedPattern("test_m_05_noA_gold.ccbi"));
    EXPECT_FLOAT_EQ(patternRotation(7), 315.0f);
}

// --- the round tick in the game ------------------------------------------------------------------

TEST_F(RoundsFixture, FirstRoundAlternatesGoldAndRowZeroThenRowOneDropsABoxWithEachLaunch) {
    startPlay(nullptr, 1000);
    const RoundTable& real = defaultRoundTable();
    // The first pattern comes on the first tick after the intro.
    EXPECT_LE(untilLaunch(), kTick + 1);
    for (int launch = 0; launch < 16; ++launch) {
        SCOPED_TRACE(launch + 1);
        if (launch > 0) untilLaunch();
        const std::string file = fileOf(lastPattern());
        if (launch < 8) {
            EXPECT_EQ(game()->getRoundIndex(), 0);
            EXPECT_TRUE(contains(launch % 2 == 0 ? real.gold : real.rows[0], file)) << file;
            EXPECT_TRUE(game()->getTreasureBoxes().empty()) << "no boxes in the first round";
        } else {
            EXPECT_EQ(game()->getRoundIndex(), 1);
            EXPECT_TRUE(contains(real.rows[1], file)) << file;
            // The launch's box is the newest in the list, 45 points out on the globe.
            ASSERT_FALSE(game()->getTreasureBoxes().empty());
            Node* holder = game()->getTreasureBoxes().back();
            EXPECT_EQ(holder->getPosition(), VisibleRect::center());
            ASSERT_EQ(holder->getChildrenCount(), 1u);
            EXPECT_EQ(fileOf(holder->getChildren().front().get()), "bk_earth_box.ccbi");
            EXPECT_EQ(holder->getChildren().front()->getPosition(), (Vec2{0, 45}));
        }
        EXPECT_EQ(game()->getSubRoundIndex(), launch % 8 + 1);
        const float rotation = lastPattern()->getRotation();
        EXPECT_EQ(std::fmod(rotation, 45.0f), 0.0f) << rotation;
        EXPECT_EQ(lastPattern()->getPosition(), VisibleRect::center());
    }
}

TEST_F(RoundsFixture, FarthestChild240PointsOutLives4Point7SecondsNextComesOnTheThirdTick) {
    table = onlyPattern("far_noA.ccbi");
    startPlay(&table, 1000);
    untilLaunch();
    const Ref<Node> first = lastPattern()->shared_from_this();  // outlives its removal
    EXPECT_NEAR(game()->getSubRoundInterval(), 2.35f, 1e-4);
    // Every child flies at 80 points a second, at 0.8 to 1.1 times its size.
    for (const Ref<Node>& child : first->getChildren()) {
        EXPECT_GE(child->getScale(), 0.8f);
        EXPECT_LT(child->getScale(), 1.1f);
        EXPECT_EQ(child->getNumberOfRunningActions(), 1u);
    }
    const int frames = untilLaunch();
    EXPECT_NEAR(frames, 3 * kTick, 1) << "ticks at 1.0 and 2.0 s are short of 2.35 s";
    // Its time is up 4.7 s after the launch, and the tick after that sweeps it.
    EXPECT_NE(first->getTag(), kFinishedTag);
    stage.step(static_cast<int>(1.7f * kTick) + 1);
    EXPECT_EQ(first->getTag(), kFinishedTag);
    EXPECT_TRUE(game()->getActivePatterns().contains(first.get()));
    stepUntil([&] { return !game()->getActivePatterns().contains(first.get()); }, kTick + 1);
    EXPECT_EQ(first->getParent(), nullptr);
}

TEST_F(RoundsFixture, TheRoundChangeTickShowsTheBannerAndSweepsNothing) {
    table = onlyPattern("short.ccbi");
    startPlay(&table);
    ASSERT_TRUE(stepUntil([this] { return game()->getSubRoundIndex() == 8; }, 9 * kTick));
    ASSERT_TRUE(stepUntil([this] { return game()->getRoundIndex() == 1; }, kTick + 1));
    EXPECT_EQ(game()->getSubRoundIndex(), 0);
    // The pattern of the seventh launch ran out after the eighth tick: the tick of the round
    // change leaves it, the next one takes it away.
    const RefList<Node>& patterns = game()->getActivePatterns();
    const auto finished = [&] {
        return std::count_if(patterns.begin(), patterns.end(),
                             [](const Ref<Node>& p) { return p->getTag() == kFinishedTag; });
    };
    EXPECT_EQ(finished(), 1);
    const std::vector<LabelTTF*> banners = roundBanners(game());
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0]->getString(), "ROUND 2");
    EXPECT_FLOAT_EQ(banners[0]->getPositionY(), VisibleRect::top().y + 200);

    untilLaunch(kTick + 1);
    EXPECT_EQ(finished(), 0);
    // Gone once it has left the screen at the bottom (1.4 s).
    stage.step(30);
    EXPECT_TRUE(roundBanners(game()).empty());
}

TEST_F(RoundsFixture, TheTwelfthRoundOpensWithGoldAndRowZeroAt1Point7) {
    table = {std::vector<PatternList>(11, {"short.ccbi"}), {"short_gold.ccbi"}};
    table.rows[0] = {"short_row0.ccbi"};
    startPlay(&table);
    ASSERT_TRUE(stepUntil([this] { return game()->getRoundIndex() == 11; }, 11 * 10 * kTick));
    untilLaunch(kTick + 1);
    EXPECT_EQ(fileOf(lastPattern()), "short_gold.ccbi");
    AnimationManager* anim = animationManagerOf(lastPattern());
    EXPECT_NEAR(anim->getAnimationSpeed(), 1.7f, 1e-6);
    EXPECT_EQ(anim->getRunningSequenceName(), "Default Timeline");
    EXPECT_NEAR(game()->getSubRoundInterval(), (0.1f / 1.7f + 1.0f) / 2, 1e-5);
    untilLaunch(kTick + 1);
    EXPECT_EQ(fileOf(lastPattern()), "short_row0.ccbi");
    EXPECT_NEAR(animationManagerOf(lastPattern())->getAnimationSpeed(), 1.7f, 1e-6);
}

// Banners, spent box holders and landed coins used to stay in the scene, invisible, for the
// whole run: a run of ten rounds must not pile them up.
TEST_F(RoundsFixture, TenRoundsOfRealPatternsKeepTheSceneWithinABound) {
    startPlay(nullptr, 1000000);
    stage.touch(TouchPhase::Began, 1, kLeft);  // sail round and round: boxes and coins score
    std::vector<int> counts;
    for (int round = 1; round <= 10; ++round) {
        ASSERT_TRUE(stepUntil([&] { return game()->getRoundIndex() == round; }, 60 * kTick));
        counts.push_back(countNodes(game()));
        EXPECT_LE(roundBanners(game()).size(), 1u);
    }
    EXPECT_GT(game()->getScore(), 0);
    const int most = *std::max_element(counts.begin(), counts.end());
    // Some 50 to 100 nodes at the start of a round; each kept banner, holder and coin adds to it.
    EXPECT_LE(most, 250) << testing::PrintToString(counts);
    // Landed coins are gone: none is left under the layer, shown or not.
    stage.touch(TouchPhase::Ended, 1, kLeft);
    game()->setGameOver(true);  // no more strikes or launches, only what flies lands
    stage.step(3 * kTick);
    for (const Ref<Node>& child : game()->getChildren())
        EXPECT_NE(child->getLocalZOrder(), kFlyingCoinZ);
}
