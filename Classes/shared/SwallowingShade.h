#pragma once
// SwallowingShade: a full-screen colour layer that takes every touch landing on it, so nothing
// drawn beneath reacts while an overlay (a pause menu, an end panel) is up. The overlay's own
// buttons, drawn above it, still get theirs. Each touch it takes writes the line "touch menu".
//
//   auto shade = SwallowingShade::create(150);
//   addChild(shade, 60);
#include <cstdint>

#include "bk/Scene.h"

class SwallowingShade : public bk::ColorLayer {
public:
    // Black at `opacity`, the size of the visible screen, at (0, 0).
    static bk::Ref<SwallowingShade> create(uint8_t opacity);
    SwallowingShade();

    bool onTouchBegan(bk::Touch* touch) override;
};
