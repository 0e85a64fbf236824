/*
 * Keeps a running scene in the frame it was laid out for while the window changes size around it.
 * Each call tells the director the shape for the next scene, then has the renderer show the
 * current one fitted.
 */
#include "SceneFit.h"

#include "bk/Director.h"
#include "bk/Renderer.h"
#include "bk/Scene.h"

namespace bk::host {

Size SceneFit::layoutInPoints(float designWidth) const {
    if (layout_.width <= 0 || designWidth <= 0) return {0, 0};
    // A 750 by 1500 frame at a design width of 375 gives 375 by 750.
    return {designWidth, layout_.height * designWidth / layout_.width};
}

void SceneFit::follow(Size pixels, Director& director, Renderer& renderer) {
    if (pixels.width <= 0 || pixels.height <= 0) return;
    const Size shape = layoutForWindow(pixels);
    director.setFrameSize(shape);  // what the next scene is laid out for
    const Scene* scene = director.getRunningScene();
    // Only a different scene, or having no frame yet, takes the new shape; a resize in mid-scene
    // changes just the fit.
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
