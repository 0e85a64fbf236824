#pragma once
// The side scenes' pause overlay: a picture in the middle of the window and, above it, a row of
// four image buttons: music, sound, replay, continue. The two switches answer by themselves
// (shared/AudioSwitches.h); replay and continue are the scene's. What stops behind the overlay is
// the scene's choice too (shared/ScenePause.h).
//
//   pauseOverlay.show(this, kPauseLook, [this](Node* s) { replay(s); }, [this](Node* s) { ... });
#include <array>

#include "bk/Menu.h"
#include "bk/Sprite.h"

namespace game {

// One scene's numbers for its overlay.
struct PauseOverlayLook {
    const char* backdrop;
    float backdropScale;
    int backdropZ;
    int menuZ;
    // Music, sound, replay, continue: each button's picture and its place from the centre.
    std::array<const char*, 4> buttons;
    std::array<bk::Vec2, 4> offsets;
    float musicVolume;
    // A line drawn on the backdrop at the buttons' height, or none.
    const char* divider = nullptr;
    float dividerScale = 1;
};

class PauseOverlay {
public:
    // Adds the backdrop and the buttons to `scene`, the switches showing their stored values.
    void show(bk::Node* scene, const PauseOverlayLook& look, bk::MenuItem::Callback onReplay,
              bk::MenuItem::Callback onContinue);
    // Takes them out again (nothing when they are not shown).
    void hide();

    bk::Sprite* backdrop() const { return backdrop_.get(); }
    bk::Menu* menu() const { return menu_.get(); }

private:
    bk::Handle<bk::Sprite> backdrop_;
    bk::Handle<bk::Menu> menu_;
};

}  // namespace game
