// The score service's parts in process: display names and the rate limit's buckets.
#include <gtest/gtest.h>

#include <string>

#include "Names.h"
#include "RateLimit.h"

namespace {

TEST(ScoreNames, LettersDigitsAndSpacesOfAnyScript) {
    struct Case {
        std::string name;
        bool good;
    };
    const Case cases[] = {
        {"Ann", true},
        {"Zoë 42", true},
        {"李小龙", true},
        {"Ольга", true},
        {"مريم", true},
        {"नमस्ते", true},              // with combining vowel signs and a virama
        {"١٢٣", true},               // Arabic-Indic digits
        {"0123456789abcdef", true},  // 16 code points
        {"ééééééééééééééé", true},   // 16 code points, 32 bytes
        {"0123456789abcdefg", false},
        {"", false},
        {"   ", false},
        {"Ann\t", false},
        {"An\nn", false},
        {std::string("A\0b", 3), false},
        {"A\x7f", false},
        {"Ann\xc2\x85", false},  // a C1 control
        {"Zoe\xcc\x81", true},   // e and a combining accent
        {"\xcc\x81"
         "e",
         false},  // a mark with no letter before it
        {"Ann!", false},
        {"Ann'); --", false},
        {"a\xe2\x80\x8b"
         "b",
         false},                      // a zero-width space, not a letter
        {"\xf0\x9f\x98\x80", false},  // an emoji
        {"\xc3", false},              // cut short
        {"\xc0\xaf", false},          // overlong
        {"\xed\xa0\x80", false},      // a surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(bk::scores::nameProblem(c.name).empty(), c.good)
            << c.name << ": " << bk::scores::nameProblem(c.name);
}

TEST(ScoreRateLimit, ABurstThenOneAtTheRateForEachKey) {
    using Clock = bk::scores::RateLimit::Clock;
    bk::scores::RateLimit limit(60, 3);  // one a second, three at once
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.allow("a", t0)) << i;
    EXPECT_FALSE(limit.allow("a", t0));
    EXPECT_TRUE(limit.allow("b", t0));  // another key has its own bucket
    EXPECT_FALSE(limit.allow("a", t0 + std::chrono::milliseconds(900)));
    EXPECT_TRUE(limit.allow("a", t0 + std::chrono::milliseconds(1100)));
    EXPECT_FALSE(limit.allow("a", t0 + std::chrono::milliseconds(1200)));
    // A long rest fills the bucket to its burst, no further.
    const Clock::time_point later = t0 + std::chrono::hours(1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.allow("a", later)) << i;
    EXPECT_FALSE(limit.allow("a", later));
}

}  // namespace
