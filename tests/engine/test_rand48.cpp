#include <gtest/gtest.h>

#include <cstdlib>

#include "bk/Rand48.h"

TEST(Rand48, MatchesTheCLibraryGeneratorForSeveralSeeds) {
    for (uint32_t seed : {0u, 1u, 42u, 1766000000u, 0xFFFFFFFFu}) {
        srand48(static_cast<long>(seed));
        bk::Rand48 ours(seed);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(ours.next(), lrand48()) << "seed " << seed << " draw " << i;
    }
}

TEST(Rand48, KnownFirstDrawsOfSeedZero) {
    // Fixed values, so the sequence stays the same even where no C library generator exists.
    bk::Rand48 r(0);
    EXPECT_EQ(r.next(), 366850414);
    EXPECT_EQ(r.next(), 1610402240);
    bk::Rand48 u(0);
    EXPECT_NEAR(u.nextUnit(), 366850414 / 2147483648.0, 1e-15);
}

TEST(Rand48, StateTakesTheSequenceUpWhereItWas) {
    bk::Rand48 a(1766000000u);
    for (int i = 0; i < 37; ++i) a.next();
    bk::Rand48 b(5);
    b.setState(a.state());
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.next(), b.next()) << "draw " << i;
    // Only the 48 bits of the state count.
    b.setState(a.state() | (0xFFFFull << 48));
    EXPECT_EQ(b.state(), a.state());
    EXPECT_EQ(b.next(), a.next());
}
