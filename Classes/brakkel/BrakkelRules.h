#pragma once
// The main game's fixed rules and numbers, as plain data: nothing here needs a scene, so each
// rule is tested on its own.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bk/Geometry.h"
#include "shared/BestScore.h"
#include "shared/GameFonts.h"
#include "shared/StoreLinks.h"

namespace brakkel {

// The HUD's, banners' and awards' font in every language; the game-over panel's on a device that
// is not Chinese.
inline constexpr const char* kFont = game::kLatinFont;
constexpr float kBaseTurnSpeed = 90.0f;  // degrees per second, times the ship's speed factor
constexpr float kShipLift = 8.0f;        // points between the globe's top and the ship
constexpr float kTitleFade = 0.2f;
constexpr float kHudFade = 0.2f;
constexpr float kMusicVolume = 0.3f;
constexpr float kSceneFade = 0.3f;  // through black, to the shipyard or a new run

// The cut-scene plays on every tenth run, counted by the setting game::kRunsStartedKey before it
// is raised.
constexpr int kCutSceneEvery = 10;
constexpr bool playsCutScene(int runsStarted) {
    return runsStarted % kCutSceneEvery == 0;
}
// The next value of that count: one more, held at the largest integer instead of wrapping round.
constexpr int nextRunCount(int runsStarted) {
    return runsStarted < INT_MAX ? runsStarted + 1 : INT_MAX;
}

// --- rounds --------------------------------------------------------------------------------------

constexpr int kFinishedTag = 982;  // a pattern whose time is up, removed by the next sweep
constexpr int kSpentTag = 110;     // a pattern child that hit something and is ignored from then
constexpr int kPatternsPerRound = 8;
constexpr float kRoundTick = 1.0f;  // seconds between two round ticks
constexpr int kPatternZ = 3;
constexpr int kBannerZ = 10;
constexpr float kBannerFontSize = 40;

using PatternList = std::vector<std::string>;

// Obstacle patterns by round: a row per round (taken by the round number modulo the rows), and
// the gold list that replaces the row for some launches (see launchesGold).
struct RoundTable {
    std::vector<PatternList> rows;
    PatternList gold;
};

inline const RoundTable& defaultRoundTable() {
    static const RoundTable table{
        {
            {"test_m_01.ccbi", "test_m_02.ccbi", "test_m_03.ccbi", "test_m_04.ccbi"},
            {"test_m_03.ccbi", "test_m_04.ccbi", "test_m_05_noA.ccbi", "test_m_06_noA.ccbi"},
            {"test_m_07_noA_hori.ccbi", "test_m_08_noA.ccbi", "test_m_09_noA.ccbi",
             "test_m_01_gold.ccbi"},
            {"test_m_04.ccbi", "test_m_05_noA.ccbi", "test_m_08_noA.ccbi"},
            {"test_m_08_noA.ccbi", "test_m_01.ccbi", "test_m_02.ccbi", "test_m_03.ccbi",
             "test_m_04.ccbi"},
            {"test_m_04.ccbi", "test_m_03_gold.ccbi", "test_m_01_gold.ccbi"},
            {"test_m_03.ccbi", "test_m_013_noA.ccbi"},
            {"test_m_05_noA.ccbi", "test_m_05_noA_gold.ccbi", "test_m_02.ccbi"},
            {"test_m_05_noA.ccbi", "test_m_010_noA.ccbi", "test_m_04_gold.ccbi"},
            {"test_m_03_gold.ccbi", "test_m_010_noA.ccbi", "test_m_012_noA.ccbi"},
            {"test_m_013_noA.ccbi", "test_m_01_gold.ccbi"},
        },
        // The fourth entry is no gold pattern: it is in the list all the same.
        {"test_m_04_gold.ccbi", "test_m_01_gold.ccbi", "test_m_03_gold.ccbi", "test_m_06_noA.ccbi",
         "test_m_05_noA_gold.ccbi"},
    };
    return table;
}

// The first round alternates gold and normal launches, starting with gold; the second has
// none; every later round opens with one.
constexpr bool launchesGold(int roundIndex, int subRoundIndex) {
    return (roundIndex == 0 && subRoundIndex % 2 == 0) || (roundIndex >= 2 && subRoundIndex == 0);
}

// The candidates of one launch; empty only for a table without rows or entries.
inline const PatternList& patternsFor(const RoundTable& table, int roundIndex, int subRoundIndex) {
    static const PatternList none;
    if (launchesGold(roundIndex, subRoundIndex)) return table.gold;
    if (table.rows.empty()) return none;
    const auto rows = static_cast<int>(table.rows.size());
    const int row = ((roundIndex % rows) + rows) % rows;
    return table.rows[static_cast<std::size_t>(row)];
}

// Patterns run faster from the sixth round on, by a tenth a round, up to 1.8 times.
constexpr float kMaxSpeedFactor = 1.8f;
inline float speedFactor(int roundIndex) {
    if (roundIndex <= 4) return 1.0f;
    return std::min(1.0f + static_cast<float>(roundIndex - 4) / 10.0f, kMaxSpeedFactor);
}

// A pattern without animation ("noA" in its name) is flown in by code; any other plays its
// "Default Timeline".
inline bool isAnimatedPattern(const std::string& file) {
    return file.find("noA") == std::string::npos;
}

constexpr float kFlightSpeed = 80.0f;      // points a second, times the speed factor
constexpr float kAnimatedLinger = 1.0f;    // seconds a pattern stays after its timeline
constexpr float kUnanimatedLinger = 1.7f;  // ... after its farthest child arrived
constexpr float kFallbackLifetime = 3.0f;  // for a pattern that would have none
constexpr float kChildScaleLow = 0.8f;     // children of a flown pattern: 0.8 ..
constexpr float kChildScaleSpread = 0.3f;  // .. 1.1 times their size

inline float animatedLifetime(float timelineSeconds, float speed) {
    return timelineSeconds / speed + kAnimatedLinger;
}
inline float flightTime(float distance, float speed) {
    return distance / kFlightSpeed / speed;
}
inline float unanimatedLifetime(float longestFlight) {
    return longestFlight + kUnanimatedLinger;
}
// A lifetime that is not a positive finite number would stall the rounds or end at once.
inline float usableLifetime(float lifetime) {
    return lifetime > 0 && std::isfinite(lifetime) ? lifetime : kFallbackLifetime;
}
// Two patterns overlap: the next comes when half of this one's lifetime has passed.
inline float nextLaunchInterval(float lifetime) {
    return lifetime * 0.5f;
}
// One of the eight directions 0, 45, ... 315 from an index 0..7.
constexpr float patternRotation(int direction) {
    return 45.0f * static_cast<float>(direction);
}

// Treasure boxes: on the globe, 45 points out; collected 50 points further out.
constexpr int kTreasureBoxZ = 2;
constexpr float kTreasureBoxLift = 45.0f;
constexpr float kTreasureBoxReach = 50.0f;

// --- collisions and scoring --------------------------------------------------------------------

// A pattern's child is a coin exactly when it is this size; anything else is an obstacle.
constexpr bk::Size kCoinSize{17.5f, 17.0f};
inline bool isCoinSize(bk::Size size) {
    return size == kCoinSize;
}

constexpr float kShipHitDistance = 20.0f;   // a child this close to the ship touches it
constexpr float kGlobeHitDistance = 70.0f;  // ... this close to the centre reaches the globe
constexpr float kBoxKnockDistance = 30.0f;  // ... this close to a box knocks it away
constexpr float kBoxTakeDistance = 50.0f;   // the ship this close to a box collects it
constexpr int kDropSoundFrames = 3;         // at most one drop sound in this many frames

// The drop-sound cooldown one frame later: it stops at 0 instead of counting down for ever.
constexpr int nextDropCooldown(int cooldown) {
    return cooldown > 0 ? cooldown - 1 : 0;
}

// Points of one coin and of one treasure box, by round (from 0).
constexpr int coinAward(int roundIndex) {
    return std::min(roundIndex, 10) + 1;
}
constexpr int boxAward(int roundIndex) {
    return 10 + 2 * std::min(roundIndex, 5);
}

// The coins that fly for an award of n points and what each adds: n / 2 coins (at least one),
// each n / k, the last with the remainder too, so they add up to exactly n.
inline std::vector<int> coinShares(int points) {
    const int coins = std::max(1, points / 2);
    std::vector<int> shares(static_cast<std::size_t>(coins), points / coins);
    shares.back() += points % coins;
    return shares;
}

constexpr float kCoinFlightSpeed = 500.0f;  // points a second
constexpr float kCoinMinFlight = 0.5f;
constexpr float kCoinJumpHeight = 100.0f;
constexpr int kFlyingCoinZ = 16;
inline float coinFlightTime(float distance) {
    return std::max(kCoinMinFlight, distance / kCoinFlightSpeed);
}

// The run's points, at least four digits: 0000, 0042, 12345.
inline std::string scoreText(int score) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", score);
    return text;
}
inline std::string livesText(int lives) {
    return "x" + std::to_string(lives);
}

// Strikes: the life goes when the flying heart has gone, the ship is safe until its explosion
// ends.
constexpr float kHeartFlight = 0.4f;
constexpr float kHeartDrop = 150.0f;
constexpr int kFlyingHeartZ = 20;
constexpr float kShipBoomSeconds = 1.0f;
constexpr float kBoomSeconds = 0.5f;
constexpr float kBoomLift = 55.0f;      // on the globe's surface
constexpr float kShipBoomLift = 92.0f;  // where the ship sails
constexpr int kBoomZ = 2;
constexpr int kShipBoomZ = 5;

// The "+n" label over the ship.
constexpr float kAwardLabelLift = 40.0f;
constexpr int kAwardLabelZ = 5;
constexpr float kAwardFontSize = 20;

// --- game over -----------------------------------------------------------------------------------

constexpr int kEndShadeZ = 100;
constexpr int kEndPanelZ = 101;
constexpr uint8_t kEndShadeOpacity = 150;
constexpr float kEndShadeFade = 0.4f;
constexpr float kEndPanelSlide = 0.4f;
constexpr float kEndPanelHeight = 480;  // the panel is laid out for 320 x 480 points

// Where the panel comes to rest: its 480 points centred on the visible height.
constexpr float endPanelRestY(float visibleTop) {
    return (visibleTop - kEndPanelHeight) / 2;
}

// The panel's children, by tag.
enum EndPanelTag {
    kScorePlaceTag = 2,  // placeholders of the three labels, removed once read
    kBestPlaceTag = 3,
    kTotalPlaceTag = 4,
    kShipyardButtonTag = 5,
    kReplayButtonTag = 6,
    kShareButtonTag = 7,
    kRankButtonTag = 8,  // hidden on Android
    kRateButtonTag = 9,
    kCoinFromTag = 67,   // where the coin flying into the total starts ...
    kCoinToTag = 68,     // ... and where it ends, beside the total
    kTotalWellTag = 69,  // the well the total shrinks to fit in
};

constexpr float kEndScoreFontSize = 30;
constexpr float kEndBestFontSize = 30;
constexpr float kEndTotalFontSize = 20;
constexpr float kTotalWellMargin = 6;  // between the total and the well's round right end
constexpr bk::Color3B kEndGrey{166, 166, 166};

// The coin that flies from the run's points into the total.
constexpr int kTotalCoinZ = 99;
constexpr float kTotalCoinWait = 1.0f;
constexpr float kTotalCoinGrow = 0.2f;
constexpr float kTotalCoinGrownScale = 1.3f;
constexpr float kTotalCoinFlight = 0.3f;
constexpr float kTotalCoinShrink = 0.2f;
constexpr float kTotalCoinShrinkRate = 0.7f;
constexpr float kTotalPop = 0.2f;  // up to 1.1 and back, each this long
constexpr float kTotalPopScale = 1.1f;

// Only a score above the best is a new best: a tie is not.
using game::isNewBest;
// The coin balance after a run: held at the largest integer instead of wrapping round to a
// negative balance (which the store would keep) when it is near the top.
constexpr int addToBalance(int balance, int score) {
    const long long sum = static_cast<long long>(balance) + score;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

// The share text's template (the whole of it, link included, is the strings file's key): on
// Android the Android store's link right after the colon, elsewhere one space and the other
// store's link.
inline std::string shareTemplate(bool android) {
    const std::string text = "Oh my GOD!I get %d pts in #Brakkel# Download Now:";
    return android ? text + game::store::kAndroidLink : text + " " + game::store::kIosLink;
}

// --- pause menu ----------------------------------------------------------------------------------

constexpr int kPauseShadeZ = 60;
constexpr int kPauseMenuZ = 61;
constexpr uint8_t kPauseShadeOpacity = 150;
// The overlay's first four children: music and sound switches, replay, continue.
constexpr int kPauseMenuButtons = 4;

}  // namespace brakkel
