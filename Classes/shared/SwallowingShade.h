#pragma once
// SwallowingShade: a full-screen colour layer that takes every touch landing on it, so nothing
// drawn beneath reacts while an overlay (a pause menu, an end panel) is up. The overlay's own
// buttons, drawn above it, still get theirs. Each touch it takes writes the line "touch menu".
//
//   auto shade = SwallowingShade::create(150);
//   addChild(shade, 60);
#include <cstdint>
#include <functional>

#include "bk/Scene.h"

class SwallowingShade : public bk::ColorLayer {
public:
    // Black at `opacity`, the size of the visible screen, at (0, 0).
    static bk::Ref<SwallowingShade> create(uint8_t opacity);
    SwallowingShade();

    // A way out when the overlay over the shade lost its own (a broken content file): run when
    // a touch taken by the shade is lifted. None by default.
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

    bool onTouchBegan(bk::Touch* touch) override;
    void onTouchEnded(bk::Touch* touch) override;

private:
    std::function<void()> onTap_;
};
