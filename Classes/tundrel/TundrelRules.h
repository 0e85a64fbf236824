#pragma once
// The line-following scene's plain rules: the path's pieces, the two probes beside the dot and
// what counts as off the path, the score clock, and how far the test button may grow: never
// past the screen's edge, nor over the dot's band or the pad, which the game reads.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

#include "bk/Geometry.h"

namespace tundrel {

constexpr float kScrollSpeed = 300;  // points per second, once the pad is touched
constexpr const char* kFirstPiece = "other/path0.png";
constexpr int kRandomPieces = 23;  // other/path1.png ... other/path23.png
constexpr std::size_t kMaxPieces = 5;
// Consecutive frames with a blank probe that end the run.
constexpr int kOffPathFrames = 6;
constexpr float kScoreInterval = 0.1f;  // the score counts tenths of a second

constexpr float kPadLift = 100;  // the pad's bottom edge above the window's bottom
constexpr float kDotAbovePad = 200;
constexpr float kBarHeight = 100;
constexpr float kBandHeight = 280;  // the black band that hides the path behind the pad

constexpr float kGrowFactor = 1.4f;
constexpr float kGrowSeconds = 0.4f;

// "other/path7.png" for 7.
inline std::string pieceName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "other/path%d.png", n);
    return name;
}

// The white background shows there: red, green and blue all above 200.
inline bool isBlank(bk::Color4B c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}

// Just outside the dot's left edge at its height, and outside its right edge 5 points higher,
// each cut to whole design points.
struct Probes {
    bk::Vec2 left, right;
};
inline Probes probesBeside(bk::Vec2 dot, float dotWidth) {
    return {{std::trunc(dot.x - dotWidth / 2 - 1), std::trunc(dot.y)},
            {std::trunc(dot.x + dotWidth / 2 + 1), std::trunc(dot.y + 5)}};
}

// The off-path count after one frame's reading.
inline int nextOffPathCount(int count, bool offPath) {
    return offPath ? count + 1 : 0;
}

// The largest scale at which a box of `size` centred on `centre` stays inside `area`; a box of
// no size never needs to grow.
inline float largestScaleInside(bk::Vec2 centre, bk::Size size, const bk::Rect& area) {
    if (size.width <= 0 || size.height <= 0) return 1;
    const float acrossX = std::min(centre.x - area.minX(), area.maxX() - centre.x) * 2;
    const float acrossY = std::min(centre.y - area.minY(), area.maxY() - centre.y) * 2;
    return std::max(0.0f, std::min(acrossX / size.width, acrossY / size.height));
}

// The largest scale at which a box of `size` centred on `centre` keeps clear of `keepOut`, beside
// it or above or below it; 0 when the centre is inside it, 1 for a box of no size.
inline float largestScaleClearOf(bk::Vec2 centre, bk::Size size, const bk::Rect& keepOut) {
    if (size.width <= 0 || size.height <= 0) return 1;
    auto gap = [](float c, float lo, float hi) { return c < lo ? lo - c : c > hi ? c - hi : 0; };
    const float besideX = gap(centre.x, keepOut.minX(), keepOut.maxX()) * 2 / size.width;
    const float besideY = gap(centre.y, keepOut.minY(), keepOut.maxY()) * 2 / size.height;
    return std::max(besideX, besideY);
}

// The band the dot and its two probes sweep as the dot slides across `screen`: every height they
// reach, with a point to spare, the whole width over.
inline bk::Rect dotBand(bk::Vec2 dot, const bk::Rect& dotBox, const bk::Rect& screen) {
    const Probes probes = probesBeside(dot, dotBox.size.width);
    const float low = std::min(dotBox.minY(), probes.left.y) - 1;
    const float high = std::max(dotBox.maxY(), probes.right.y + 1) + 1;
    return {{screen.minX(), low}, {screen.size.width, high - low}};
}

// One callback's growth: 1.4 times the scale it has now, but never past `cap` (and never a
// shrink when it already is there).
inline float grownScale(float current, float cap) {
    return std::max(current, std::min(current * kGrowFactor, cap));
}

}  // namespace tundrel
