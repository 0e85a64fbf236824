// The pause menu, which is also the title screen's settings: a shade, and the overlay with the
// music and sound switches, replay and continue. During a run it freezes play; on the title
// screen nothing stops.
#include "BrakkelMain.h"
#include "BrakkelRules.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/NodeGraph.h"
#include "shared/AudioSwitches.h"
#include "shared/ScenePause.h"
#include "shared/SwallowingShade.h"
#include "shared/VisibleRect.h"

using namespace bk;
using namespace brakkel;

void BrakkelMain::pauseButtonTapped(ControlButton*) {
    // One overlay at a time, and none over the game-over panel or a scene on its way out.
    if (pauseMenu || gameOver || leaving) return;
    auto shade = SwallowingShade::create(kPauseShadeOpacity);
    shade->setPosition({0, 0});
    addChild(shade, kPauseShadeZ);
    pauseDimLayer = shade;

    Ref<Node> menu = loadNodeGraph("bk_pause_menu.ccbi", this);
    menu->setPosition(VisibleRect::center());
    addChild(menu, kPauseMenuZ);
    pauseMenu = menu;
    if (!connectPauseButtons(menu.get())) {
        // Without its continue button the overlay would hold the game for good.
        bk::log("bk_pause_menu.ccbi has no continue button; a tap on the shade continues");
        shade->setOnTap([this] { continueButtonTapped(nullptr); });
    }

    if (roundsStarted) game::pauseTwoLevels(this, {shade.get(), menu.get()});
}

bool BrakkelMain::connectPauseButtons(Node* menu) {
    using Handler = void (BrakkelMain::*)(ControlButton*);
    const Handler handlers[kPauseMenuButtons] = {
        &BrakkelMain::musicButtonTapped, &BrakkelMain::soundButtonTapped,
        &BrakkelMain::replayButtonTapped, &BrakkelMain::continueButtonTapped};
    const std::vector<Ref<Node>>& children = menu->getChildren();
    ControlButton* buttons[kPauseMenuButtons] = {};
    for (std::size_t i = 0; i < kPauseMenuButtons; ++i) {
        buttons[i] =
            i < children.size() ? dynamic_cast<ControlButton*>(children[i].get()) : nullptr;
        if (!buttons[i]) {
            bk::log("bk_pause_menu.ccbi: child %zu is no button", i);
            continue;
        }
        buttons[i]->addTouchUpInside(
            [this, handler = handlers[i]](ControlButton* sender) { (this->*handler)(sender); });
    }
    game::showAudioSwitch(game::AudioSwitch::Music, buttons[0]);
    game::showAudioSwitch(game::AudioSwitch::Sound, buttons[1]);
    return buttons[3] != nullptr;
}

void BrakkelMain::continueButtonTapped(ControlButton*) {
    if (ColorLayer* shade = pauseDimLayer.get()) shade->removeFromParent();
    if (Node* menu = pauseMenu.get()) menu->removeFromParent();
    pauseDimLayer.reset();
    pauseMenu.reset();
    if (!roundsStarted) return;
    game::resumeTwoLevels(this);
    // A paused layer hears no touches: a steering finger lifted meanwhile would leave the ship
    // turning at full speed with no finger down.
    if (touchHeld && !Director::getInstance().events().isTouchDown(trackedTouch))
        touchEnded(nullptr);
}

void BrakkelMain::musicButtonTapped(ControlButton* sender) {
    game::flipAudioSwitch(game::AudioSwitch::Music, kMusicVolume, sender);
}

void BrakkelMain::soundButtonTapped(ControlButton* sender) {
    game::flipAudioSwitch(game::AudioSwitch::Sound, game::kSoundOnVolume, sender);
}
