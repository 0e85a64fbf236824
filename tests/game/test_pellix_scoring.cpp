// The one-dot scene's points: pop-ups, the four-digit score, speed-ups at fixed scores, the
// combo meter's 50th point and the all-blue skill with its colour change and restore.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shared/VisibleRect.h"
#include "test_pellix_fixture.h"

using namespace bk;
using namespace pellix;
using pellix::test::Dot;
using pellix::test::kInPath;
using pellix::test::PellixFixture;

namespace {

// Finds the player's labels by their text alone. Pop-ups remove themselves after a while, so the
// tests search again after stepping instead of keeping the pointers.
std::vector<LabelTTF*> popUps(Node* player, const std::string& text) {
    std::vector<LabelTTF*> found;
    for (const auto& child : player->getChildren()) {
        auto* label = dynamic_cast<LabelTTF*>(child.get());
        if (label && label->getString() == text) found.push_back(label);
    }
    return found;
}

// The red component of a dot's sprite.
int redOf(const Node* dot) {
    // The colour is read from the dot's first child, its sprite, and not from the dot node.
    return dot->getChildren().front()->getColor().r;
}

}  // namespace

// Red dots out of the ball's way keep hits from interfering, so score and speed change just by the
// calls a test makes itself.
class PellixScoring : public PellixFixture {
protected:
    void SetUp() override {
        writeMode("side.ccbi", {{'r', -140, 0}, {'r', 140, 0}}, false);
        game = open({{"side.ccbi", 200}});
        // One segment is added a frame, so ten frames fill the list. The skill tests need it full
        // to see the colours change throughout.
        stage.step(10);  // all ten segments listed
        startRun();
    }
    PellixMain* game = nullptr;
};

TEST_F(PellixScoring, PopUpBesideTheDotAndTheFourDigitScore) {
    game->showScoreNearDot(1);
    EXPECT_EQ(game->getScoreLabel()->getString(), "0001");
    const auto ones = popUps(game->getPlayerNode(), "1");
    ASSERT_EQ(ones.size(), 1u);
    EXPECT_EQ(ones[0]->getPosition(), (Vec2{20, 0}));
    EXPECT_EQ(ones[0]->getAnchorPoint(), (Vec2{0, 0.5f}));
    EXPECT_EQ(ones[0]->getFontName(), "codefont.ttf");
    EXPECT_EQ(ones[0]->getOpacity(), 0);
    // A tenth of a second, during the hop: the label has gone from invisible to fully opaque.
    stage.step(6);
    EXPECT_EQ(popUps(game->getPlayerNode(), "1")[0]->getOpacity(), 255);
    // 6 + 31 = 37 frames, one more than the 0.6 seconds the pop-up lives.
    stage.step(31);  // 0.2 s hop, 0.2 s wait, 0.2 s fade
    EXPECT_TRUE(popUps(game->getPlayerNode(), "1").empty());
    game->showScoreNearDot(119);
    EXPECT_EQ(game->getScoreLabel()->getString(), "0120");
}

// The thresholds are 10, 50, 100, 200, 300 and 500. Each call compares the score with the next one
// alone and adds at most one step of 50 to the speed.
TEST_F(PellixScoring, SpeedUpsAtFixedScoresOneThresholdAHitSixAtMost) {
    game->showScoreNearDot(9);
    EXPECT_FLOAT_EQ(game->getScrollSpeed(), -250);
    game->showScoreNearDot(1);  // 10
    EXPECT_FLOAT_EQ(game->getScrollSpeed(), -300);
    const auto speedUp = popUps(game->getPlayerNode(), "SPEED UP");
    ASSERT_EQ(speedUp.size(), 1u);
    EXPECT_EQ(speedUp[0]->getColor(), (Color3B{255, 223, 4}));
    EXPECT_EQ(speedUp[0]->getPosition(), (Vec2{20, -15}));
    EXPECT_EQ(speedUp[0]->getFontSize(), 30);
    stage.step(60 * 2);  // still there after 2 s: it waits 2 s after its hop
    EXPECT_EQ(popUps(game->getPlayerNode(), "SPEED UP").size(), 1u);
    stage.step(30);
    EXPECT_TRUE(popUps(game->getPlayerNode(), "SPEED UP").empty());

    // From 10 to 60 points: the next threshold is 50, so the speed goes up one step.
    game->showScoreNearDot(50);  // 60: past 50 and 100? only 50 is reached
    EXPECT_FLOAT_EQ(game->getScrollSpeed(), -350);
    // The score is 500 now, but this call takes only the threshold of 100, which moves the index
    // from 2 to 3.
    game->showScoreNearDot(440);  // 500: past 100, 200, 300, 500 but one a call
    EXPECT_EQ(game->getNextSpeedUpIndex(), 3);
    // Three of these calls take 200, 300 and 500. The other three find no threshold left, so the
    // index stops at 6 and the speed at -550.
    for (int i = 0; i < 6; ++i) game->showScoreNearDot(1);
    EXPECT_EQ(game->getNextSpeedUpIndex(), 6);
    EXPECT_FLOAT_EQ(game->getScrollSpeed(), -250 - 6 * 50);
}

// 5 to 60 passes both 10 and 50, but one call takes one threshold. The step for 50 is not lost:
// the next point brings it.
TEST_F(PellixScoring, SweepFromFiveToSixtyTakesOnlyTheTenPointThreshold) {
    game->showScoreNearDot(5);
    game->showScoreNearDot(55);
    EXPECT_EQ(game->getScore(), 60);
    EXPECT_FLOAT_EQ(game->getScrollSpeed(), -300);
    game->showScoreNearDot(1);
    EXPECT_FLOAT_EQ(game->getScrollSpeed(), -350);
}

TEST_F(PellixScoring, SkillStartsDoublesAndEndsWithTheSavedSpeed) {
    game->startSkillAllBlueWithDuration(3);
    EXPECT_TRUE(game->getIsSkillActive());
    // The skill doubles the speed and also the distance at which dots are hit, from 25 to 50.
    EXPECT_FLOAT_EQ(game->getScrollSpeed(), -500);
    EXPECT_FLOAT_EQ(game->getCollisionDistance(), 50);
    Node* backdrop = game->getChildByTag(kSkillBackdropTag);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->getLocalZOrder(), 41);
    // The backdrop's picture has its own size, so it is stretched: scale times content size must
    // give the full 320 by 480 screen.
    EXPECT_FLOAT_EQ(backdrop->getScaleX() * backdrop->getContentSize().width, 320);
    EXPECT_FLOAT_EQ(backdrop->getScaleY() * backdrop->getContentSize().height, 480);
    stage.step(13);
    Node* player = game->getPlayerNode();
    EXPECT_FLOAT_EQ(player->getChildByTag(kPlayerDotTag)->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(player->getChildByTag(kTailTag)->getScale(), 2.0f);
    // The tint runs over several frames, so a small rest of red is allowed here.
    for (const auto& segment : game->getSegments())
        for (const auto& dot : segment->getChildren()) EXPECT_LE(redOf(dot.get()), 9);

    // A speed-up during the skill comes off the doubled speed and is lost when it ends.
    game->showScoreNearDot(10);
    // The threshold of 10 takes its usual 50 off, undoubled: -500 becomes -550.
    EXPECT_FLOAT_EQ(game->getScrollSpeed(), -550);
    stage.step(60 * 3 + 5);
    EXPECT_FALSE(game->getIsSkillActive());
    // The speed saved at the start of the skill comes back, and the step gained in between goes
    // with the doubled speed.
    EXPECT_FLOAT_EQ(game->getScrollSpeed(), -250);
    EXPECT_FLOAT_EQ(game->getCollisionDistance(), 25);
    EXPECT_EQ(game->getChildByTag(kSkillBackdropTag), nullptr);
    EXPECT_FLOAT_EQ(player->getChildByTag(kPlayerDotTag)->getScale(), 0.5f);
    EXPECT_FLOAT_EQ(player->getChildByTag(kTailTag)->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(game->getComboBarLeft()->getScaleX(), 0);
}

TEST_F(PellixScoring, AfterTheSkillLowSegmentsStayBlueAndHighOnesTurnRed) {
    game->startSkillAllBlueWithDuration(3);
    ASSERT_TRUE(stepUntil([&] { return !game->getIsSkillActive(); }));
    // Where each segment was when the skill ended decides.
    const float limit = VisibleRect::top().y + 200;
    // The side is decided now, because the segments keep scrolling during the 15 frames below. The
    // references keep them readable even if one leaves the list meanwhile.
    std::vector<std::pair<Ref<Node>, bool>> segments;
    for (const auto& segment : game->getSegments())
        segments.emplace_back(segment, segment->getPositionY() < limit);
    stage.step(15);
    int low = 0, high = 0;
    for (const auto& [segment, isLow] : segments) {
        for (const auto& dot : segment->getChildren()) {
            // A red dot has no tag of its own, so a dot that turns back loses the blue tag as well
            // as the colour.
            EXPECT_EQ(dot->getTag(), isLow ? kBlueTag : kUntagged);
            EXPECT_EQ(redOf(dot.get()), isLow ? 0 : 230);
        }
        (isLow ? low : high)++;
    }
    // Without a segment on each side of the line the loop would have checked only one of the two
    // outcomes.
    EXPECT_GT(low, 0);
    EXPECT_GT(high, 0);
}

TEST_F(PellixFixture, OneChildSegmentsStayBlueWhereverTheyAre) {
    // The container's own y (0 inside the segment) decides, so every such segment stays blue.
    writeMode("one_red.ccbi", {{'r', -140, 0}}, true);
    PellixMain* game = open({{"one_red.ccbi", 200}});
    startRun();
    game->startSkillAllBlueWithDuration(3);
    // Three seconds of the skill and a quarter of a second more for the colours to settle.
    stage.step(60 * 3 + 15);
    for (const auto& segment : game->getSegments()) {
        Node* dot = segment->getChildren().front()->getChildren().front().get();
        EXPECT_EQ(dot->getTag(), kBlueTag);
        EXPECT_EQ(redOf(dot), 0);
    }
}

TEST_F(PellixFixture, WhileTheSkillRunsRedCountsBlueAndTheMeterHolds) {
    writeMode("one_red.ccbi", {{'r', kInPath, 0}}, true);
    PellixMain* game = open({{"one_red.ccbi", 100}});
    startRun();
    game->startSkillAllBlueWithDuration(3);
    // The limit of 180 frames is the length of the skill, so the hit has to come while it still
    // runs.
    ASSERT_TRUE(stepUntil([&] { return game->getScore() == 1; }, 60 * 3));
    EXPECT_FALSE(game->getIsGameOver());
    // The point counts for the score, but hits during the skill do not fill the meter for the next
    // one.
    EXPECT_FLOAT_EQ(game->getComboPoints(), 0);
    EXPECT_EQ(stage.audio().effectsNamed("hit_blue_01.mp3").size(), 1u);
    EXPECT_TRUE(stage.audio().effectsNamed("hit_red.mp3").empty());
}

TEST_F(PellixFixture, TheFiftiethBluePointStartsTheSkill) {
    writeMode("one_blue.ccbi", {{'b', kInPath, 0}}, true);
    // Segments 60 high stand 30 + 30 - 2 = 58 points apart, more than the reach of 25, so the dots
    // are hit one by one and the score can be stopped at 49.
    PellixMain* game = open({{"one_blue.ccbi", 60}});
    startRun();
    ASSERT_TRUE(stepUntil([&] { return game->getScore() == 49; }));
    EXPECT_FALSE(game->getIsSkillActive());
    EXPECT_FLOAT_EQ(game->getComboPoints(), 49);
    ASSERT_TRUE(stepUntil([&] { return game->getScore() == 50; }));
    EXPECT_TRUE(game->getIsSkillActive());
    EXPECT_FLOAT_EQ(game->getComboPoints(), 0);
    // This is the rate for 49 points, 2 * (49 + 1), although the meter itself is back at 0.
    EXPECT_FLOAT_EQ(game->getPlayerEmitter()->getEmissionRate(), 100);
    // The 50-point speed-up came first, then the skill doubled it.
    EXPECT_FLOAT_EQ(game->getScrollSpeed(), -700);
    stage.step(6);
    EXPECT_GT(game->getComboBarLeft()->getScaleX(), 0.9f);  // full, then draining
}

TEST_F(PellixFixture, AMeterFilledByGreenStartsTheSkillAtTheNextBlueHit) {
    // A blue dot in the path far below a green one that sweeps 49 blue dots off to the side:
    // the meter reaches 1 + 50 (capped at 50) by the green hit, and the next segment's first
    // blue dot starts the skill.
    std::vector<Dot> dots = {{'b', kInPath, -450}, {'g', kInPath, 0}};
    // Lays the 49 dots out in rows of five, 20 points apart: x from -140 to -60 and y from -100 to
    // 80, near enough to the green dot for its sweep.
    for (int i = 0; i < 49; ++i)
        dots.push_back({'b', -140 + 20.0f * static_cast<float>(i % 5), -100 + 20.0f * (i / 5)});
    writeMode("meter.ccbi", dots, false);
    // So high a segment keeps the next one's dots out of the sweep, which would otherwise add to
    // the count.
    PellixMain* game = open({{"meter.ccbi", 2000}});
    startRun();
    ASSERT_TRUE(stepUntil([&] { return game->getScore() == 1; }));
    ASSERT_TRUE(stepUntil([&] { return game->getScore() > 1; }));
    // The sweep gives 50: the green dot and the 49 at the side. The first blue dot is 450 points
    // below by then and is not counted again.
    EXPECT_EQ(game->getScore(), 1 + 50);
    EXPECT_FLOAT_EQ(game->getComboPoints(), 50);
    // A full meter is not enough: the skill waits for a blue hit, and the meter stays at 50 until
    // then.
    EXPECT_FALSE(game->getIsSkillActive());
    ASSERT_TRUE(stepUntil([&] { return game->getScore() > 51; }));
    EXPECT_TRUE(game->getIsSkillActive());
    EXPECT_FLOAT_EQ(game->getComboPoints(), 0);
}

// The backdrop is removed by hand while the skill runs. Ending the skill must still restore the
// speed and the reach, and two rounds are needed to see that the log line is not repeated.
TEST_F(PellixScoring, MissingBackdropWhenTheSkillEndsIsSkippedAndLoggedOnce) {
    for (int round = 0; round < 2; ++round) {
        game->startSkillAllBlueWithDuration(3);
        game->removeChildByTag(kSkillBackdropTag);
        stage.step(60 * 3 + 2);
        EXPECT_FALSE(game->getIsSkillActive());
        // The second round starts from the restored speed, so a restore that failed would show
        // here as a speed doubled twice.
        EXPECT_FLOAT_EQ(game->getScrollSpeed(), -250);
        EXPECT_FLOAT_EQ(game->getCollisionDistance(), 25);
    }
    int lines = 0;
    for (const std::string& line : stage.logLines())
        lines += line.find("skill backdrop") != std::string::npos;
    EXPECT_EQ(lines, 1);
}
