#pragma once
// The engine demonstration the host runs for `--scene demo` and for scenes the game does not
// have yet. It shows what the engine can do, so each feature can be seen and tried by hand:
//
// - first scene: pictures from content/ (a rotating sun, a drifting cloud, a jumping ship),
//   labels (a Chinese one when the CJK font is in content/), a menu item that pauses and resumes
//   the moving pictures, a button that counts presses, a scroll view of buttons, and a button
//   that fades through black to
// - the second scene: the node graphs and particle files found in content/sample/, and a button
//   that fades back.
//
// What it tells the outside world, so end-to-end tests can see that touches arrived:
// - the press button sends the platform message "demoPressed" {"presses": N}, stores N in the
//   setting "demoPresses" and plays "coin.mp3";
// - a list button sends "demoItem" {"item": N};
// - the fade buttons send "demoScene" {"scene": "first" | "second"}.
//
// Where things are, in design points (the canvas is 320 wide, `top` = visible height):
// press button (90, top - 120), next button (230, top - 120), pause item (292, top - 160),
// list view lower-left (20, top - 340), 150 x 160, list buttons 40 points apart from the top.
#include "bk/Scene.h"

namespace bk::host {

inline constexpr const char* kDemoPressesSetting = "demoPresses";

bk::Ref<bk::Scene> createDemoScene();
bk::Ref<bk::Scene> createDemoSecondScene();

}  // namespace bk::host
