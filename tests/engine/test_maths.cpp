#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "bk/Maths.h"

namespace {

uint32_t bits(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
float fromBits(uint32_t b) {
    float x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

constexpr uint32_t kOurNaN = 0x7fc00000u;
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kOtherNaN = fromBits(0xffc01234u);  // negative, with a payload

// The C library's double function on the same arguments, rounded to float: its special values
// are those of C99 Annex F, and away from them it is far more precise than a float. A NaN from
// it stands for our one NaN.
uint32_t reference(double value) {
    return std::isnan(value) ? kOurNaN : bits(static_cast<float>(value));
}

// Widening to double quiets a signalling NaN, so the reference cannot tell pow(it, 0) from 1.
bool signalling(float x) {
    return std::isnan(x) && (bits(x) & 0x00400000u) == 0;
}

// Distance in ulps between two finite floats, or between equal infinities.
int64_t ulps(float a, float b) {
    auto ordered = [](float x) {
        const int64_t i = static_cast<int32_t>(bits(x));
        return i < 0 ? static_cast<int64_t>(INT32_MIN) - i : i;
    };
    return std::llabs(ordered(a) - ordered(b));
}

TEST(Maths, SpecialValuesAsTheCLibrary) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    for (float x : {0.0f, -0.0f, kInf, -kInf, kNaN, kOtherNaN, tiny, -tiny, FLT_MIN, FLT_MAX,
                    -FLT_MAX, 0x1p25f, 0x1.fffffep24f, 1e-30f}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(bits(bk::maths::sin(x)), reference(std::sin(static_cast<double>(x))));
        EXPECT_EQ(bits(bk::maths::cos(x)), reference(std::cos(static_cast<double>(x))));
    }
    const float values[] = {
        0.0f,    -0.0f, 1.0f,  -1.0f, 0.5f,    -0.5f,    2.0f,           -2.0f,
        3.0f,    -3.0f, 2.5f,  -2.5f, 0x1p24f, -0x1p24f, 0x1.fffffep23f, -0x1.fffffep23f,
        FLT_MAX, tiny,  -tiny, kInf,  -kInf,   kNaN,     kOtherNaN};
    for (float y : values) {
        for (float x : values) {
            SCOPED_TRACE(testing::Message() << "y " << y << ", x " << x);
            const double dy = y, dx = x;
            EXPECT_EQ(bits(bk::maths::atan2(y, x)), reference(std::atan2(dy, dx)));
            // pow as y^x here: these are the bases and exponents C99 singles out.
            EXPECT_EQ(bits(bk::maths::pow(y, x)), reference(std::pow(dy, dx)));
        }
    }
}

TEST(Maths, ExactCasesAndTheRoundingOfOverflow) {
    EXPECT_EQ(bk::maths::pow(2.0f, 10.0f), 1024.0f);
    EXPECT_EQ(bk::maths::pow(9.0f, 0.5f), 3.0f);
    EXPECT_EQ(bk::maths::pow(-2.0f, 3.0f), -8.0f);
    EXPECT_EQ(bk::maths::pow(0.5f, 149.0f), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(bk::maths::pow(0.5f, 150.0f), 0.0f);  // half the smallest rounds to even: zero
    EXPECT_EQ(bk::maths::pow(2.0f, 127.0f), 0x1p127f);
    EXPECT_EQ(bk::maths::pow(2.0f, 128.0f), kInf);
    EXPECT_EQ(bk::maths::pow(-2.0f, 129.0f), -kInf);
    // A signalling NaN is not let through as the quiet one is.
    const float signalling = fromBits(0x7f800001u);
    EXPECT_EQ(bits(bk::maths::pow(signalling, 0.0f)), kOurNaN);
    EXPECT_EQ(bits(bk::maths::pow(1.0f, signalling)), kOurNaN);
    EXPECT_EQ(bk::maths::pow(kNaN, -0.0f), 1.0f);
    EXPECT_EQ(bk::maths::atan2(1.0f, 1.0f), static_cast<float>(M_PI / 4));
    EXPECT_EQ(bk::maths::atan2(-0.0f, -1.0f), -static_cast<float>(M_PI));
}

// A stride through every float's bits reaches every exponent, subnormals, huge arguments for
// the range reduction, infinities and NaNs. Within 1 ulp of the reference everywhere, and equal to
// it bar a rare rounding-boundary case (a function a bit off everywhere would miss far more).
TEST(Maths, SweepAgainstTheDoubleFunctionsRoundedToFloat) {
    constexpr uint64_t kStride = 4099;  // about a million inputs
    const char* names[] = {"sin", "cos", "atan2", "pow"};
    int64_t count = 0, differ[4] = {};
    for (uint64_t u = 0; u < (1ull << 32); u += kStride) {
        const float x = fromBits(static_cast<uint32_t>(u));
        const float y = fromBits(static_cast<uint32_t>(u * 2654435761u));
        // pow: every positive base, an exponent in (-64, 64) of which every eighth an integer
        // and then a negative base too.
        const uint32_t k = static_cast<uint32_t>(u * 40503u);
        float e = static_cast<float>(static_cast<int32_t>(k % 8192u) - 4096) / 64;
        float base = std::fabs(x);
        if (k % 8 == 0) {
            e = std::trunc(e);
            if (k % 16 == 0) base = -base;
        }
        const float ours[4] = {bk::maths::sin(x), bk::maths::cos(x), bk::maths::atan2(y, x),
                               bk::maths::pow(base, e)};
        const double dx = x;
        const uint32_t want[4] = {
            reference(std::sin(dx)), reference(std::cos(dx)),
            reference(std::atan2(static_cast<double>(y), dx)),
            signalling(base) ? kOurNaN : reference(std::pow(static_cast<double>(base), e))};
        ++count;
        for (int f = 0; f < 4; ++f) {
            if (bits(ours[f]) == want[f]) continue;
            ++differ[f];
            const bool nan = std::isnan(ours[f]) || want[f] == kOurNaN;
            ASSERT_FALSE(nan || ulps(ours[f], fromBits(want[f])) > 1)
                << names[f] << " of " << std::hexfloat << x << " (y " << y << ", base " << base
                << ", exponent " << e << "): " << ours[f] << ", want " << fromBits(want[f]);
        }
    }
    for (int f = 0; f < 4; ++f) EXPECT_LE(differ[f] * 100000, count) << names[f];
}

}  // namespace
