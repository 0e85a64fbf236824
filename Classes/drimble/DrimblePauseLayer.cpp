// The pause layer: a backdrop and four buttons (music, sound, replay, continue). Only the turning
// of the ring groups stops; the rest of the scene goes on, so a finger still down keeps running.
#include "Drimble.h"
#include "DrimbleRules.h"
#include "bk/Director.h"
#include "shared/AudioSwitches.h"
#include "shared/VisibleRect.h"

using namespace bk;
using namespace drimble;

namespace {
Ref<MenuItemImage> pauseItem(const char* file, MenuItem::Callback callback) {
    return MenuItemImage::create(file, file, std::move(callback));
}
}  // namespace

void Drimble::showPauseLayer(Node*) {
    if (isOverlayShown) return;
    const Vec2 centre = VisibleRect::center();
    auto backdrop = Sprite::create("dm_layer_bg.png");
    backdrop->setPosition(centre);
    backdrop->setScale(1.4f);
    addChild(backdrop, kPauseBackgroundZ);
    pauseBackground = backdrop;

    auto music = pauseItem("dm_button_music.png", [this](Node* s) { musicButtonTapped(s); });
    auto sound = pauseItem("dm_button_sound.png", [this](Node* s) { soundButtonTapped(s); });
    auto replay =
        pauseItem("dm_button_small_replay.png", [this](Node* s) { replayButtonTapped(s); });
    auto play = pauseItem("dm_button_play.png", [this](Node* s) { continueButtonTapped(s); });
    auto menu = Menu::createWithItems({music, sound, replay, play});
    menu->setPosition(centre);
    music->setPosition(kPauseItemOffsets[0]);
    sound->setPosition(kPauseItemOffsets[1]);
    replay->setPosition(kPauseItemOffsets[2]);
    play->setPosition(kPauseItemOffsets[3]);
    addChild(menu, kPauseMenuZ);
    pauseMenu = menu;

    isOverlayShown = true;
    for (const Ref<Node>& group : circleGroups) group->pause();

    music->setOpacity(game::audioSwitchOpacity(game::isAudioSwitchOn(game::AudioSwitch::Music)));
    sound->setOpacity(game::audioSwitchOpacity(game::isAudioSwitchOn(game::AudioSwitch::Sound)));
}

void Drimble::continueButtonTapped(Node*) {
    if (Sprite* backdrop = pauseBackground.get()) backdrop->removeFromParent();
    if (Menu* menu = pauseMenu.get()) menu->removeFromParent();
    pauseBackground.reset();
    pauseMenu.reset();
    isOverlayShown = false;
    for (const Ref<Node>& group : circleGroups) group->resume();
}

void Drimble::replayButtonTapped(Node*) {
    Director::getInstance().replaceScene(Drimble::scene());
}

void Drimble::musicButtonTapped(Node* sender) {
    const bool on = game::toggleAudioSwitch(game::AudioSwitch::Music, kMusicVolume);
    if (sender) sender->setOpacity(game::audioSwitchOpacity(on));
}

void Drimble::soundButtonTapped(Node* sender) {
    const bool on = game::toggleAudioSwitch(game::AudioSwitch::Sound, game::kSoundOnVolume);
    if (sender) sender->setOpacity(game::audioSwitchOpacity(on));
}
