#include "bk/Director.h"
#include "bk/Renderer.h"

namespace bk {

void Director::drawScene(Renderer& renderer) {
    if (Scene* scene = sceneToDraw()) {
        scene->visit(renderer, AffineTransform::identity(), 255, Color3B::white());
    }
    if (const uint8_t overlay = fadeOverlayOpacity())
        renderer.fillFrame(Color4B(fadeColor(), overlay));
}

}  // namespace bk
