#pragma once
// The engine's own sin, cos, atan2 and pow on floats. The C libraries of our builds (glibc on the
// desktop, the page's own C library) disagree in the last bit for about one input in a hundred,
// which is enough for a replayed run to drift. These are computed in double with nothing but
// IEEE basic operations (+ - * /, conversions, floor), so every IEEE platform gets the same bits.
//
// What is promised:
//  - the same result bits on every build (Maths.cpp is compiled without FMA contraction);
//  - the correctly rounded float of the true value for nearly every input, and always within
//    1 ulp of it: the double working precision misses only values within about 2^-27 of a
//    float ulp from a rounding boundary (pow of large results or exponents: about 2^-21);
//  - special values as the C functions give them (±0, ±inf, the pow cases of C99 Annex F), a full
//    range reduction for sin and cos over every finite float, and every NaN result is the one
//    quiet NaN 0x7fc00000, whatever NaN came in.
// sqrt, floor, ceil, round, fmod and fabs are exact in IEEE arithmetic; use the std ones.

namespace bk::maths {

float sin(float x);
float cos(float x);
float atan2(float y, float x);
float pow(float x, float y);

}  // namespace bk::maths
