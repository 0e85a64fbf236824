// The ring layouts the circle-avoiding scene ships ("bk.plist"): every one reads, and every one
// can be crossed by a careful player who waits for an opening and then holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "bk/FileUtils.h"
#include "bk/Plist.h"
#include "drimble/DrimbleRules.h"
#include "support/Stage.h"

using namespace drimble;

namespace {

// The group's rings as offsets from its centre, in window points, before it turns.
std::vector<bk::Vec2> ringOffsets(const std::vector<bk::Vec2>& layout) {
    std::vector<bk::Vec2> out;
    for (bk::Vec2 p : layout) {
        const bk::Vec2 inGroup = layoutToGroup(p);
        out.push_back((inGroup - bk::Vec2(kGroupSide / 2, kGroupSide / 2)) * kGroupScale);
    }
    return out;
}

// Groups follow one another this far apart (their centres), in window points.
constexpr float kGroupSpacing = kGroupSide / 2 + kGroupGap;
// A careful player keeps a little more room than the hit distance and wants a stopping place
// at least this wide, and an opening that stays open this long.
constexpr float kCare = 4.0f;
constexpr float kRestHalfWidth = 20.0f;
constexpr double kOpening = 0.25;

// Rings never come closer than | |s| - r | to a point s above the centre, however they turn.
bool restsSafely(const std::vector<float>& radii, float s) {
    for (float r : radii)
        if (std::fabs(std::fabs(s) - r) < kHitDistance + kCare) return false;
    return true;
}

// The places along the track (offsets from the group's centre, upwards) where the point can
// wait as long as it likes: the middle of each clear stretch, and the gaps between groups.
std::vector<float> restingPlaces(const std::vector<float>& radii) {
    const float edge = kGroupSpacing / 2;
    std::vector<float> places = {-edge};
    float runStart = NAN;
    for (float s = -edge + kRestHalfWidth; s <= edge - kRestHalfWidth; s += 0.5f) {
        const bool ok = restsSafely(radii, s - kRestHalfWidth) && restsSafely(radii, s) &&
                        restsSafely(radii, s + kRestHalfWidth);
        if (ok && std::isnan(runStart)) runStart = s;
        if (!ok && !std::isnan(runStart)) {
            places.push_back((runStart + s - 0.5f) / 2);
            runStart = NAN;
        }
    }
    if (!std::isnan(runStart)) places.push_back((runStart + edge - kRestHalfWidth) / 2);
    places.push_back(edge);
    return places;
}

// Holding from `from` to `to` (the group coming down past the point) while the group turns at
// `degreesPerSecond` from `startDegrees`: does any ring come within reach on the way?
bool dashSucceeds(const std::vector<bk::Vec2>& rings, float from, float to, double startDegrees,
                  double degreesPerSecond) {
    const double speed = std::fabs(kScrollSpeed);
    const double duration = (to - from) / speed;
    const int samples = std::max(2, static_cast<int>(duration * 120));
    for (int i = 0; i <= samples; ++i) {
        const double t = duration * i / samples;
        const double s = from + speed * t;
        const double a = (startDegrees + degreesPerSecond * t) * M_PI / 180;
        for (bk::Vec2 v : rings) {
            // Turned clockwise, as node rotation is.
            const double x = v.x * std::cos(a) + v.y * std::sin(a);
            const double y = -v.x * std::sin(a) + v.y * std::cos(a);
            if (std::hypot(x, y - s) < kHitDistance + kCare) return false;
        }
    }
    return true;
}

// The longest stretch of start angles (in seconds of waiting) from which the dash succeeds.
double longestOpening(const std::vector<bk::Vec2>& rings, float from, float to,
                      double degreesPerSecond) {
    constexpr int kSteps = 180;
    std::vector<bool> ok;
    for (int k = 0; k < kSteps; ++k)
        ok.push_back(dashSucceeds(rings, from, to, k * 360.0 / kSteps, degreesPerSecond));
    if (std::all_of(ok.begin(), ok.end(), [](bool b) { return b; })) return 1e9;
    int best = 0, run = 0;
    for (int k = 0; k < 2 * kSteps; ++k) {
        run = ok[static_cast<std::size_t>(k % kSteps)] ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best * (360.0 / kSteps) / degreesPerSecond;
}

std::vector<std::vector<bk::Vec2>> shippedLayouts(bk::test::Stage& stage) {
    bk::FileUtils& files = stage.director().files();
    files.setDefaultRoot(BK_CONTENT_DIR);
    files.setSearchPaths({"drimble"});
    const bk::Value plist = bk::readPlistFile(files, kLayoutsFile);
    std::vector<std::vector<bk::Vec2>> layouts;
    for (const bk::Value& entry : plist.asArray()) {
        std::vector<bk::Vec2> points;
        for (const std::string& text : splitLayout(entry.asString())) {
            const auto p = parsePointText(text);
            EXPECT_TRUE(p.has_value()) << "'" << text << "' in '" << entry.asString() << "'";
            if (p) points.push_back(*p);
        }
        layouts.push_back(points);
    }
    return layouts;
}

TEST(DrimbleRings, TheShippedLayoutsAreManyAndDistinctAndInsideTheSquare) {
    bk::test::Stage stage;
    const auto layouts = shippedLayouts(stage);
    EXPECT_GE(layouts.size(), 20u);
    std::set<std::vector<std::pair<float, float>>> distinct;
    for (const auto& layout : layouts) {
        EXPECT_GE(layout.size(), 2u);
        std::vector<std::pair<float, float>> key;
        for (bk::Vec2 p : layout) {
            EXPECT_TRUE(p.x >= 0 && p.x <= 320 && p.y >= 0 && p.y <= 320) << p.x << "," << p.y;
            key.push_back({p.x, p.y});
        }
        distinct.insert(key);
    }
    EXPECT_EQ(distinct.size(), layouts.size());
}

// Rings stay clear of the group's middle and of the gaps between groups, so the player always
// has somewhere to wait, and one group's rings never reach into the next one's stretch.
TEST(DrimbleRings, EveryRingKeepsClearOfTheMiddleAndOfTheNeighbours) {
    bk::test::Stage stage;
    for (const auto& layout : shippedLayouts(stage)) {
        for (bk::Vec2 v : ringOffsets(layout)) {
            EXPECT_GE(v.length(), kHitDistance + kRestHalfWidth);
            EXPECT_LE(v.length(), kGroupSpacing / 2 - kHitDistance - kRestHalfWidth);
        }
    }
}

TEST(DrimbleRings, EveryLayoutCanBeCrossedByWaitingForAnOpening) {
    bk::test::Stage stage;
    const auto layouts = shippedLayouts(stage);
    // The slowest and the fastest turn a group can get, and some in between.
    const double slowest = turnStepDegrees(0) / kTurnStepSeconds;
    const double fastest = turnStepDegrees(1) / kTurnStepSeconds;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const std::vector<bk::Vec2> rings = ringOffsets(layouts[i]);
        std::vector<float> radii;
        for (bk::Vec2 v : rings) radii.push_back(v.length());
        const std::vector<float> places = restingPlaces(radii);
        for (int k = 0; k <= 4; ++k) {
            const double speed = slowest + (fastest - slowest) * k / 4;
            for (std::size_t p = 0; p + 1 < places.size(); ++p) {
                EXPECT_GE(longestOpening(rings, places[p], places[p + 1], speed), kOpening)
                    << "layout " << i << ", from " << places[p] << " to " << places[p + 1]
                    << " turning " << speed << " degrees a second";
            }
        }
    }
}

// The check itself: a full circle of rings round the middle leaves no opening.
TEST(DrimbleRings, TheCrossingCheckRefusesAClosedCircle) {
    std::vector<bk::Vec2> circle;
    for (int k = 0; k < 8; ++k) {
        const double a = k * M_PI / 4;
        circle.push_back({static_cast<float>(160 + 30 * std::cos(a)),
                          static_cast<float>(160 + 30 * std::sin(a))});
    }
    const std::vector<bk::Vec2> rings = ringOffsets(circle);
    EXPECT_LT(longestOpening(rings, -kGroupSpacing / 2, 0, 60), kOpening);
    const std::vector<bk::Vec2> lone = ringOffsets({{160, 120}});
    EXPECT_GE(longestOpening(lone, -kGroupSpacing / 2, 0, 60), kOpening);
}

}  // namespace
