// The ways out of the scene, from the title screen, the pause menu and the game-over panel: a
// new run, or the shipyard through the scene table. Each leaves once, through a fade.
#include "BrakkelMain.h"
#include "BrakkelRules.h"
#include "bk/Director.h"
#include "shared/SceneByName.h"

using namespace bk;
using namespace brakkel;

void BrakkelMain::gotoShipYard(ControlButton*) {
    shopButtonTapped();
}

void BrakkelMain::shopButtonTapped() {
    if (Ref<Scene> shop = game::sceneByName(game::kShipyardScene)) leaveFor(shop);
}

void BrakkelMain::replayButtonTapped(ControlButton*) {
    leaveFor(BrakkelMain::scene());
}

void BrakkelMain::leaveFor(const Ref<Scene>& next) {
    if (leaving) return;  // a second button in the same frame would queue a second scene
    leaving = true;
    // A finger still down keeps the sailing loop going; nothing in the next scene would stop it.
    if (sailingSoundId != 0) {
        Director::getInstance().audio().stopEffect(sailingSoundId);
        sailingSoundId = 0;
    }
    Director::getInstance().replaceSceneWithFade(next, kSceneFade);
}
