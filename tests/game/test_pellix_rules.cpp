// The one-dot scene's rules without a scene: guide texts, sizes, the score display, the clamp,
// segment placement and the mode table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pellix/PellixRules.h"

using namespace pellix;

// Variants 0 to 4 must come back empty in both languages; the later ones are maps from a number to
// the text shown for it.
TEST(PellixRules, GuideTextVariantsInEachLanguage) {
    for (int v = 0; v < 5; ++v) {
        EXPECT_TRUE(guideTextsFor(v, "en").empty()) << v;
        EXPECT_TRUE(guideTextsFor(v, "zh-Hans").empty()) << v;
    }
    const std::map<int, std::string> luck = {{6, "Good luck."}};
    // Comparing the whole map also fails on an extra entry, which the single lookups with at()
    // below would let through.
    EXPECT_EQ(guideTextsFor(6, "en"), luck);
    EXPECT_EQ(guideTextsFor(6, "zh-Hans").at(6), "祝你好运");

    const auto counting = guideTextsFor(7, "en");
    EXPECT_EQ(counting.size(), 11u);  // 1, 3, 5, ..., 17, 19, 21
    // The two samples fit (key - 1) / 2: key 3 gives 1 and key 17 gives 8.
    EXPECT_EQ(counting.at(3), "1..");
    EXPECT_EQ(counting.at(17), "8..");
    EXPECT_EQ(guideTextsFor(7, "zh-Hans").at(3), "1..");  // the same in both columns

    // The columns are not translations of each other everywhere.
    EXPECT_EQ(guideTextsFor(8, "en").at(15), "To the moon!");
    EXPECT_EQ(guideTextsFor(8, "zh-Hans").at(15), "且行且珍惜");
    EXPECT_EQ(guideTextsFor(9, "en").at(85), "Wondeful!");
    EXPECT_EQ(guideTextsFor(5, "en").at(50), "It is just the begining");
    EXPECT_EQ(guideTextsFor(5, "zh-Hans").size(), 9u);
}

// The size depends on std::string's byte length, not on the characters seen: 10 bytes still get
// 50, while four Chinese characters at 3 bytes each in UTF-8 make 12 and get 30.
TEST(PellixRules, GuideTextSizeGoesByBytes) {
    const struct {
        std::string text;
        float size;
    } cases[] = {
        {"1..", 50},       {"Good luck.", 50},  // exactly 10 bytes
        {"You rock!", 50}, {"Oh.I'm done doing this.", 30},
        {"嘿！", 50},      // 6 bytes
        {"小心冷静", 30},  // four Chinese characters: 12 bytes
        {"祝你好运", 30},
    };
    for (const auto& c : cases) EXPECT_EQ(guideTextSize(c.text), c.size) << c.text;
}

// Four is a minimum width, not a limit: 7 gains three zeros, while 12345 keeps all five digits.
TEST(PellixRules, ScoreDisplayHasAtLeastFourDigits) {
    EXPECT_EQ(paddedScore(0), "0000");
    EXPECT_EQ(paddedScore(7), "0007");
    EXPECT_EQ(paddedScore(120), "0120");
    EXPECT_EQ(paddedScore(9999), "9999");
    EXPECT_EQ(paddedScore(12345), "12345");
}

// On a width of 320 the allowed range is 12 to 320 - 12 = 308, both ends included; values inside
// it pass through unchanged.
TEST(PellixRules, DragClampKeepsTheDotTwelvePointsInside) {
    EXPECT_EQ(clampPlayerX(11.9f, 320), 12);
    EXPECT_EQ(clampPlayerX(-400, 320), 12);
    EXPECT_EQ(clampPlayerX(12, 320), 12);
    EXPECT_EQ(clampPlayerX(200, 320), 200);
    EXPECT_EQ(clampPlayerX(308, 320), 308);
    EXPECT_EQ(clampPlayerX(308.5f, 320), 308);
    EXPECT_EQ(clampPlayerX(900, 320), 308);
}

TEST(PellixRules, SegmentsStackByHalfHeightsLessTwo) {
    // The second segment of a run: 300 / 2 + h / 2 - 2 above the first, whatever the first is.
    EXPECT_FLOAT_EQ(nextSegmentY(1280, kFirstSegmentHeight, 280), 1280 + 150 + 140 - 2);
    // Starts from the previous result, 1280 + 150 + 140 - 2 = 1568, so the two checks chain like
    // consecutive segments.
    EXPECT_FLOAT_EQ(nextSegmentY(1568, 280, 680), 1568 + 140 + 340 - 2);
    EXPECT_FLOAT_EQ(emissionRateFor(0), 2);
    // Both samples fit 2 * (n + 1): 0 gives 2 and 49 gives 100.
    EXPECT_FLOAT_EQ(emissionRateFor(49), 100);
}

TEST(PellixRules, ModeTableHasTwentySevenModesWithoutTwentyTwo) {
    std::set<std::string> files;
    // The set drops repeated names, so a size of 27 means 27 different files, not just 27 rows.
    for (const Mode& mode : kModes) files.insert(mode.file);
    EXPECT_EQ(files.size(), 27u);
    EXPECT_EQ(files.count("pelx_mode_22.ccbi"), 0u);
    // With number 22 skipped, index 21 holds 23, so an index from here on can't be turned into a
    // file number by adding one.
    EXPECT_STREQ(kModes[21].file, "pelx_mode_23.ccbi");
    EXPECT_EQ(modeHeight(kModes[0]), 280);
    EXPECT_EQ(modeHeight(kModes[3]), 680);
    EXPECT_EQ(modeHeight(kModes[15]), 350);
    EXPECT_EQ(modeHeight(kModes[26]), 330);
    EXPECT_EQ(kSpeedUpScores.back(), 500);
}
