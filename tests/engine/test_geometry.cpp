/*
 * Checks that pointFromString() turns one braced pair of numbers into a Vec2, tolerating blanks
 * around the parts, and gives nullopt for malformed text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bk/Geometry.h"

using bk::pointFromString;
using bk::Vec2;

TEST(PointFromString, ReadsBracedPairsWithAnySpacing) {
    const struct {
        const char* text;
        Vec2 want;
    } good[] = {
        {"{0,0}", {0, 0}},
        {"{12.5, -3}", {12.5f, -3}},
        {"{ 12.5 , -3 }", {12.5f, -3}},
        {"  {\t160,\n240}  ", {160, 240}},
        {"{-0.25,1e2}", {-0.25f, 100}},
        {"{.5, 7.}", {0.5f, 7}},
    };
    for (const auto& c : good) {
        const std::optional<Vec2> p = pointFromString(c.text);
        ASSERT_TRUE(p.has_value()) << c.text;
        EXPECT_EQ(*p, c.want) << c.text;
    }
}

TEST(PointFromString, MalformedTextIsNothing) {
    // Among the near misses, 1e999 is written correctly but overflows a float, and nan and inf do
    // not count as numbers.
    for (const char* text : {
             "",         "{}",         "{1}",       "{1,}",     "{,2}",    "1, 2",
             "{1, 2",    "1, 2}",      "{1 2}",     "{1;2}",    "{1,2,3}", "{1,2} x",
             "x{1,2}",   "{a, 2}",     "{1, 2b}",   "{+1, 2}",  "{1,, 2}", "{nan, 1}",
             "{1, inf}", "{1e999, 0}", "{ - 1, 2}", "{{1, 2}}", "(1, 2)",
         }) {
        EXPECT_EQ(pointFromString(text), std::nullopt) << '"' << text << '"';
    }
    // The length 6 keeps the zero byte after the five visible characters, so a trailing byte that
    // C strings would hide is rejected too.
    EXPECT_EQ(pointFromString(std::string("{1,2}\0", 6)), std::nullopt);
}
