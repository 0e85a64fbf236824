#pragma once
// The desktop's F3 overlay: frames per second and work per frame averaged over half a second,
// the draw calls of the last frame, and the nodes of the scene shown, at the top in the middle,
// where no scene has a button (the corners hold the title's, the pause buttons and the way back).
#include <chrono>

#include "bk/Geometry.h"
#include "bk/Label.h"

namespace bk {
class Renderer;
}

namespace bk::host {

class FrameOverlay {
public:
    using Clock = std::chrono::steady_clock;

    void toggle() {
        shown_ = !shown_;
        frames_ = 0;
    }
    bool shown() const { return shown_; }
    // Over a frame laid out at `layout` pixels with a canvas `designWidth` points across; the
    // frame took `frameTime` of work so far.
    void draw(Renderer& renderer, Size layout, float designWidth, Clock::duration frameTime);
    // Where the overlay's dark panel goes, in design points, for a text of size `text`.
    static Rect panel(Size layout, float designWidth, Size text);

private:
    bool shown_ = false;
    Ref<LabelSystem> label_;
    Clock::duration work_{};
    Clock::time_point since_{};
    int frames_ = 0;
};

}  // namespace bk::host
