// Float sin, cos, atan2 and pow worked out in double with IEEE basic operations alone (see
// Maths.h). This file is compiled with -ffp-contract=off: a fused multiply-add rounds once where
// a build without one rounds twice, and the bits would part.
#include "bk/Maths.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace bk::maths {

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

u32 bitsOf(float x) {
    u32 b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
float floatOf(u32 b) {
    float x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}
u64 bitsOf(double x) {
    u64 b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
double doubleOf(u64 b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

constexpr u32 kSignBit = 0x80000000u;
constexpr u32 kInfinityBits = 0x7f800000u;
// A NaN made by arithmetic has a sign and payload that differ between platforms; ours is fixed.
constexpr u32 kQuietNaNBits = 0x7fc00000u;

bool isNaN(float x) {
    return (bitsOf(x) & ~kSignBit) > kInfinityBits;
}
bool isSignallingNaN(float x) {
    return isNaN(x) && (bitsOf(x) & 0x00400000u) == 0;
}
bool isInf(float x) {
    return (bitsOf(x) & ~kSignBit) == kInfinityBits;
}
bool signBit(float x) {
    return (bitsOf(x) & kSignBit) != 0;
}
float quietNaN() {
    return floatOf(kQuietNaNBits);
}
float infinity() {
    return floatOf(kInfinityBits);
}
float negated(float x) {
    return floatOf(bitsOf(x) ^ kSignBit);
}
// 2^n for a normal double's exponent.
double twoTo(int n) {
    return doubleOf(static_cast<u64>(1023 + n) << 52);
}

constexpr double kPi = 0x1.921fb54442d18p+1, kPiTail = 0x1.1a62633145c07p-53;
constexpr double kHalfPi = 0x1.921fb54442d18p+0, kHalfPiTail = 0x1.1a62633145c07p-54;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in three parts; the first two have so few bits that n times them is exact for n < 2^25.
constexpr double kHalfPi1 = 0x1.921fb54p+0, kHalfPi2 = 0x1.10b461p-30,
                 kHalfPi3 = 0x1.a62633145c06ep-58;
constexpr double kLn2 = 0x1.62e42fefa39efp-1, kLog2e = 0x1.71547652b82fep+0;
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;

// --- sin and cos --------------------------------------------------------------------------------

// The bits of 2/pi after the binary point, 32 at a time: enough for the largest float's
// reduction (its exponent needs bits up to about 2^-232).
constexpr u32 kTwoOverPiBits[] = {0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599,
                                  0x3c439041, 0xfe5163ab, 0xdebbc561, 0xb7246e3a, 0x424dd2e0};

// 64 bits of 2/pi from bit `first` after the point on (bit 1 weighs 2^-1).
u64 twoOverPiBits(int first) {
    const int word = (first - 1) / 32, shift = (first - 1) % 32;
    const u64 top = (static_cast<u64>(kTwoOverPiBits[word]) << 32) | kTwoOverPiBits[word + 1];
    if (shift == 0) return top;
    return (top << shift) | (kTwoOverPiBits[word + 2] >> (32 - shift));
}

// x = quadrant * pi/2 + r (mod 2 pi), |r| <= pi/4 give or take a rounding.
struct Reduced {
    double r;
    unsigned quadrant;
};

constexpr u32 kTwoTo25Bits = 0x4c000000u;

// |x| >= 2^25, so x = m 2^e with m a 24-bit integer and e >= 2. Of x * 2/pi only the part
// modulo 4 matters, and 2/pi's bits down to 2^-(e-2) only make multiples of 4: the product of m
// with the next 128 bits holds the quadrant in its top two bits and the fraction below.
Reduced reduceLarge(u32 bits) {
    const u64 m = (bits & 0x7fffffu) | 0x800000u;
    const int e = static_cast<int>((bits >> 23) & 0xffu) - 150;
    const u64 hi = twoOverPiBits(e - 1), lo = twoOverPiBits(e + 63);
    const u64 f[4] = {lo & 0xffffffffu, lo >> 32, hi & 0xffffffffu, hi >> 32};
    u32 p[4];
    u64 carry = 0;
    for (int i = 0; i < 4; ++i) {  // p = m * f mod 2^128
        const u64 t = m * f[i] + carry;
        p[i] = static_cast<u32>(t);
        carry = t >> 32;
    }
    unsigned quadrant = p[3] >> 30;
    // The fraction in [0, 1) of a quarter turn, as a 128-bit number over 2^128.
    u64 fracHi = (static_cast<u64>(p[3]) << 34) | (static_cast<u64>(p[2]) << 2) | (p[1] >> 30);
    u64 fracLo = (static_cast<u64>(p[1]) << 34) | (static_cast<u64>(p[0]) << 2);
    bool negative = false;
    if (fracHi >> 63) {  // half a quarter or more: measure back from the next quadrant
        quadrant = (quadrant + 1) & 3;
        negative = true;
        fracLo = ~fracLo + 1;
        fracHi = ~fracHi + (fracLo == 0 ? 1 : 0);
    }
    if (fracHi == 0 && fracLo == 0) return {0.0, quadrant};
    int shift = 0;
    while (!(fracHi >> 63)) {
        fracHi = (fracHi << 1) | (fracLo >> 63);
        fracLo <<= 1;
        ++shift;
    }
    // The top 64 bits, rounded once to double.
    const double top = static_cast<double>(static_cast<u32>(fracHi >> 32)) * 0x1p32 +
                       static_cast<double>(static_cast<u32>(fracHi));
    const double turns = top * twoTo(-64 - shift);
    const double r = turns * kHalfPi + turns * kHalfPiTail;
    return {negative ? -r : r, quadrant};
}

// ax = |x|, finite.
Reduced reduce(float ax) {
    const u32 bits = bitsOf(ax);
    if (bits >= kTwoTo25Bits) return reduceLarge(bits);
    const double x = ax;
    const double n = std::floor(x * kTwoOverPi + 0.5);
    // x - n * kHalfPi1 is exact (the two are within a factor of two); the rest rounds.
    const double r = ((x - n * kHalfPi1) - n * kHalfPi2) - n * kHalfPi3;
    return {r, static_cast<unsigned>(static_cast<u64>(n) & 3u)};
}

// Taylor series to the terms that still count at |r| = pi/4 (the next is below 2^-62).
double sinNear(double r) {
    constexpr double c3 = -1.0 / 6, c5 = 1.0 / 120, c7 = -1.0 / 5040, c9 = 1.0 / 362880,
                     c11 = -1.0 / 39916800, c13 = 1.0 / 6227020800.0, c15 = -1.0 / 1307674368000.0,
                     c17 = 1.0 / 355687428096000.0;
    const double z = r * r;
    return r +
           r * z *
               (c3 + z * (c5 + z * (c7 + z * (c9 + z * (c11 + z * (c13 + z * (c15 + z * c17)))))));
}
double cosNear(double r) {
    constexpr double c4 = 1.0 / 24, c6 = -1.0 / 720, c8 = 1.0 / 40320, c10 = -1.0 / 3628800,
                     c12 = 1.0 / 479001600, c14 = -1.0 / 87178291200.0,
                     c16 = 1.0 / 20922789888000.0, c18 = -1.0 / 6402373705728000.0;
    const double z = r * r;
    return (1.0 - 0.5 * z) +
           z * z *
               (c4 + z * (c6 + z * (c8 + z * (c10 + z * (c12 + z * (c14 + z * (c16 + z * c18)))))));
}

// --- atan2 ---------------------------------------------------------------------------------------

// atan(k/8) for k = 0..8.
constexpr double kAtanEighths[9] = {
    0.0,
    0x1.fd5ba9aac2f6ep-4,
    0x1.f5b75f92c80ddp-3,
    0x1.6f61941e4def1p-2,
    0x1.dac670561bb4fp-2,
    0x1.1e00babdefeb4p-1,
    0x1.4978fa3269ee1p-1,
    0x1.700a7c5784634p-1,
    0x1.921fb54442d18p-1,
};

// atan(t) for t in [0, 1]: atan(c) for the nearest eighth c, and the series of
// atan((t - c) / (1 + t c)), whose argument is at most 1/16.
double atanUnit(double t) {
    const int k = static_cast<int>(std::floor(t * 8 + 0.5));
    const double c = k * 0.125;
    const double u = (t - c) / (1 + t * c);  // t - c is exact
    const double z = u * u;
    const double series =
        u + u * z *
                (-1.0 / 3 +
                 z * (1.0 / 5 +
                      z * (-1.0 / 7 +
                           z * (1.0 / 9 + z * (-1.0 / 11 + z * (1.0 / 13 + z * (-1.0 / 15)))))));
    return kAtanEighths[k] + series;
}

// --- pow -----------------------------------------------------------------------------------------

// log2(x) for a finite x > 0 as whole + tail: whole an integer, |tail| <= 1/2.
void log2Parts(float x, double& whole, double& tail) {
    const u64 bits = bitsOf(static_cast<double>(x));  // a float is a normal double
    int e = static_cast<int>(bits >> 52) - 1023;
    double m = doubleOf((bits & 0xfffffffffffffu) | (static_cast<u64>(1023) << 52));
    if (m > kSqrt2) {
        m *= 0.5;
        ++e;
    }
    // ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| <= 0.172; m - 1 is exact.
    const double s = (m - 1) / (m + 1);
    const double z = s * s;
    const double s2 = 2 * s;
    const double ln =
        s2 +
        s2 * z *
            (1.0 / 3 +
             z * (1.0 / 5 +
                  z * (1.0 / 7 +
                       z * (1.0 / 9 +
                            z * (1.0 / 11 +
                                 z * (1.0 / 13 +
                                      z * (1.0 / 15 +
                                           z * (1.0 / 17 + z * (1.0 / 19 + z * (1.0 / 21))))))))));
    whole = e;
    tail = ln * kLog2e;
}

// x^y for finite x > 0 and finite y != 0.
float powPositive(float x, float y) {
    double whole, tail;
    log2Parts(x, whole, tail);
    const double hi = static_cast<double>(y) * whole;  // exact: 24 bits times 8
    const double lo = static_cast<double>(y) * tail;
    const double l = hi + lo;
    if (l > 129) return infinity();
    if (l < -151) return 0.0f;
    const double n = std::floor(l + 0.5);
    const double g = ((hi - n) + lo) * kLn2;  // |g| <= ln2 / 2
    // e^g by its series: the next term is below 2^-62.
    constexpr double c2 = 1.0 / 2, c3 = 1.0 / 6, c4 = 1.0 / 24, c5 = 1.0 / 120, c6 = 1.0 / 720,
                     c7 = 1.0 / 5040, c8 = 1.0 / 40320, c9 = 1.0 / 362880, c10 = 1.0 / 3628800,
                     c11 = 1.0 / 39916800, c12 = 1.0 / 479001600, c13 = 1.0 / 6227020800.0,
                     c14 = 1.0 / 87178291200.0;
    const double p =
        1 +
        g * (1 +
             g * (c2 +
                  g * (c3 +
                       g * (c4 +
                            g * (c5 +
                                 g * (c6 +
                                      g * (c7 +
                                           g * (c8 +
                                                g * (c9 +
                                                     g * (c10 +
                                                          g * (c11 +
                                                               g * (c12 +
                                                                    g * (c13 + g * c14)))))))))))));
    // Exact scaling in double, then one rounding to float (to a subnormal or infinity as due).
    return static_cast<float>(p * twoTo(static_cast<int>(n)));
}

bool isInteger(float y) {
    return std::floor(y) == y;
}
// Floats from 2^24 on are all even.
bool isOddInteger(float y) {
    const float a = std::fabs(y);
    return a < 0x1p24f && isInteger(a) && (static_cast<u32>(a) & 1u) != 0;
}

}  // namespace

float sin(float x) {
    if (isNaN(x) || isInf(x)) return quietNaN();
    const Reduced red = reduce(std::fabs(x));
    double v = 0;
    switch (red.quadrant) {
        case 0:
            v = sinNear(red.r);
            break;
        case 1:
            v = cosNear(red.r);
            break;
        case 2:
            v = -sinNear(red.r);
            break;
        default:
            v = -cosNear(red.r);
            break;
    }
    const float s = static_cast<float>(v);
    return signBit(x) ? negated(s) : s;
}

float cos(float x) {
    if (isNaN(x) || isInf(x)) return quietNaN();
    const Reduced red = reduce(std::fabs(x));
    double v = 0;
    switch (red.quadrant) {
        case 0:
            v = cosNear(red.r);
            break;
        case 1:
            v = -sinNear(red.r);
            break;
        case 2:
            v = -cosNear(red.r);
            break;
        default:
            v = sinNear(red.r);
            break;
    }
    return static_cast<float>(v);
}

float atan2(float y, float x) {
    if (isNaN(x) || isNaN(y)) return quietNaN();
    const bool left = signBit(x);  // -0 counts as left: atan2(+0, -0) is pi
    const double a = std::fabs(static_cast<double>(y)), b = std::fabs(static_cast<double>(x));
    double v;
    if (isInf(y)) {
        v = isInf(x) ? (left ? kPi * 0.75 : kPi * 0.25) : kHalfPi;
    } else if (isInf(x) || a == 0) {
        v = left ? kPi : 0.0;
    } else if (b == 0) {
        v = kHalfPi;
    } else if (a <= b) {
        const double t = atanUnit(a / b);
        v = left ? (kPi - t) + kPiTail : t;
    } else {
        const double t = atanUnit(b / a);
        v = left ? (kHalfPi + t) + kHalfPiTail : (kHalfPi - t) + kHalfPiTail;
    }
    const float angle = static_cast<float>(v);
    return signBit(y) ? negated(angle) : angle;
}

float pow(float x, float y) {
    // 1 even for a quiet NaN on the other side; a signalling one still makes a NaN.
    if ((y == 0 && !isSignallingNaN(x)) || (x == 1 && !isSignallingNaN(y))) return 1.0f;
    if (isNaN(x) || isNaN(y)) return quietNaN();
    const float ax = std::fabs(x);
    if (isInf(y)) {
        if (ax == 1) return 1.0f;  // (-1)^±inf
        return (ax < 1) == (y > 0) ? 0.0f : infinity();
    }
    const bool odd = isOddInteger(y);
    const bool flip = signBit(x) && odd;  // the sign of a negative base to an odd power
    float magnitude;
    if (ax == 0) {
        magnitude = y < 0 ? infinity() : 0.0f;
    } else if (isInf(x)) {
        magnitude = y < 0 ? 0.0f : infinity();
    } else if (signBit(x) && !isInteger(y)) {
        return quietNaN();
    } else {
        magnitude = powPositive(ax, y);
    }
    return flip ? negated(magnitude) : magnitude;
}

}  // namespace bk::maths
