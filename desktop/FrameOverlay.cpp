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
        const double fps = seconds > 0 ? (frames_ - 1) / seconds : 0;
        const double ms = std::chrono::duration<double, std::milli>(work_).count() / frames_;
        const Scene* scene = Director::getInstance().sceneToDraw();
        char text[160];
        std::snprintf(text, sizeof text, "%.0f fps\n%.1f ms a frame\n%d draw calls\n%d nodes", fps,
                      ms, renderer.lastFrameStats().drawCalls, scene ? countNodes(*scene) : 0);
        label_ = LabelSystem::create(text, 12, {}, TextHAlignment::Left);
        if (label_) label_->setAnchorPoint({0.5f, 1});
        frames_ = 1;
        since_ = now;
        work_ = {};
    }
    if (!label_) return;
    const float canvas = layout.width / designWidth;
    const Size size = label_->getContentSize();
    const Vec2 at{designWidth / 2, layout.height / canvas - 4};
    renderer.fillRect(
        AffineTransform::identity(),
        {at.x - size.width / 2 - 2, at.y - size.height - 2, size.width + 4, size.height + 4},
        Color4B(0, 0, 0, 170));
    label_->setPosition(at);
    label_->visit(renderer, AffineTransform::identity(), 255, Color3B::white());
}

}  // namespace bk::host
