// The pause layer: a backdrop with music and sound switches, replay and continue. The scene and
// its direct children pause behind it; the layer's own two nodes stay live.
#include "PellixMain.h"
#include "PellixRules.h"
#include "bk/Director.h"
#include "shared/PauseOverlay.h"
#include "shared/ScenePause.h"

using namespace bk;
using namespace pellix;

namespace {
const game::PauseOverlayLook kPauseLook{
    "pelx_stop_bg.png",
    1.4f,
    kPauseBackgroundZ,
    kPauseMenuZ,
    {"pelx_button_music.png", "pelx_button_sound.png", "pelx_button_replay.png",
     "pelx_button_play.png"},
    {Vec2{-95, 0}, Vec2{-30, 0}, Vec2{45, 0}, Vec2{110, 0}},
    kMusicVolume,
    "pelx_button_line.png",
    0.7f,
};
constexpr int kPausedLevels = 1;  // the scene's children, not what they hold
}  // namespace

void PellixMain::showPauseLayer(Node*) {
    if (isPaused || !isStarted) return;
    pauseOverlay.show(
        this, kPauseLook, [this](Node* sender) { replayButtonTapped(sender); },
        [this](Node* sender) { continueButtonTapped(sender); });
    isPaused = true;
    game::pauseLevels(this, kPausedLevels, {pauseOverlay.backdrop(), pauseOverlay.menu()});
}

void PellixMain::continueButtonTapped(Node*) {
    pauseOverlay.hide();
    isPaused = false;
    game::resumeLevels(this, kPausedLevels);
}

void PellixMain::replayButtonTapped(Node*) {
    // A second tap during the fade would queue a second new scene.
    if (isReplaying) return;
    isReplaying = true;
    Director& director = Director::getInstance();
    // Nothing of this run may go on into the next one: no effect still sounding, and no more
    // frames or touches of this scene while the fade runs.
    director.audio().stopAllEffects();
    unscheduleAllCallbacks();
    removeTouchListeners();
    director.replaceSceneWithFade(PellixMain::scene(), kReplayFade);
}
