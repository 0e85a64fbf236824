#pragma once
// The one-dot scene's fixed rules and numbers as plain data: the mode table, the guide texts,
// speeds, points and the small pure rules the scene applies. Nothing here needs a scene.
#include <array>
#include <cstddef>
#include <map>
#include <string>

namespace pellix {

// --- tags ------------------------------------------------------------------------------------
constexpr int kUntagged = -1;        // an ordinary (red) dot
constexpr int kBlueTag = 4;          // a blue dot
constexpr int kGreenTag = 5;         // a green dot
constexpr int kCollectedTag = 99;    // a dot already collected, hidden
constexpr int kGuideTextTag = 1009;  // a guide-text segment, never hit-tested
constexpr int kPlayerDotTag = 9;     // children of the player node
constexpr int kTailTag = 5;
constexpr int kHaloTag = 7;
constexpr int kHudTag = 88;  // slid away at game over
constexpr int kSkillBackdropTag = 101;
// The guide's three sample dots, which get their colour marks like the dots of play.
constexpr int kGuideRedTag = 31;
constexpr int kGuideBlueTag = 34;
constexpr int kGuideGreenTag = 35;

// --- z orders of the scene's children ----------------------------------------------------------
constexpr int kBackgroundZ = 0;
constexpr int kSegmentZ = 1;
constexpr int kColourMarksZ = 2;  // over every segment's dots, under everything else
constexpr int kTitleZ = 6;
constexpr int kGuideZ = 9;
constexpr int kBombZ = 13;
constexpr int kPlayerZ = 20;
constexpr int kPauseButtonZ = 21;
constexpr int kHudZ = 40;
constexpr int kSkillBackdropZ = 41;
constexpr int kPopUpZ = 50;  // inside the player node
constexpr int kPauseBackgroundZ = 78;
constexpr int kPauseMenuZ = 80;
constexpr int kEndScreenZ = 100;

// --- fonts -------------------------------------------------------------------------------------
inline const char* const kFont = "codefont.ttf";
inline const char* const kBoldFont = "codefontbold.ttf";  // Chinese guide texts: game::kChineseFont

// --- colours -----------------------------------------------------------------------------------
struct Rgb {
    unsigned char r, g, b;
};
constexpr Rgb kBlue{0, 157, 230};
constexpr Rgb kRed{230, 0, 18};
constexpr Rgb kSpeedUpYellow{255, 223, 4};
// A dot whose sprite has been tinted blue has a red component of at most this.
constexpr int kBlueTintedRedLimit = 9;

// --- speeds, distances, times -------------------------------------------------------------------
constexpr float kStartScrollSpeed = -250;  // points per second; negative is downward
constexpr float kSpeedUpStep = 50;
constexpr float kHitDistance = 25;
constexpr float kSkillHitDistance = 50;
constexpr float kSweepDistance = 400;
constexpr float kCollectSpeed = 1600;  // points per second of a collected dot's flight
constexpr float kDragFactor = 1.2f;
constexpr float kTailTurnPerPoint = 1.0f / 3;
constexpr float kTailRelax = 5;
constexpr float kEdgeMargin = 12;
constexpr float kGameOverDelay = 1.0f;
constexpr float kSkillSeconds = 3;
constexpr float kHudSlide = 200;
constexpr float kFade = 0.2f;
constexpr float kReplayFade = 0.3f;
constexpr float kMusicVolume = 1.0f;

// --- segments ----------------------------------------------------------------------------------
constexpr std::size_t kMaxSegmentsBeforeSpawn = 9;  // spawn while this many or fewer are listed
constexpr float kFirstSegmentAboveTop = 800;
constexpr float kFirstSegmentHeight = 300;  // lastSegmentHeight at the start of a run
constexpr float kGuideTextHeight = 300;
constexpr float kSegmentOverlap = 2;
constexpr float kRemoveBelowY = -300;
// After the skill, dots of a container below top.y + this stay blue for good.
constexpr float kKeepBlueBelowTop = 200;

// The y of a segment placed above the last one. The sum is formed in double precision.
inline float nextSegmentY(float lastY, float lastHeight, float height) {
    return static_cast<float>(static_cast<double>(lastY) + lastHeight / 2.0 + height / 2.0 -
                              kSegmentOverlap);
}

// --- the combo meter -----------------------------------------------------------------------------
constexpr float kComboFull = 50;
constexpr float kFullEmissionRate = 100;
// The player's trail: 2 particles a second when empty, 100 when full.
constexpr float emissionRateFor(float comboPoints) {
    return (comboPoints + 1) / kComboFull * 100;
}

// --- the mode table (there is no mode 22) ------------------------------------------------------
constexpr float kModeMargin = 80;
struct Mode {
    const char* file;
    float extent;  // the mode's own vertical room; the stored height adds the margin
};
constexpr std::array<Mode, 27> kModes = {{
    {"pelx_mode_01.ccbi", 200}, {"pelx_mode_02.ccbi", 100}, {"pelx_mode_03_rotate.ccbi", 350},
    {"pelx_mode_04.ccbi", 600}, {"pelx_mode_05.ccbi", 300}, {"pelx_mode_06.ccbi", 480},
    {"pelx_mode_07.ccbi", 300}, {"pelx_mode_08.ccbi", 250}, {"pelx_mode_09.ccbi", 500},
    {"pelx_mode_10.ccbi", 300}, {"pelx_mode_11.ccbi", 300}, {"pelx_mode_12.ccbi", 200},
    {"pelx_mode_13.ccbi", 250}, {"pelx_mode_14.ccbi", 200}, {"pelx_mode_15.ccbi", 100},
    {"pelx_mode_16.ccbi", 270}, {"pelx_mode_17.ccbi", 200}, {"pelx_mode_18.ccbi", 300},
    {"pelx_mode_19.ccbi", 350}, {"pelx_mode_20.ccbi", 250}, {"pelx_mode_21.ccbi", 200},
    {"pelx_mode_23.ccbi", 300}, {"pelx_mode_24.ccbi", 500}, {"pelx_mode_25.ccbi", 400},
    {"pelx_mode_26.ccbi", 250}, {"pelx_mode_27.ccbi", 250}, {"pelx_mode_28.ccbi", 250},
}};
constexpr float modeHeight(const Mode& mode) {
    return kModeMargin + mode.extent;
}

// --- speed-ups -----------------------------------------------------------------------------------
constexpr std::array<int, 6> kSpeedUpScores = {10, 50, 100, 200, 300, 500};

// The score display: at least four digits, padded with "0" (7 -> 0007, 12345 unchanged).
inline std::string paddedScore(int score) {
    std::string digits = std::to_string(score);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return digits;
}

// --- steering -----------------------------------------------------------------------------------
// The player's new x after a drag by dx: kept kEdgeMargin inside the screen's edges.
constexpr float clampPlayerX(float x, float rightX) {
    if (x < kEdgeMargin) return kEdgeMargin;
    if (x + kEdgeMargin > rightX) return rightX - kEdgeMargin;
    return x;
}

// --- guide texts ---------------------------------------------------------------------------------
constexpr int kGuideVariants = 10;  // variants 0..4 show no text
// The texts of variant `v` by segment number in the game's language ("en", "zh-Hans",
// "zh-Hant"): simplified or traditional Chinese, or English (empty for 0..4).
std::map<int, std::string> guideTextsFor(int variant, const std::string& language);
// A text of more than 10 bytes is drawn at 30 points, a shorter one at 50.
constexpr float kLongGuideTextSize = 30, kShortGuideTextSize = 50;
constexpr std::size_t kShortGuideTextBytes = 10;
inline float guideTextSize(const std::string& text) {
    return text.size() > kShortGuideTextBytes ? kLongGuideTextSize : kShortGuideTextSize;
}
constexpr float kGuideTextMargin = 50;  // the line width is right.x less this
constexpr unsigned char kGuideTextOpacity = 150;

}  // namespace pellix
