/*
 * Holds bk::portable::readNumber and writeNumber to the results of std::from_chars and
 * std::to_chars, for float and double. Reading is compared on a fixed list of valid, partial and
 * malformed texts. Writing is compared on chosen and random values, both by reading the text back
 * and by matching it character for character.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bk/NumberText.h"

namespace {

// The stand-in must read exactly what std::from_chars reads, where the text ends and whether it
// failed, so a file reads the same in the browser build as here.
template <typename Real>
void expectSameRead(const std::string& text) {
    SCOPED_TRACE(text);
    Real ours = -7, theirs = -7;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto mine = bk::portable::readNumber(first, last, ours);
    const auto std = std::from_chars(first, last, theirs);
    EXPECT_EQ(mine.error, std.ec);
    // The end is compared as well as the error, because a valid prefix is a success: 1.5x stops
    // after 3 characters and 1e+ after 1.
    EXPECT_EQ(mine.end - first, std.ptr - first);
    if (std.ec == std::errc()) {
        if (std::isnan(theirs)) {
            EXPECT_TRUE(std::isnan(ours));
        } else {
            EXPECT_EQ(ours, theirs);
        }
    }
}

// Subnormal results ("5e-40" as a float) are read as they are, though strtod says ERANGE.
TEST(NumberText, TheStandInReadsWhatTheStandardReads) {
    // Some texts separate the two types: 1e39 fits a double but overflows a float, and 7e-46 is
    // just under half the smallest float subnormal, about 1.4e-45.
    const std::vector<std::string> texts{
        "0",    "-0",    "1.5",   "-2.25e3", ".5",   "5.",    "1e-3",  "3.4e38",
        "1e39", "1e308", "1e309", "1e-50",   "inf",  "-inf",  "nan",   "",
        "-",    " 1",    "+1",    "0x10",    "1.5x", "1e",    "1e+",   "12abc",
        "abc",  "--1",   "0.1",   "7e-46",   "-.e1", "5e-40", "1e-45", "-1e-320"};
    for (const std::string& text : texts) {
        expectSameRead<double>(text);
        expectSameRead<float>(text);
    }
}

// Where std::to_chars is missing (the page's library), files written there read alike.
TEST(NumberText, TheStandInWritesTextThatReadsBackTheSameValueAsToCharsWritesIt) {
    // The fixed seed repeats the same random values on each run, so a failure can be reproduced.
    std::mt19937_64 random(17);
    std::vector<double> values{
        0.0, -0.0,  1.0,  0.1,    1e20,  1e-7, 123456789.0, 2.5e-310, 1.7976931348623157e308,
        160, -12.5, 1e22, 123e-5, 3.4e38};
    std::uniform_real_distribution<double> spread(-1e6, 1e6);
    for (int i = 0; i < 500; ++i) values.push_back(spread(random));
    char buffer[64];
    for (const double value : values) {
        char* end = bk::portable::writeNumber(buffer, buffer + sizeof buffer, value);
        ASSERT_NE(end, nullptr);
        double back = 0;
        ASSERT_EQ(std::from_chars(buffer, end, back).ec, std::errc()) << std::string(buffer, end);
        EXPECT_EQ(back, value) << std::string(buffer, end);
        char theirs[64];
        // The equality above treats 0.0 and -0.0 as the same; comparing the text tells 0 from -0.
        EXPECT_EQ(std::string(buffer, end),
                  std::string(theirs, std::to_chars(theirs, theirs + sizeof theirs, value).ptr));

        // A float is written by its own precision: 0.1 gives 0.1, while the same float widened to
        // double would need more digits.
        const float f = static_cast<float>(value);
        end = bk::portable::writeNumber(buffer, buffer + sizeof buffer, f);
        ASSERT_NE(end, nullptr);
        float backF = 0;
        ASSERT_EQ(std::from_chars(buffer, end, backF).ec, std::errc()) << std::string(buffer, end);
        EXPECT_EQ(backF, f) << std::string(buffer, end);
        EXPECT_EQ(std::string(buffer, end),
                  std::string(theirs, std::to_chars(theirs, theirs + sizeof theirs, f).ptr));
    }
    char small[3];
    // 0.125 needs five characters and only three fit, so the result is null.
    EXPECT_EQ(bk::portable::writeNumber(small, small + sizeof small, 0.125), nullptr);
    EXPECT_STREQ(
        std::string(buffer, bk::portable::writeNumber(buffer, buffer + 64, -INFINITY)).c_str(),
        "-inf");
}

}  // namespace
