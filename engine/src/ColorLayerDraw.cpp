/*
 * Fills the layer's content rectangle with its colour at the given opacity, drawing nothing when
 * transparent or empty.
 */
#include "bk/Renderer.h"
#include "bk/Scene.h"

namespace bk {

void ColorLayer::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity,
                      Color3B color) {
    const Size s = getContentSize();
    if (opacity == 0 || s.width <= 0 || s.height <= 0) return;
    renderer.fillRect(nodeToWorld, {{0, 0}, s}, Color4B(color, opacity));
}

}  // namespace bk
