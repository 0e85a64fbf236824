/*
 * Checks random draws at the top of their range and the run counter at the largest int. Reseeding
 * before a draw makes its value known, so the tests can compare exact numbers and not just ranges.
 */
#include <gtest/gtest.h>

#include "bk/Rand48.h"
#include "brakkel/BrakkelRules.h"
#include "shared/GameRandom.h"

namespace {

// The first lrand48 draw after these seeds is 2^31 - 58, 2^31 - 31 and 2^31 - 5: in float,
// each of them divided by 2^31 rounds up to exactly 1.0.
constexpr uint32_t kSeedsOfTopDraws[] = {34469077u, 51968190u, 69467303u};

TEST(GameRandom, TheLargestDrawsStayBelowOne) {
    for (uint32_t seed : kSeedsOfTopDraws) {
        game::seedRandom(seed);
        EXPECT_LT(game::random01(), 1.0) << "seed " << seed;
    }
}

TEST(GameRandom, AnIndexIsNeverOnePastTheEnd) {
    for (std::size_t n :
         {std::size_t{1}, std::size_t{8}, std::size_t{11}, std::size_t{23}, std::size_t{51}}) {
        for (uint32_t seed : kSeedsOfTopDraws) {
            game::seedRandom(seed);
            // For n 51 and the draw 2^31 - 58, u is 1 - 2.7e-8 and 51 * u is 50.9999986, which
            // truncates to 50; a u rounded to 1.0 would give 51, one past the end.
            EXPECT_EQ(game::randomIndex(n), n - 1) << "n " << n << ", seed " << seed;
        }
    }
    EXPECT_EQ(game::randomIndex(0), 0u);
}

TEST(GameRandom, KeepsTheGeneratorsSequence) {
    bk::Rand48 reference(2024);
    game::seedRandom(2024);
    for (int i = 0; i < 1000; ++i) {
        // Each call takes exactly one draw, so the reference steps once per pass.
        const double u = reference.next() / 2147483648.0;
        if (i % 2 == 0) {
            EXPECT_EQ(game::random01(), u);
        } else {
            EXPECT_EQ(game::randomIndex(23), static_cast<std::size_t>(23 * u));
        }
    }
}

TEST(BrakkelRules, TheRunCounterStopsAtTheLargestInteger) {
    EXPECT_EQ(brakkel::nextRunCount(0), 1);
    EXPECT_EQ(brakkel::nextRunCount(INT_MAX - 1), INT_MAX);
    EXPECT_EQ(brakkel::nextRunCount(INT_MAX), INT_MAX);
    EXPECT_TRUE(brakkel::playsCutScene(0));
    EXPECT_TRUE(brakkel::playsCutScene(20));
    EXPECT_FALSE(brakkel::playsCutScene(21));
    EXPECT_FALSE(brakkel::playsCutScene(INT_MAX));  // 2147483647 is not a tenth run
}

}  // namespace
