#pragma once
// Float to int for pixel counts and coordinates: NaN and out-of-range values (from degenerate
// transforms or absurd sizes) are clamped before the cast, which would otherwise be undefined.
#include <cmath>

namespace bk {

inline int clampToInt(float v, int lo, int hi) {
    if (!(v >= static_cast<float>(lo))) return lo;  // also NaN
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int>(v);
}

inline int roundToInt(float v, int lo, int hi) {
    return clampToInt(std::round(v), lo, hi);
}
inline int floorToInt(float v, int lo, int hi) {
    return clampToInt(std::floor(v), lo, hi);
}

// The largest picture side the engine makes (textures, targets, text).
constexpr int kMaxPixels = 16384;

}  // namespace bk
