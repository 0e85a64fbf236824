#pragma once
// The games picker, the host's own screen behind the title's More Games button: a card for each
// arcade scene (its picture, its name, a line about it and the player's best there), the "colour
// marks" switch, and the way back to the title. It is a scene of the engine like the game's, so
// it takes touches, fades and shots as they do, and the same code runs on every host.
//
//   PickerSetup setup;
//   setup.language = "en";
//   setup.start = [](const std::string& scene) { ... that scene as a first scene ... };
//   setup.back = [] { ... the main game at its title ... };
//   director.replaceSceneWithFade(makeGamesPicker(std::move(setup)), 0.3f);
#include <functional>
#include <string>
#include <vector>

#include "bk/Geometry.h"
#include "bk/Scene.h"

namespace bk::host {

// A scene the picker leads to, and where the game keeps the player's best there.
struct ArcadeScene {
    const char* name;     // its row in the game's scene table
    const char* title;    // shown on its card
    const char* line;     // what it is about, in English (the strings table has the others)
    const char* picture;  // the card's picture
    const char* bestKey;  // the settings key of its best score
};
const std::vector<ArcadeScene>& arcadeScenes();
bool isArcadeScene(const std::string& name);

// What the picker's own pictures are called (the content test checks they are there).
std::vector<std::string> gamesPickerFiles();

struct PickerSetup {
    std::string language = "en";
    // The game's text for an English one (the strings table); unset, the English stays.
    std::function<std::string(const std::string&)> localize;
    std::function<void(const std::string& scene)> start;  // a card was tapped
    std::function<void()> back;                           // the way back was tapped
};

// Tags of the picker's nodes, children of its layer (the scene's one child).
inline constexpr int kPickerCardTag = 10;  // + the card's index in arcadeScenes()
inline constexpr int kPickerMarksTag = 20;
inline constexpr int kPickerBackTag = 21;

// Where the picker's parts sit on a screen `visibleHeight` points tall (320 wide): the 480-point
// layout centred between the top and the bottom.
struct PickerLayout {
    float titleY;
    float cardY[3];
    float marksY;
    float backY;
};
PickerLayout pickerLayout(float visibleHeight);
inline constexpr Size kPickerCardSize{296, 100};
inline constexpr Size kPickerBackSize{200, 40};

bk::Ref<bk::Scene> makeGamesPicker(PickerSetup setup);

}  // namespace bk::host
