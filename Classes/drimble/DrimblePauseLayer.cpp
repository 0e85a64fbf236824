// The pause layer: a backdrop and four buttons (music, sound, replay, continue). Only the turning
// of the ring groups stops; the rest of the scene goes on, so a finger still down keeps running.
#include "Drimble.h"
#include "DrimbleRules.h"
#include "bk/Director.h"
#include "shared/PauseOverlay.h"

using namespace bk;
using namespace drimble;

namespace {
const game::PauseOverlayLook kPauseLook{
    "dm_layer_bg.png",
    1.4f,
    kPauseBackgroundZ,
    kPauseMenuZ,
    {"dm_button_music.png", "dm_button_sound.png", "dm_button_small_replay.png",
     "dm_button_play.png"},
    {kPauseItemOffsets[0], kPauseItemOffsets[1], kPauseItemOffsets[2], kPauseItemOffsets[3]},
    kMusicVolume,
};
}  // namespace

void Drimble::showPauseLayer(Node*) {
    if (isOverlayShown) return;
    pauseOverlay.show(
        this, kPauseLook, [this](Node* sender) { replayButtonTapped(sender); },
        [this](Node* sender) { continueButtonTapped(sender); });
    isOverlayShown = true;
    for (const Ref<Node>& group : circleGroups) group->pause();
}

void Drimble::continueButtonTapped(Node*) {
    pauseOverlay.hide();
    isOverlayShown = false;
    for (const Ref<Node>& group : circleGroups) group->resume();
}

void Drimble::replayButtonTapped(Node*) {
    Director::getInstance().replaceScene(Drimble::scene());
}
