// The one-dot scene's title state and play loop: the first touch, steering, segments, and the
// green, blue and red hits, on tiny fixture modes where the real ones would hide the fault.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bk/AnimationManager.h"
#include "bk/NodeGraph.h"
#include "shared/VisibleRect.h"
#include "test_pellix_fixture.h"

using namespace bk;
using namespace pellix;
using pellix::test::Dot;
using pellix::test::kInPath;
using pellix::test::PellixFixture;

namespace {

int timesPlayed(RecordingAudio& audio, const std::string& file) {
    return static_cast<int>(audio.effectsNamed(file).size());
}

// Lists the file names in the order the effects were recorded, so a test can check how sounds
// alternate and not just how often they were played.
std::vector<std::string> effectOrder(RecordingAudio& audio) {
    std::vector<std::string> names;
    for (const auto& e : audio.effects()) names.push_back(e.file);
    return names;
}

// The first seed whose guide-text draw is `variant`.
uint32_t seedForVariant(int variant) {
    // Counts up from 0 and has no other way out than a match, so the variant must be one the draw
    // can give, from 0 to kGuideVariants - 1. The product is cut to a whole number: anything from
    // 6 up to just below 7 is variant 6.
    for (uint32_t seed = 0;; ++seed) {
        // The trial draw uses up the seed's first number. A caller therefore has to seed again
        // with the result before it opens the scene.
        game::seedRandom(seed);
        if (static_cast<int>(game::random01() * kGuideVariants) == variant) return seed;
    }
}

}  // namespace

// Checks first that the run's parts are hidden and still, then that a single touch starts
// scrolling, brings up the guide and swaps the title for the score and the pause button.
TEST_F(PellixFixture, TitleStateHidesTheRunUntilTheFirstTouch) {
    PellixMain* game = open();
    ASSERT_NE(game, nullptr);
    stage.step(30);
    EXPECT_FALSE(game->getIsStarted());
    EXPECT_EQ(game->getScoreLabel()->getString(), "0000");
    EXPECT_EQ(game->getScoreLabel()->getOpacity(), 0);
    EXPECT_EQ(game->getPauseButtonMenu()->getOpacity(), 0);
    Node* player = game->getPlayerNode();
    EXPECT_EQ(player->getPosition(), (Vec2{174, 220}));
    EXPECT_FALSE(player->getChildByTag(kTailTag)->isVisible());
    EXPECT_FALSE(player->getChildByTag(kHaloTag)->isVisible());
    EXPECT_FLOAT_EQ(player->getChildByTag(kPlayerDotTag)->getScale(), 0.5f);
    EXPECT_EQ(game->getComboBarLeft()->getScaleX(), 0);
    EXPECT_EQ(game->getGuideNode(), nullptr);
    // Ten segments wait, the first far above the screen, and nothing moves.
    ASSERT_EQ(game->getSegments().size(), 10u);
    EXPECT_EQ(game->getSegments().front()->getPosition(), (Vec2{160, 480 + 800}));

    startRun();
    EXPECT_TRUE(game->getIsStarted());
    // The speed is negative because segments move down the screen, here 250 points a second.
    EXPECT_FLOAT_EQ(game->getScrollSpeed(), -250);
    EXPECT_FLOAT_EQ(game->getPlayerEmitter()->getEmissionRate(), 2);
    ASSERT_NE(game->getGuideNode(), nullptr);
    EXPECT_EQ(game->getGuideNode()->getPosition(), VisibleRect::center());
    stage.step(13);  // past the 0.2 s fades
    EXPECT_EQ(game->getScoreLabel()->getOpacity(), 255);
    EXPECT_EQ(game->getPauseButtonMenu()->getOpacity(), 255);
    EXPECT_EQ(player->getChildByTag(kTailTag)->getOpacity(), 255);
    // The logo and the caption are not just faded out by now: the scene has let go of them.
    EXPECT_EQ(game->getLogoSprite(), nullptr);
    EXPECT_EQ(game->getTapToStartSprite(), nullptr);
    EXPECT_LT(game->getSegments().front()->getPositionY(), 1280);
}

// The variant is drawn at random and the language picks the column. Variant 6 appears in both
// languages to show that the same draw gives different texts.
TEST_F(PellixFixture, GuideTextsComeFromOneVariantInTheDeviceLanguage) {
    const struct {
        int variant;
        const char* language;
        std::map<int, std::string> texts;
    } cases[] = {
        {3, "en", {}},
        {6, "en", {{6, "Good luck."}}},
        {6, "zh-Hans", {{6, "祝你好运"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.variant) + " " + c.language);
        director().device().language = c.language;
        seedForVariant(c.variant);
        // Seeded immediately before the scene opens, because the scene draws its variant while it
        // is built.
        game::seedRandom(seedForVariant(c.variant));
        PellixMain* game = open();
        // The whole map is compared, so a text too many fails as well. Variant 3 must give an
        // empty one.
        EXPECT_EQ(game->getGuideTexts(), c.texts);
    }
}

// The key in the guide texts is a segment's index counted from 0, so key 6 replaces the seventh
// segment with a label.
TEST_F(PellixFixture, VariantSixShowsOneTextAsTheSeventhSegment) {
    game::seedRandom(seedForVariant(6));
    writeMode("one_blue.ccbi", {{'b', -140, 0}}, true);
    PellixMain* game = open({{"one_blue.ccbi", 100}});
    stage.step(10);  // one segment a frame
    const RefList<Node>& segments = game->getSegments();
    // Stops here if the list is too short, before the loop reads by index.
    ASSERT_GE(segments.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        // A guide text is itself a label in the segment list, while a mode is not, so the cast
        // tells them apart.
        auto* label = dynamic_cast<LabelTTF*>(segments[i]);
        EXPECT_EQ(label != nullptr, i == 6) << i;
    }
    auto* text = dynamic_cast<LabelTTF*>(segments[6]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "Good luck.");
    EXPECT_EQ(text->getTag(), kGuideTextTag);
    EXPECT_EQ(text->getFontName(), "codefontbold.ttf");
    // "Good luck." is exactly 10 bytes long, the longest text that still gets the large size.
    EXPECT_EQ(text->getFontSize(), 50);
    EXPECT_EQ(text->getOpacity(), 150);
    EXPECT_EQ(text->getDimensions().width, 270);
    // A guide text takes 300 points: the next mode is 300 / 2 + 100 / 2 - 2 above it.
    EXPECT_FLOAT_EQ(segments[7]->getPositionY() - segments[6]->getPositionY(), 198);
}

// The language chooses both the caption's picture and the guide's node file, so each is checked by
// the name of the file it was read from.
TEST_F(PellixFixture, ChineseDeviceReadsTheChineseCaptionAndGuide) {
    director().device().language = "zh-Hans";
    PellixMain* game = open();
    Texture* caption = game->getTapToStartSprite()->getTexture();
    ASSERT_NE(caption, nullptr);
    EXPECT_THAT(caption->path(), ::testing::HasSubstr("pelx_taptostart_cn.png"));
    startRun();
    auto* guide = dynamic_cast<NodeGraphRoot*>(game->getGuideNode());
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->getFileName(), "pelx_word_guide_cn.ccbi");
}

// The touch that starts the run also steers: the same finger's first move already shifts the ball,
// without being lifted in between.
TEST_F(PellixFixture, FirstTouchStartsTheRunAndSteersAtOnceWithinTheClamp) {
    PellixMain* game = open();
    stage.step();
    Node* player = game->getPlayerNode();
    stage.touch(TouchPhase::Began, 0, {100, 100});
    stage.touch(TouchPhase::Moved, 0, {130, 140});  // vertical movement is ignored
    stage.step();
    EXPECT_TRUE(game->getIsStarted());
    // The ball moves 1.2 times as far as the finger: 30 points from 100 to 130 give 36.
    EXPECT_FLOAT_EQ(player->getPositionX(), 174 + 36);
    EXPECT_FLOAT_EQ(player->getPositionY(), 220);
    EXPECT_GT(player->getChildByTag(kTailTag)->getRotation(), 0);

    // 270 points further right would be 324 for the ball and put it at 534, so it stops at 308, 12
    // points inside the 320 wide screen.
    stage.touch(TouchPhase::Moved, 0, {400, 100});
    stage.step();
    EXPECT_FLOAT_EQ(player->getPositionX(), 308);
    // The finger goes back 800 points, far more than the ball can follow, so the ball stops at 12
    // on the left.
    stage.touch(TouchPhase::Moved, 0, {-400, 100});
    stage.step();
    EXPECT_FLOAT_EQ(player->getPositionX(), 12);
    // Once the finger rests the tail swings back towards straight.
    const float swung = std::abs(player->getChildByTag(kTailTag)->getRotation());
    // One second of rest must bring the tail below a hundredth of its swing. It need not be
    // exactly straight.
    stage.step(60);
    EXPECT_LT(std::abs(player->getChildByTag(kTailTag)->getRotation()), swung * 0.01f);
}

TEST_F(PellixFixture, SegmentsStackAboveTheFirstAndLeaveBelowTheScreen) {
    writeMode("short.ccbi", {{'b', -140, 0}}, true);
    PellixMain* game = open({{"short.ccbi", 100}});
    stage.step(10);
    const RefList<Node>& segments = game->getSegments();
    ASSERT_EQ(segments.size(), 10u);
    // The first segment counts as 300 points high for the stacking although its mode is 100 high,
    // so the gap is 150 + 50 - 2 = 198. From the second on the real heights are used: 50 + 50 - 2
    // = 98.
    EXPECT_FLOAT_EQ(segments[1]->getPositionY() - segments[0]->getPositionY(), 150 + 50 - 2);
    EXPECT_FLOAT_EQ(segments[2]->getPositionY() - segments[1]->getPositionY(), 98);
    EXPECT_FLOAT_EQ(game->getLastSegmentHeight(), 100);

    startRun();
    // This reference keeps the node alive after the scene drops it, so its parent and position can
    // still be read at the end.
    Ref<Node> first = segments.front()->shared_from_this();
    // Stops in the first frame that finds the segment below the limit. It is still listed then,
    // and the next frame takes it out.
    ASSERT_TRUE(stepUntil([&] { return first->getPositionY() < kRemoveBelowY; }));
    EXPECT_TRUE(game->getSegments().contains(first.get()));
    const float below = first->getPositionY();
    stage.step();
    EXPECT_FALSE(game->getSegments().contains(first.get()));
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(first->getPositionY(), below);  // not moved in the frame it leaves
}

TEST_F(PellixFixture, BlueHitsScoreAlternateTheirSoundsAndFillTheMeter) {
    writeMode("one_blue.ccbi", {{'b', kInPath, 0}}, true);
    PellixMain* game = open({{"one_blue.ccbi", 100}});
    startRun();
    // With `true` as its last argument writeMode puts the dots in a container, so the path is
    // segment, container, dot. With `false` they are direct children of the segment.
    Node* firstDot =
        game->getSegments().front()->getChildren().front()->getChildren().front().get();
    ASSERT_TRUE(stepUntil([&] { return game->getScore() == 1; }));
    // A collected dot is retagged and hidden but stays in the tree, so the pointer taken before
    // the hit can still be used.
    EXPECT_EQ(firstDot->getTag(), kCollectedTag);
    EXPECT_FALSE(firstDot->isVisible());
    EXPECT_EQ(game->getScoreLabel()->getString(), "0001");
    EXPECT_FLOAT_EQ(game->getComboPoints(), 1);
    // The rate is twice the meter's points plus one: 2 at 0 points and 4 at 1.
    EXPECT_FLOAT_EQ(game->getPlayerEmitter()->getEmissionRate(), 4);
    Node* halo = game->getPlayerNode()->getChildByTag(kHaloTag);
    EXPECT_TRUE(halo->isVisible());
    EXPECT_EQ(animationManagerOf(halo)->getRunningSequenceName(), "halo");
    // The pop-up beside the dot and the blue dot flying in.
    bool popUp = false, flyer = false;
    // The pop-up and the flying dot are both children of the player, so one pass finds them: the
    // label by text and place, the sprite by part of its texture's path.
    for (const auto& child : game->getPlayerNode()->getChildren()) {
        if (auto* label = dynamic_cast<LabelTTF*>(child.get()))
            popUp = popUp || (label->getString() == "1" && label->getPosition() == Vec2{20, 0});
        if (auto* sprite = dynamic_cast<Sprite*>(child.get()))
            flyer = flyer || (sprite->getTexture() && sprite->getTexture()->path().find(
                                                          "pelx_bule_dot") != std::string::npos);
    }
    EXPECT_TRUE(popUp);
    EXPECT_TRUE(flyer);
    // The bars grow over a few frames to their new width, here 1 of 50 points.
    stage.step(6);
    EXPECT_FLOAT_EQ(game->getComboBarLeft()->getScaleX(), 1.0f / 50);
    EXPECT_FLOAT_EQ(game->getComboBarRight()->getScaleX(), 1.0f / 50);

    ASSERT_TRUE(stepUntil([&] { return game->getScore() == 3; }));
    // The list must match exactly, so no other effect may have been played up to the third hit.
    EXPECT_THAT(effectOrder(stage.audio()),
                ::testing::ElementsAre("hit_blue_01.mp3", "hit_blue_02.mp3", "hit_blue_01.mp3"));
}

TEST_F(PellixFixture, LaterChildWinsAndACollectedLastChildHoldsTheEarlierBack) {
    // Child 0 sits above child 1: child 1 is hit first, and while it (collected) is the last
    // child in reach, child 0 is not hit even though it is in reach too.
    writeMode("pair.ccbi", {{'b', kInPath, 20}, {'b', kInPath, 0}}, false);
    // A height of 1000 keeps the next segment far away, so the two dots here are the only ones
    // that can be hit.
    PellixMain* game = open({{"pair.ccbi", 1000}});
    startRun();
    Node* segment = game->getSegments().front();
    Node* upper = segment->getChildren()[0].get();
    Node* lower = segment->getChildren()[1].get();
    const Vec2 player = game->getPlayerNode()->getPosition();
    ASSERT_TRUE(stepUntil([&] { return game->getScore() == 1; }));
    EXPECT_EQ(lower->getTag(), kCollectedTag);
    // Both dots are now within 25 points: the upper one has just come in, and the collected one is
    // 20 points below it.
    ASSERT_TRUE(stepUntil([&] { return worldOf(upper).distance(player) < 25; }));
    // One more frame lets the hit check run with both in reach. The upper dot must still be left
    // alone.
    stage.step();
    EXPECT_EQ(upper->getTag(), kBlueTag) << "held back by the collected later child";
    EXPECT_EQ(game->getScore(), 1);
    ASSERT_TRUE(stepUntil([&] { return game->getScore() == 2; }, 60));
    EXPECT_EQ(upper->getTag(), kCollectedTag);
    // The upper dot was taken only after the collected one had left the reach, which proves the
    // order in which the children are looked at.
    EXPECT_GE(worldOf(lower).distance(player), 25);
}

TEST_F(PellixFixture, GreenSweepsEveryDotWithinReachCollectedOnesIncluded) {
    // A blue dot is collected first; the green one 60 points above then sweeps it again with
    // itself and a blue dot off to the side. The next segment is out of reach.
    writeMode("sweep.ccbi", {{'b', kInPath, -60}, {'g', kInPath, 0}, {'b', 120, 0}}, false);
    // The large height keeps the next segment's dots out of the sweep, so the points come from
    // this segment alone.
    PellixMain* game = open({{"sweep.ccbi", 1000}});
    startRun();
    Node* segment = game->getSegments().front();
    ASSERT_TRUE(stepUntil([&] { return game->getScore() == 1; }));
    ASSERT_TRUE(stepUntil([&] { return game->getScore() > 1; }));
    // The sweep adds 3: the blue dot collected before, the green dot itself and the blue dot at
    // the side.
    EXPECT_EQ(game->getScore(), 1 + 3);
    // One sound for the whole sweep, not one for each dot.
    EXPECT_EQ(timesPlayed(stage.audio(), "hit_green.mp3"), 1);
    for (const auto& dot : segment->getChildren()) EXPECT_EQ(dot->getTag(), kCollectedTag);
    EXPECT_FLOAT_EQ(game->getComboPoints(), 1 + 3);
    EXPECT_FALSE(game->getIsSkillActive());
}

// Follows a red hit in time: the flags, the speed and the sound change at once, the fades and the
// sliding follow, and the end screen comes one second later.
TEST_F(PellixFixture, RedEndsTheRunWithItsFadesAndTheHudSlidingAway) {
    writeMode("one_red.ccbi", {{'r', kInPath, 0}}, true);
    PellixMain* game = open({{"one_red.ccbi", 100}});
    startRun();
    // Lets the start's fades finish before the label's height is noted, so the 200 points measured
    // later belong to the end of the run.
    stage.step(13);
    const float scoreY = game->getScoreLabel()->getPositionY();
    ASSERT_TRUE(stepUntil([&] { return game->getIsGameOver(); }));
    EXPECT_FALSE(game->getCanSteer());
    EXPECT_FLOAT_EQ(game->getScrollSpeed(), 0);
    EXPECT_EQ(timesPlayed(stage.audio(), "hit_red.mp3"), 1);
    EXPECT_TRUE(stage.logged("pellix: red dot hit, score 0"));
    // Noted after the hit, to show later that the segments stay where they are and just fade.
    const float segmentY = game->getSegments().front()->getPositionY();

    // A new touch is refused and a drag does nothing.
    const float x = game->getPlayerNode()->getPositionX();
    // A finger not used before, so the refusal concerns a new touch and not one left over from the
    // run.
    stage.touch(TouchPhase::Began, 3, {100, 100});
    stage.touch(TouchPhase::Moved, 3, {200, 100});
    stage.step();
    EXPECT_FLOAT_EQ(game->getPlayerNode()->getPositionX(), x);

    stage.step(20);
    EXPECT_FLOAT_EQ(game->getScoreLabel()->getPositionY(), scoreY + 200);
    EXPECT_FLOAT_EQ(game->getPlayerNode()->getScale(), 0);
    EXPECT_EQ(game->getSegments().front()->getPositionY(), segmentY);  // standing still
    EXPECT_EQ(game->getSegments().front()->getOpacity(), 0);
    // 21 frames after the hit the screen is already empty, but the end screen still waits.
    EXPECT_EQ(game->getEndNode(), nullptr);
    // With the 1 + 20 frames above this makes 61, just past the one second wait.
    stage.step(40);  // 1.0 s after the hit
    EXPECT_NE(game->getEndNode(), nullptr);
    // The red dot stayed in reach all this time because nothing scrolls, yet it must not be hit a
    // second time.
    EXPECT_EQ(timesPlayed(stage.audio(), "hit_red.mp3"), 1);
}
