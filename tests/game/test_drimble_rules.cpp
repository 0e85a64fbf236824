// The circle-avoiding scene's plain rules: the distance score, tiles, ring placement and colours,
// the circle picture names and the layout texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "drimble/DrimbleRules.h"

using namespace drimble;

namespace {

// Checks the plain functions of DrimbleRules.h with tables and examples, without a scene or stage.
// Two chains run through them. runDistance takes a distance and score and returns the next pair,
// so its result is fed back in frame by frame. splitLayout cuts a layout text into pieces, which
// parsePointText reads and layoutToGroup places. The other tests pin edges, such as the exact hit
// distance and the indexes where the picture names change tier.
TEST(DrimbleRules, DistanceIsTruncatedEveryFrameAndScoresPastNinetyNine) {
    struct Case {
        int distance;
        float dt;
        int expectDistance, expectScore;
    };
    const Case cases[] = {
        {0, 1.0f / 60, 6, 0},                           // 6.67 points, truncated
        {93, 1.0f / 60, 99, 0}, {94, 1.0f / 60, 0, 1},  // 100: a point, and the excess is dropped
        {0, 0.25f, 0, 1},                               // exactly 100
        {0, 1.0f, 0, 1},                                // 400 still scores only once
        {50, 0.0f, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " + " << c.dt << " s");
        // Starting from a score of 10 shows that a point is added to the running score and does
        // not replace it.
        const Distance next = runDistance({c.distance, 10}, kScrollSpeed, c.dt);
        EXPECT_EQ(next.distance, c.expectDistance);
        EXPECT_EQ(next.score, 10 + c.expectScore);
    }
}

TEST(DrimbleRules, AtSixtyFramesASecondAPointTakesSeventeenFrames) {
    Distance d;
    int frames = 0;
    // Each frame's 6.67 points are cut to 6, so 16 frames reach 96 and the 17th makes 102.67,
    // which scores. With the fractions kept, 15 frames would do.
    while (d.score == 0) {
        d = runDistance(d, kScrollSpeed, 1.0f / 60);
        ++frames;
    }
    EXPECT_EQ(frames, 17);
}

TEST(DrimbleRules, TilesAlternateByCount) {
    EXPECT_STREQ(tileImageFor(0), "dm_bg_01_1.png");
    EXPECT_STREQ(tileImageFor(1), "dm_bg_01_2.png");
    EXPECT_STREQ(tileImageFor(2), "dm_bg_01_1.png");
    EXPECT_STREQ(tileImageFor(7), "dm_bg_01_2.png");
}

TEST(DrimbleRules, LayoutPointsMapIntoTheGroupWithYUp) {
    EXPECT_EQ(layoutToGroup({0, 0}), bk::Vec2(0, 640));
    EXPECT_EQ(layoutToGroup({160, 160}), bk::Vec2(320, 320));
    EXPECT_EQ(layoutToGroup({320, 320}), bk::Vec2(640, 0));
    // x doubles and y turns over: 2 * 80 = 160 and 640 - 2 * 10 = 620. Unequal coordinates would
    // show up swapped axes.
    EXPECT_EQ(layoutToGroup({80, 10}), bk::Vec2(160, 620));
}

TEST(DrimbleRules, RingChannelsStayBetween150And254) {
    EXPECT_EQ(ringChannel(0), 150);
    EXPECT_EQ(ringChannel(104), 254);
    EXPECT_EQ(ringChannel(105), 254);  // a draw can never give 105; clamped all the same
    EXPECT_FLOAT_EQ(turnStepDegrees(0), 15.0f);
    EXPECT_NEAR(turnStepDegrees(0.999999), 25.0f, 1e-4);
}

TEST(DrimbleRules, ARingSixtyPointsAwayIsNotAHit) {
    EXPECT_FALSE(isHit(60.0f));
    EXPECT_TRUE(isHit(59.9f));
    EXPECT_TRUE(isHit(0.0f));
}

TEST(DrimbleRules, FiftyOneCircleNamesInTheirOrder) {
    const std::vector<std::string> names = circleImageNames();
    ASSERT_EQ(names.size(), 51u);
    // The tiers hold 29, 13 and 9 names, so indexes 28 and 29, then 41 and 42, sit on either side
    // of a border.
    EXPECT_EQ(names[0], "Tier1circle1LR.png");
    EXPECT_EQ(names[28], "Tier1circle29LR.png");
    EXPECT_EQ(names[29], "Tier2circle1LR.png");
    EXPECT_EQ(names[40], "Tier2circle12LR.png");
    EXPECT_EQ(names[41], "Tier2circle13.png");
    EXPECT_EQ(names[42], "Tier3circle1LR.png");
    EXPECT_EQ(names[50], "Tier3circle9LR.png");
}

TEST(DrimbleRules, PointTextsReadWithOrWithoutSpaces) {
    EXPECT_EQ(parsePointText("{80,160}"), bk::Vec2(80, 160));
    EXPECT_EQ(parsePointText(" { 12.5 , -3 } "), bk::Vec2(12.5f, -3));
    EXPECT_EQ(parsePointText("{1e2,0}"), bk::Vec2(100, 0));
    for (const char* bad : {"", "{}", "{1}", "{1,2", "1,2}", "{1;2}", "{1,2}x", "{a,2}", "{1,2,3}",
                            "{inf,2}", "{nan,1}"}) {
        EXPECT_EQ(parsePointText(bad), std::nullopt) << bad;
    }
}

TEST(DrimbleRules, LayoutsSplitAtTheSeparator) {
    EXPECT_THAT(splitLayout("{80,160};{100,200}"), testing::ElementsAre("{80,160}", "{100,200}"));
    // Pieces keep their own blanks and line breaks, but a piece of blanks alone is dropped, so a
    // closing separator adds no entry.
    EXPECT_THAT(splitLayout(" {1, 2} ;\n{3,4};"), testing::ElementsAre(" {1, 2} ", "\n{3,4}"));
    EXPECT_THAT(splitLayout(""), testing::IsEmpty());
    EXPECT_THAT(splitLayout(" ; ;"), testing::IsEmpty());
}

}  // namespace
