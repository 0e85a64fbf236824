#include "bk/Scene.h"

namespace bk {

// Drawing comes with the renderer.
void ColorLayer::draw(Renderer&, const AffineTransform&, uint8_t, Color3B) {}

}  // namespace bk
