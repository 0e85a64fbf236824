// The pause layer: a backdrop with music and sound switches, replay and continue. The scene and
// its direct children pause behind it; the layer's own two nodes stay live.
#include "PellixMain.h"
#include "PellixRules.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/Settings.h"
#include "shared/AudioSwitches.h"
#include "shared/VisibleRect.h"

using namespace bk;
using namespace pellix;

namespace {

Ref<MenuItemImage> pauseButton(const std::string& file, Vec2 at, MenuItem::Callback callback) {
    auto item = MenuItemImage::create(file, file, std::move(callback));
    item->setPosition(at);
    return item;
}

}  // namespace

void PellixMain::showPauseLayer(Node*) {
    if (isPaused || !isStarted) return;
    const Vec2 center = VisibleRect::center();
    auto backdrop = Sprite::create("pelx_stop_bg.png");
    backdrop->setPosition(center);
    backdrop->setScale(1.4f);
    addChild(backdrop, kPauseBackgroundZ);
    pauseBackground = backdrop;

    auto line = Sprite::create("pelx_button_line.png");
    backdrop->addChild(line);
    line->setScale(0.7f);

    auto music = pauseButton("pelx_button_music.png", {-95, 0},
                             [this](Node* sender) { musicButtonTapped(sender); });
    auto sound = pauseButton("pelx_button_sound.png", {-30, 0},
                             [this](Node* sender) { soundButtonTapped(sender); });
    auto replay = pauseButton("pelx_button_replay.png", {45, 0},
                              [this](Node* sender) { replayButtonTapped(sender); });
    auto play = pauseButton("pelx_button_play.png", {110, 0},
                            [this](Node* sender) { continueButtonTapped(sender); });
    auto menu = Menu::createWithItems({music, sound, replay, play});
    addChild(menu, kPauseMenuZ);
    pauseMenu = menu;

    isPaused = true;
    // Only the music button's y counts; center.x is used as it is in the backdrop's space.
    const Vec2 musicInBackdrop =
        backdrop->convertToNodeSpace(menu->convertToWorldSpace(music->getPosition()));
    line->setPosition({center.x, musicInBackdrop.y});

    pauseSceneAndChildren();

    music->setOpacity(game::audioSwitchOpacity(game::isAudioSwitchOn(game::AudioSwitch::Music)));
    sound->setOpacity(game::audioSwitchOpacity(game::isAudioSwitchOn(game::AudioSwitch::Sound)));
}

void PellixMain::pauseSceneAndChildren() {
    pause();
    for (const Ref<Node>& child : getChildren()) {
        if (child.get() == pauseBackground.get() || child.get() == pauseMenu.get()) continue;
        child->pause();
    }
}

void PellixMain::resumeSceneAndChildren() {
    resume();
    for (const Ref<Node>& child : getChildren()) child->resume();
}

void PellixMain::continueButtonTapped(Node*) {
    if (Sprite* backdrop = pauseBackground.get()) backdrop->removeFromParent();
    if (Menu* menu = pauseMenu.get()) menu->removeFromParent();
    isPaused = false;
    resumeSceneAndChildren();
}

void PellixMain::musicButtonTapped(Node* sender) {
    const bool on = game::toggleAudioSwitch(game::AudioSwitch::Music, kMusicVolume);
    if (sender) sender->setOpacity(game::audioSwitchOpacity(on));
}

void PellixMain::soundButtonTapped(Node* sender) {
    const bool on = game::toggleAudioSwitch(game::AudioSwitch::Sound, game::kSoundOnVolume);
    if (sender) sender->setOpacity(game::audioSwitchOpacity(on));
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
