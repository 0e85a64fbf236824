/*
 * Counts frames and their work across draw calls and rebuilds a text label from the totals about
 * twice a second. In between, the same label is redrawn over a dark panel, placed anew each frame
 * from the current layout and text size.
 */
#include "FrameOverlay.h"

#include <cstdio>

#include "bk/Director.h"
#include "bk/Renderer.h"
#include "bk/Scene.h"

namespace bk::host {

namespace {
int countNodes(const Node& node) {
    int count = 1;
    for (const Ref<Node>& child : node.getChildren()) count += countNodes(*child);
    return count;
}
}  // namespace

// Dividing pixels by pixels per point gives points: a 960 by 640 layout 480 points across has its
// top at 318, after the 2-point gap.
Rect FrameOverlay::panel(Size layout, float designWidth, Size text) {
    const float canvas = layout.width / designWidth;
    const float top = layout.height / canvas - 2;
    return {designWidth / 2 - text.width / 2 - 2, top - text.height - 4, text.width + 4,
            text.height + 4};
}

void FrameOverlay::draw(Renderer& renderer, Size layout, float designWidth,
                        Clock::duration frameTime) {
    const Clock::time_point now = Clock::now();
    if (frames_ == 0) {
        since_ = now;
        work_ = {};
    }
    ++frames_;
    work_ += frameTime;
    const double seconds = std::chrono::duration<double>(now - since_).count();
    if (!label_ || seconds >= 0.5) {
        // The first frame only opens the span, so 31 frames over 0.5 s are 30 intervals, 60 fps.
        const double fps = seconds > 0 ? (frames_ - 1) / seconds : 0;
        const double ms = std::chrono::duration<double, std::milli>(work_).count() / frames_;
        const Scene* scene = Director::getInstance().sceneToDraw();
        char text[160];
        std::snprintf(text, sizeof text, "%.0f fps\n%.1f ms a frame\n%d draw calls\n%d nodes", fps,
                      ms, renderer.lastFrameStats().drawCalls, scene ? countNodes(*scene) : 0);
        label_ = LabelSystem::create(text, 12, {}, TextHAlignment::Left);
        if (label_) label_->setAnchorPoint({0.5f, 1});
        // This frame also opens the next span.
        frames_ = 1;
        since_ = now;
        work_ = {};
    }
    if (!label_) return;
    const Rect backing = panel(layout, designWidth, label_->getContentSize());
    // Filled before the label is visited, so the text lands on top.
    renderer.fillRect(AffineTransform::identity(), backing, Color4B(0, 0, 0, 170));
    label_->setPosition({backing.midX(), backing.maxY() - 2});
    label_->visit(renderer, AffineTransform::identity(), 255, Color3B::white());
}

}  // namespace bk::host
