#include <cmath>

#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/Renderer.h"

namespace bk {

void Director::drawScene(Renderer& renderer) {
    if (Scene* scene = sceneToDraw()) {
        scene->visit(renderer, AffineTransform::identity(), 255, Color3B::white());
    }
    if (const uint8_t overlay = fadeOverlayOpacity())
        renderer.fillFrame(Color4B(fadeColor(), overlay));
}

void Director::setRenderer(Renderer* renderer) {
    renderer_ = renderer;
    if (renderer_ && readsFrames_) renderer_->setFrameKept(true);
}

void Director::setReadsFrames(bool reads) {
    readsFrames_ = reads;
    if (renderer_) renderer_->setFrameKept(reads);
}

std::optional<Color4B> Director::readPixel(Vec2 designPoint) const {
    if (!renderer_) {
        if (!reportedNoFrame_)
            log("Director: no renderer, so there is no frame to read pixels from");
        reportedNoFrame_ = true;
        return std::nullopt;
    }
    // The pixel whose lower-left corner is at or below-left of the point, so the frame is
    // [0, width) x [0, height) in design points.
    // The renderer's own frame: a window held at its scene's size through a resize draws at that
    // frame's fixed-width scale, not at the resized window's.
    const Size frame = renderer_->pixelSize();
    const float s = frame.width / designSize_.width;
    const float column = std::floor(designPoint.x * s), rowUp = std::floor(designPoint.y * s);
    if (!(column >= 0 && rowUp >= 0 && column < frame.width && rowUp < frame.height))
        return std::nullopt;  // also NaN
    return renderer_->readPixelAt(static_cast<int>(column),
                                  static_cast<int>(frame.height - 1 - rowUp));
}

}  // namespace bk
