#pragma once
// The circle-avoiding scene's fixed rules and numbers, as plain data and pure functions: nothing
// here needs a scene, so each rule is tested on its own.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bk/Geometry.h"

namespace drimble {

inline const char* const kFont = "robotaurci.ttf";
inline const char* const kLayoutsFile = "bk.plist";
inline const char* const kRunningSound = "running.mp3";
inline const char* const kBoomSound = "boom.mp3";

constexpr float kScrollSpeed = -400.0f;  // points a second; negative is downward
constexpr float kPointDrop = 100.0f;     // the point sits this far below the centre
constexpr float kRunningGravity = -2000.0f;
constexpr float kMusicVolume = 1.0f;

// The world keeps this many of each at most: a new one is made while there are fewer.
constexpr std::size_t kMaxTiles = 6;
constexpr std::size_t kMaxTrackLines = 3;
constexpr std::size_t kMaxGroups = 7;
// Stacked pictures overlap by this much so no seam shows between them.
constexpr float kStackOverlap = 2.0f;

// A ring group: a 640 x 640 node shown at 1.6, its rings at 0.4 inside it.
constexpr float kGroupSide = 640.0f;
constexpr float kGroupScale = 1.6f;
constexpr float kGroupGap = 150.0f;  // the next group sits side / 2 + gap above the last one
constexpr float kFirstGroupLift = 100.0f;
constexpr float kRingScale = 0.4f;
// A turn step of every group lasts this long; its size is drawn once per group.
constexpr float kTurnStepSeconds = 0.3f;
// The point touches a ring whose centre is closer than this, in window points.
constexpr float kHitDistance = 60.0f;

// One point of score for every 100 points run (more than 99 gathered).
constexpr int kDistancePerPoint = 99;

constexpr float kEndScreenDelay = 1.0f;

// Drawing order and the tag of what fades out when the end screen opens.
constexpr int kFadeOutTag = 99;
constexpr int kTileZ = 0, kTrackZ = 1, kGroupZ = 3, kExplosionZ = 13, kEndNodeZ = 13;
constexpr int kPauseBackgroundZ = 15, kPauseMenuZ = 30;

// The end screen's tagged children (endNode.ccbi).
constexpr int kEndDecorationTag = 11, kEndScoreTag = 14, kEndBestTag = 15, kEndMenuTag = 50;
constexpr int kReplayItemTag = 3, kShareItemTag = 4, kRankItemTag = 5, kRateItemTag = 6;

// The pause layer's four buttons from the window's centre: music, sound, replay, continue. A row
// of four 72 points apart, centred, so the last one stays inside a 320-point-wide window.
inline const bk::Vec2 kPauseItemOffsets[4] = {{-108, 0}, {-36, 0}, {36, 0}, {108, 0}};

// Background tiles alternate by how many were made before, not by where they are.
inline const char* tileImageFor(int tilesMadeBefore) {
    return tilesMadeBefore % 2 == 0 ? "dm_bg_01_1.png" : "dm_bg_01_2.png";
}

// The distance run and the score after one frame: the distance is truncated to whole points
// every frame (6 a frame at 60 frames a second, not 6.67), and one point is scored once more
// than 99 have gathered, dropping the excess.
struct Distance {
    int32_t distance = 0;
    int32_t score = 0;
};
inline Distance runDistance(Distance now, float scrollSpeed, float dt) {
    const double moved = std::fabs(static_cast<double>(scrollSpeed) * static_cast<double>(dt));
    Distance next = now;
    next.distance = static_cast<int32_t>(std::trunc(static_cast<double>(now.distance) + moved));
    if (next.distance > kDistancePerPoint) {
        next.score = now.score + 1;
        next.distance = 0;
    }
    return next;
}

// A layout point (320 x 320 square, origin top-left, y down) in its group's space.
constexpr bk::Vec2 layoutToGroup(bk::Vec2 p) {
    return {2 * p.x, kGroupSide - 2 * p.y};
}

// Degrees a group turns every step, for a draw u in [0, 1).
constexpr float turnStepDegrees(double u) {
    return static_cast<float>(10 * u + 15);
}

// A ring colour channel: 150 plus a whole number below 105.
constexpr uint8_t ringChannel(std::size_t below105) {
    return static_cast<uint8_t>(150 + (below105 < 105 ? below105 : 104));
}

constexpr bool isHit(float distance) {
    return distance < kHitDistance;
}

// The 51 circle picture names: tier 1 numbers 1 to 29, tier 2 numbers 1 to 12, tier 2 number 13
// (without "LR"), tier 3 numbers 1 to 9.
inline std::vector<std::string> circleImageNames() {
    struct Run {
        int tier, first, last;
        const char* suffix;
    };
    static const Run kRuns[] = {
        {1, 1, 29, "LR"}, {2, 1, 12, "LR"}, {2, 13, 13, ""}, {3, 1, 9, "LR"}};
    std::vector<std::string> names;
    for (const Run& run : kRuns) {
        for (int n = run.first; n <= run.last; ++n) {
            char name[40];
            std::snprintf(name, sizeof name, "Tier%dcircle%d%s.png", run.tier, n, run.suffix);
            names.push_back(name);
        }
    }
    return names;
}

// --- ring layout texts -------------------------------------------------------------------------
// A layout is one text of point texts separated by ';' (docs/drimble-rings.md), as in
// "{80,160};{100,200}". A point text is "{x, y}": two numbers, a comma, braces; spaces allowed.

constexpr char kPointSeparator = ';';

// The point of a point text "{x, y}", or nothing when it is not one.
inline std::optional<bk::Vec2> parsePointText(const std::string& text) {
    return bk::pointFromString(text);
}

// The point texts of a layout, in order; empty pieces (a trailing separator) are dropped.
inline std::vector<std::string> splitLayout(const std::string& layout) {
    std::vector<std::string> pieces;
    std::string piece;
    auto flush = [&] {
        if (piece.find_first_not_of(" \t\r\n") != std::string::npos) pieces.push_back(piece);
        piece.clear();
    };
    for (char c : layout) {
        if (c == kPointSeparator)
            flush();
        else
            piece += c;
    }
    flush();
    return pieces;
}

}  // namespace drimble
