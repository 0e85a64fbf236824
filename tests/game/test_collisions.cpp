// Collisions, lives and scoring: the points and their coins on their own, then strikes, coins,
// treasure boxes and the end of the run in a running game, on small fixture patterns placed by
// hand next to the ship.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "bk/Audio.h"
#include "bk/Label.h"
#include "bk/Sprite.h"
#include "brakkel/BrakkelRules.h"
#include "shared/VisibleRect.h"
#include "test_rounds_fixture.h"

using namespace bk;
using namespace brakkel;
using game::test::RoundsFixture;

namespace {

// The record adds up until stage.audio().clear(), so a test clears it first, or compares the count
// before and after a step, to tie a sound to a frame.
int timesPlayed(const RecordingAudio& audio, const std::string& file) {
    return static_cast<int>(audio.effectsNamed(file).size());
}

// The layer's direct children at z `z`.
std::vector<Node*> childrenAtZ(const Node* layer, int z) {
    // The pointers do not own their nodes. A result kept over a step may only be used while the
    // layer, or a Ref elsewhere, still holds the node.
    std::vector<Node*> found;
    for (const Ref<Node>& child : layer->getChildren())
        if (child->getLocalZOrder() == z) found.push_back(child.get());
    return found;
}

// The holders of the globe's explosions (the sun and moon share their z).
std::vector<Node*> globeBooms(const Node* layer) {
    std::vector<Node*> found;
    for (Node* holder : childrenAtZ(layer, kBoomZ)) {
        // The count is tested before the first child is read, so an empty holder gives nullptr.
        // The file name then sorts out other nodes at the same z.
        const auto* graph = holder->getChildrenCount() == 1
                                ? dynamic_cast<const NodeGraphRoot*>(holder->getChildren()[0].get())
                                : nullptr;
        if (graph && graph->getFileName() == "bk_boom.ccbi") found.push_back(holder);
    }
    return found;
}

}  // namespace

// --- the rules ---------------------------------------------------------------------------------

TEST(ScoringRules, PointsTable) {
    // Round shown:           1  2   3   4   5   6   7   8   9   10  11  12  13
    const int coin[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 11};
    // Both tables are indexed by the zero-based round. A coin gives round + 1 up to 11, reached at
    // index 10; a box gives 10 + 2 * round up to 20, reached at index 5.
    const int box[] = {10, 12, 14, 16, 18, 20, 20, 20, 20, 20, 20, 20, 20};
    for (int round = 0; round < 13; ++round) {
        EXPECT_EQ(coinAward(round), coin[round]) << "round " << round + 1;
        EXPECT_EQ(boxAward(round), box[round]) << "round " << round + 1;
    }
}

// What does not divide evenly goes to the later coin: 5 points make 5 / 2 = 2 coins, worth 2 and
// 3.
TEST(ScoringRules, HalfAsManyCoinsFlyAsPointsAndTheirSharesAddUpExactly) {
    EXPECT_EQ(coinShares(1), (std::vector<int>{1}));
    EXPECT_EQ(coinShares(5), (std::vector<int>{2, 3}));
    EXPECT_EQ(coinShares(20), std::vector<int>(10, 2));
    for (int points = 1; points <= 200; ++points) {
        const std::vector<int> shares = coinShares(points);
        // Without the lower limit of one coin, an award of 1 point would give 1 / 2 = 0 coins and
        // the point would be lost.
        EXPECT_EQ(static_cast<int>(shares.size()), std::max(1, points / 2)) << points;
        EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), 0), points) << points;
    }
}

TEST(ScoringRules, LabelsTimingsAndTheDropSoundCooldown) {
    EXPECT_EQ(scoreText(0), "0000");
    EXPECT_EQ(scoreText(42), "0042");
    EXPECT_EQ(scoreText(12345), "12345");
    EXPECT_EQ(livesText(3), "x3");
    EXPECT_FLOAT_EQ(coinFlightTime(100), 0.5f);
    EXPECT_FLOAT_EQ(coinFlightTime(600), 1.2f);
    EXPECT_EQ(nextDropCooldown(kDropSoundFrames), 2);
    EXPECT_EQ(nextDropCooldown(1), 0);
    EXPECT_EQ(nextDropCooldown(0), 0) << "stops at 0 instead of counting down for ever";
    // Width comes first: the same two numbers swapped are not a coin.
    EXPECT_TRUE(isCoinSize({17.5f, 17}));
    EXPECT_FALSE(isCoinSize({17, 17.5f}));
}

// --- in the game ---------------------------------------------------------------------------------

// Play with one pattern whose obstacle and coin stand still until the test moves them.
class Collisions : public RoundsFixture {
protected:
    // Waits for the launch, then takes the pattern apart: child 0 is the obstacle and child 1 the
    // coin, so the fixture's order matters. Leaving `lives` at 0 gives a run with one life. The
    // audio record is cleared last, which keeps sounds of the start and launch out of the tests'
    // counts.
    void startHolding(int lives = 0) {
        table = onlyPattern("hold.ccbi");
        startPlay(&table, lives);
        untilLaunch();
        pattern = lastPattern();
        pattern->setRotation(0);
        ASSERT_EQ(pattern->getChildrenCount(), 2u);
        obstacle = pattern->getChildren()[0].get();
        coin = pattern->getChildren()[1].get();
        stage.audio().clear();
    }
    // Puts a child where the ship is (or `offset` from it, in world points).
    void putAtShip(Node* child, Vec2 offset = {}) {
        // The place is worked out once, in the pattern's own space. The child does not follow if
        // the ship or the pattern moves afterwards.
        child->setPosition(pattern->convertToNodeSpace(game()->shipWorldPosition() + offset));
    }
    // These are coordinates inside the pattern, which is why startHolding sets its rotation to 0:
    // a turned pattern would put the child somewhere else in the world.
    void putFarAway(Node* child) { child->setPosition({160, 40}); }
    // Gives the number of frames stepped, so callers can add it to the frames they have already
    // counted. It waits for exactly `n` lives and for no more than 180 frames.
    int framesUntilLives(int n) {
        return stepUntil([&] { return game()->getLives() == n; }, 3 * 60);
    }

    // Set by startHolding and not owned here; they are valid while the layer keeps the launched
    // pattern and its two children.
    Node* pattern = nullptr;
    Node* obstacle = nullptr;
    Node* coin = nullptr;
};

TEST_F(Collisions, AOneLifeShipDiesOnItsFirstObstacle) {
    startHolding();
    ASSERT_EQ(game()->getLives(), 1);
    putAtShip(obstacle);
    stage.step();
    // The strike protects the ship at once, but the life is taken only later, when the heart's
    // flight is over.
    EXPECT_TRUE(game()->isInvulnerable());
    // The heart flies off from the head-up heart; the obstacle is not used up.
    const std::vector<Node*> hearts = childrenAtZ(game(), kFlyingHeartZ);
    ASSERT_EQ(hearts.size(), 1u);
    const Vec2 from = game()->getHeartIcon()->getPosition();
    EXPECT_EQ(hearts[0]->getPosition(), from);
    EXPECT_NE(obstacle->getTag(), kSpentTag);
    EXPECT_EQ(timesPlayed(stage.audio(), "boom.mp3"), 0);

    // With the strike's own frame this makes 23 frames, just short of the end. The heart's pointer
    // must be read now, because the heart leaves the layer when the life is taken.
    stage.step(22);
    EXPECT_FALSE(game()->isGameOver());
    EXPECT_LT(hearts[0]->getPositionY(), from.y - 140);
    const int frames = stepUntil([this] { return game()->isGameOver(); }, 10);
    EXPECT_NEAR(22 + frames, 24, 1) << "the life goes 0.4 s after the strike";
    EXPECT_EQ(game()->getLives(), 0);
    EXPECT_EQ(game()->getLivesLabel()->getString(), "x0");
    EXPECT_FALSE(game()->getShipNode()->isVisible());
    const std::vector<std::string>& calls = stage.audio().calls();
    // The order of the calls counts: an explosion played before stopAllEffects would be silenced
    // by it. So the very next call must be boom.mp3; rfind at position 0 compares only the start
    // of the entry.
    const auto stop = std::find(calls.begin(), calls.end(), "stopAllEffects");
    ASSERT_NE(stop, calls.end());
    ASSERT_NE(stop + 1, calls.end());
    EXPECT_EQ((stop + 1)->rfind("playEffect boom.mp3 loop=0", 0), 0u) << *(stop + 1);
    // Everything two levels deep stands still: the layer, its children, theirs; only the
    // game-over shade and panel, added after the pause, run.
    EXPECT_TRUE(game()->isPaused());
    for (const Ref<Node>& child : game()->getChildren()) {
        if (child.get() == game()->getEndShade() || child.get() == game()->getEndPanel()) continue;
        EXPECT_TRUE(child->isPaused());
        for (const Ref<Node>& grandchild : child->getChildren())
            EXPECT_TRUE(grandchild->isPaused());
    }
    const int launched = launches();
    stage.step(5 * 60);
    EXPECT_EQ(launches(), launched) << "no round tick after the end of the run";
    EXPECT_EQ(timesPlayed(stage.audio(), "boom.mp3"), 1);
}

TEST_F(Collisions, AnObstacleThatStaysStrikesAgainWhenTheShipIsSafeNoMore) {
    startHolding(3);
    putAtShip(obstacle);
    stage.step();
    ASSERT_TRUE(game()->isInvulnerable());
    // The 1 is the frame of the strike itself, stepped above. 0.4 s at 60 frames a second is 24
    // frames.
    const int lifeTaken = 1 + framesUntilLives(2);
    EXPECT_NEAR(lifeTaken, 24, 1);
    EXPECT_TRUE(childrenAtZ(game(), kFlyingHeartZ).empty());
    // Safe for 1.0 s from the strike; in the frame that ends it the same obstacle strikes again,
    // so the ship never shows as safe to strike.
    const int again = lifeTaken + stepUntil(
                                      [this] {
                                          EXPECT_TRUE(game()->isInvulnerable());
                                          return !childrenAtZ(game(), kFlyingHeartZ).empty();
                                      },
                                      60);
    EXPECT_NEAR(again, 60, 1);
    EXPECT_NEAR(again + framesUntilLives(1), 84, 1);
    EXPECT_FALSE(game()->isGameOver());
}

TEST_F(Collisions, ACoinTouchedWhileTheShipExplodesIsCollected) {
    startHolding(2);
    putAtShip(obstacle);
    stage.step();
    ASSERT_TRUE(game()->isInvulnerable());
    // Only the coin is to touch the ship from here on. After 12 more frames the life has not yet
    // been taken, so the ship is still exploding.
    putFarAway(obstacle);
    stage.step(12);
    putAtShip(coin, {3, -2});
    stage.step();
    EXPECT_EQ(coin->getTag(), kSpentTag);
    EXPECT_FALSE(coin->isVisible());
    EXPECT_EQ(timesPlayed(stage.audio(), "coin.mp3"), 1);
    EXPECT_EQ(game()->getPointsInFlight(), 1) << "a coin is worth 1 in the first round";
    stepUntil([this] { return game()->getScore() == 1; });
    // One more frame, so the label need not change in the same frame as the score.
    stage.step();
    EXPECT_EQ(game()->getScoreLabel()->getString(), "0001");
}

TEST_F(Collisions, AChildReachingTheGlobeBesideTheShipIsHiddenAndStillStrikes) {
    startHolding(2);
    // Bring the ship down to 75 points from the centre; the obstacle comes to 68 beside it.
    game()->getShipNode()->setPosition({0, 75});
    const Vec2 centre = VisibleRect::center();
    obstacle->setPosition(pattern->convertToNodeSpace(centre + Vec2{0, 68}));
    const std::size_t before = game()->getChildrenCount();
    stage.step();
    EXPECT_EQ(obstacle->getTag(), kSpentTag);
    EXPECT_FALSE(obstacle->isVisible());
    EXPECT_EQ(timesPlayed(stage.audio(), "drop.mp3"), 1);
    EXPECT_TRUE(game()->isInvulnerable()) << "it still counts as a hit in that frame";
    // The globe's explosion (z 2), the ship's (z 5) and the flying heart.
    EXPECT_EQ(game()->getChildrenCount(), before + 3);
    const std::vector<Node*> booms = globeBooms(game());
    ASSERT_EQ(booms.size(), 1u);
    // The holder turns about the globe's centre and the explosion sits 55 points up inside it. A
    // child straight above the centre therefore needs no turn.
    EXPECT_FLOAT_EQ(booms.back()->getRotation(), 0.0f) << "turned towards the child: up";
    EXPECT_EQ(booms.back()->getChildren().front()->getPosition(), (Vec2{0, 55}));
    stage.step(30);
    EXPECT_TRUE(globeBooms(game()).empty()) << "removed after 0.5 s";
}

TEST_F(Collisions, AnAwardFliesItsCoinsToTheScoreAndShowsPlusN) {
    startHolding();
    struct Case {
        int points;
        std::vector<int> landings;  // the score after each coin lands
    };
    // The landings are running totals within one award: 5 points fly as 2 and 3, so the score
    // passes 2 and then 5.
    const Case cases[] = {{1, {1}}, {5, {2, 5}}, {20, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20}}};
    int score = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // Coins left over from the case before would be counted with the new ones, so each case
        // must begin with none in the air.
        const std::size_t flyingBefore = childrenAtZ(game(), kFlyingCoinZ).size();
        ASSERT_EQ(flyingBefore, 0u);
        game()->showScoreNearDot(c.points);
        const std::vector<Node*> flying = childrenAtZ(game(), kFlyingCoinZ);
        ASSERT_EQ(flying.size(), c.landings.size());
        // Looked at before any step: the coins start on the ship at scale 0.
        for (Node* sprite : flying) {
            EXPECT_EQ(sprite->getContentSize(), kCoinSize);
            EXPECT_EQ(sprite->getPosition(), game()->shipWorldPosition());
            EXPECT_EQ(sprite->getScale(), 0.0f);
        }
        const std::vector<Node*> labels = childrenAtZ(game(), kAwardLabelZ);
        ASSERT_EQ(labels.size(), 1u);
        auto* label = dynamic_cast<LabelTTF*>(labels[0]);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), "+" + std::to_string(c.points));
        EXPECT_EQ(label->getColor(), (Color3B{255, 255, 0}));

        std::vector<int> seen;
        // Notes the score whenever it differs from the last one noted. Two coins landing in one
        // frame would leave a single entry and fail the comparison, so this also checks that they
        // land one after another.
        stepUntil(
            [&] {
                if (game()->getScore() != (seen.empty() ? score : seen.back()))
                    seen.push_back(game()->getScore());
                return game()->getPointsInFlight() == 0;
            },
            5 * 60);
        std::vector<int> expected;
        // The landings are shifted by what earlier cases earned: the second starts at 1 and
        // expects 3 and 6, the third starts at 6 and ends at 26.
        for (int at : c.landings) expected.push_back(score + at);
        EXPECT_EQ(seen, expected);
        score += c.points;
        stage.step(60);
        EXPECT_TRUE(childrenAtZ(game(), kFlyingCoinZ).empty()) << "landed coins are removed";
        EXPECT_TRUE(childrenAtZ(game(), kAwardLabelZ).empty());
    }
    EXPECT_EQ(game()->getScoreLabel()->getString(), scoreText(26));
}

// The end of the run pauses the coins still flying to the score; their points must count.
TEST_F(Collisions, PointsStillInFlightCountWhenTheRunEnds) {
    startHolding();
    putAtShip(obstacle);
    stage.step();
    putFarAway(obstacle);
    // Twelve frames after the strike the life is still about twelve frames away, too few for the
    // coins to arrive first.
    stage.step(11);
    game()->showScoreNearDot(20);
    EXPECT_EQ(game()->getScore(), 0);
    stepUntil([this] { return game()->isGameOver(); }, 20);
    EXPECT_EQ(game()->getScore(), 20);
    EXPECT_EQ(game()->getPointsInFlight(), 0);
    EXPECT_EQ(game()->getScoreLabel()->getString(), "0020");
    stage.step(120);
    EXPECT_EQ(game()->getScore(), 20) << "the frozen coins add nothing later";
}

TEST_F(Collisions, DropSoundsComeAtMostOneInThreeFramesAndTheCooldownStopsAtZero) {
    table = onlyPattern("drops_noA.ccbi");
    // With this many lives no strike in the 60 measured frames can end the run and freeze the
    // pattern.
    startPlay(&table, 1000);
    untilLaunch();
    lastPattern()->setRotation(0);  // below the globe, away from the ship
    stage.audio().clear();
    std::vector<unsigned long> frames;
    const unsigned long start = director().getTotalFrames();
    std::size_t booms = 0;
    for (int frame = 0; frame < 60; ++frame) {
        const int before = timesPlayed(stage.audio(), "drop.mp3");
        stage.step();
        if (timesPlayed(stage.audio(), "drop.mp3") > before)
            frames.push_back(director().getTotalFrames() - start);
        // Nine children arrive one a frame and an explosion lasts 0.5 s, or 30 frames, so all nine
        // are on the globe together at some point. The largest count seen is therefore the total.
        booms = std::max(booms, globeBooms(game()).size());
    }
    // If the first child lands in frame 1, sounds come in frames 1, 4 and 7; the children in
    // between explode silently.
    ASSERT_EQ(frames.size(), 3u) << "nine children, one a frame";
    EXPECT_EQ(frames[1] - frames[0], 3u);
    EXPECT_EQ(frames[2] - frames[1], 3u);
    EXPECT_EQ(booms, 9u) << "each child explodes on the globe";
    EXPECT_EQ(game()->getDropSoundCooldown(), 0);
}

// Boxes leave the list while the same frame walks it: none may be skipped.
TEST_F(Collisions, TwoBoxesTakenInOneFrameAreBothTaken) {
    startHolding();
    for (bool byShip : {true, false}) {
        SCOPED_TRACE(byShip ? "collected by the ship" : "knocked away by an obstacle");
        game()->generateTreasureBox();
        game()->generateTreasureBox();
        // This is a reference to the game's own list, so it shows the boxes leaving during the
        // step below.
        const RefList<Node>& boxes = game()->getTreasureBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        // These Refs keep the holders alive after they have left the list and the layer, so their
        // timeline and parent can still be read.
        std::vector<Ref<Node>> holders(boxes.begin(), boxes.end());
        // Both under the ship, at the top of the globe, or both at the bottom.
        for (const Ref<Node>& holder : holders) holder->setRotation(byShip ? 0 : 180);
        if (!byShip) {
            obstacle->setPosition(
                pattern->convertToNodeSpace(VisibleRect::center() + Vec2{0, -95}));
        }
        const int flying = game()->getPointsInFlight();
        stage.audio().clear();
        stage.step();
        EXPECT_TRUE(boxes.empty());
        // The first round pays 10 a box, so the ship earns 20 for the two. An obstacle earns
        // nothing, yet the boxes sink with the same "down" timeline.
        EXPECT_EQ(game()->getPointsInFlight() - flying, byShip ? 2 * boxAward(0) : 0);
        EXPECT_EQ(timesPlayed(stage.audio(), "coin.mp3"), byShip ? 2 : 0);
        for (const Ref<Node>& holder : holders) {
            auto* anim = animationManagerOf(holder->getChildren().front().get());
            EXPECT_EQ(anim->getRunningSequenceName(), "down");
        }
        stage.step(40);
        for (const Ref<Node>& holder : holders)
            EXPECT_EQ(holder->getParent(), nullptr) << "removed once it has sunk";
        putFarAway(obstacle);
        // Gives the coins of the first pass two seconds to land; one landing in the next pass's
        // measured frame would change the difference in points.
        stage.step(120);
    }
}
