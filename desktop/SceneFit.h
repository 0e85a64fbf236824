#pragma once
// The running scene keeps the frame it was laid out for: a window (or canvas) of another size
// shows it whole and centred, with bands, and the next scene is laid out for the window as it
// is then, its shape held between 2:3 and 9:21 (layoutForWindow). Both window hosts follow their
// window with this once a frame.
#include "HostParts.h"
#include "bk/Geometry.h"

namespace bk {
class Director;
class Renderer;
class Scene;
}  // namespace bk

namespace bk::host {

class SceneFit {
public:
    // The window is `pixels` now: the director lays the next scene out for it, and the renderer
    // shows the running scene fitted into it. A size of zero (a minimised window) changes nothing.
    void follow(Size pixels, Director& director, Renderer& renderer);

    // The frame the running scene was laid out for, and how it shows in the window.
    Size layout() const { return layout_; }
    // That frame in design points: `designWidth` across, the height its shape gives.
    Size layoutInPoints(float designWidth) const;
    const FrameFit& fit() const { return fit_; }

private:
    const Scene* scene_ = nullptr;
    Size layout_{0, 0};
    FrameFit fit_;
};

}  // namespace bk::host
