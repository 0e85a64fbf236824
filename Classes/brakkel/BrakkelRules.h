#pragma once
// The main game's fixed rules and numbers, as plain data: nothing here needs a scene, so each
// rule is tested on its own.
#include <climits>

namespace brakkel {

inline const char* const kFont = "ws.ttf";
constexpr float kBaseTurnSpeed = 90.0f;  // degrees per second, times the ship's speed factor
constexpr float kShipLift = 8.0f;        // points between the globe's top and the ship
constexpr float kTitleFade = 0.2f;
constexpr float kHudFade = 0.2f;
constexpr float kMusicVolume = 0.3f;
constexpr float kShopFade = 0.3f;

// The cut-scene plays on every tenth run, counted by the setting "out" before it is raised.
constexpr int kCutSceneEvery = 10;
constexpr bool playsCutScene(int runsStarted) {
    return runsStarted % kCutSceneEvery == 0;
}
// The next value of "out": one more, held at the largest integer instead of wrapping round.
constexpr int nextRunCount(int runsStarted) {
    return runsStarted < INT_MAX ? runsStarted + 1 : INT_MAX;
}

}  // namespace brakkel
