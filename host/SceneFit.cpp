/*
 * Chooses the frame a scene is laid out for and maps between that frame and the window. follow()
 * runs the chain: layoutForWindow() gives the shape, fitFrame() the scale and offset, shownRect()
 * the area for the renderer. The layout is kept until the running scene changes, while the fit
 * follows the window.
 */
#include "SceneFit.h"

#include <algorithm>
#include <cmath>

#include "bk/Director.h"
#include "bk/Renderer.h"
#include "bk/Scene.h"

namespace bk::host {

// A 1920x1080 window is too wide (5760 > 2160), so its layout is 720x1080.
Size layoutForWindow(Size window) {
    const float w = window.width, h = window.height;
    if (!(w > 0 && h > 0)) return window;
    // Compared as products, so an exact 2:3 or 9:21 window is its own layout.
    if (w * 3 > h * 2) return {std::floor(h * kWidestShape), h};
    if (w * 21 < h * 9) return {w, std::floor(w / kTallestShape)};
    return window;
}

FrameFit fitFrame(Size frame, Size window) {
    if (!(frame.width > 0 && frame.height > 0 && window.width > 0 && window.height > 0)) return {};
    // The smaller ratio lets the whole frame fit: 720x1080 in 1920x1080 gives scale 1, x 600 and y
    // 0.
    const float scale = std::min(window.width / frame.width, window.height / frame.height);
    return {(window.width - frame.width * scale) / 2, (window.height - frame.height * scale) / 2,
            scale};
}

Rect shownRect(const FrameFit& fit, Size frame) {
    return {fit.x, fit.y, frame.width * fit.scale, frame.height * fit.scale};
}

// y is turned over, as the design origin is at the bottom. For a 720x1080 frame shown at x 600
// with scale 1 and 360 points across, canvas is 2 and pixel (960, 540) becomes (180, 270).
Vec2 windowPixelToDesign(const FrameFit& fit, Size frame, float designWidth, Vec2 pixel) {
    const float canvas = designWidth > 0 ? frame.width / designWidth : 1.0f;
    const float s = fit.scale * canvas;
    return {(pixel.x - fit.x) / s, (frame.height * fit.scale - (pixel.y - fit.y)) / s};
}

Size SceneFit::layoutInPoints(float designWidth) const {
    if (layout_.width <= 0 || designWidth <= 0) return {0, 0};
    return {designWidth, layout_.height * designWidth / layout_.width};
}

void SceneFit::follow(Size pixels, Director& director, Renderer& renderer) {
    if (pixels.width <= 0 || pixels.height <= 0) return;
    const Size shape = layoutForWindow(pixels);
    director.setFrameSize(shape);  // what the next scene is laid out for
    const Scene* scene = director.getRunningScene();
    // The width test catches the first call, when a null running scene equals the null scene_.
    if (scene != scene_ || layout_.width <= 0) {
        scene_ = scene;
        layout_ = shape;
    }
    if (layout_.width == pixels.width && layout_.height == pixels.height) {
        fit_ = {};
        renderer.releaseWindowFrame();
        return;
    }
    fit_ = fitFrame(layout_, pixels);
    renderer.holdWindowFrame(layout_, layout_.width / director.getDesignResolutionSize().width,
                             shownRect(fit_, layout_));
}

}  // namespace bk::host
