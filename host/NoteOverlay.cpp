/*
 * Keeps one note with the time it was shown, and works out from the caller's clock at each draw
 * whether and how strongly to paint it. The times given to show(), showing() and draw() must
 * therefore come from the same clock.
 */
#include "NoteOverlay.h"

#include <algorithm>

#include "bk/Renderer.h"

namespace bk::host {
namespace {
constexpr float kFontSize = 14;
constexpr float kPadding = 8;
constexpr float kFromFoot = 0.045f;  // of the visible height: under the lowest buttons
}  // namespace

void NoteOverlay::show(const std::string& text, const std::string& font, double now) {
    text_ = text;
    since_ = now;
    label_ = LabelTTF::create(text, font, kFontSize, {}, TextHAlignment::Center);
    if (label_) label_->setAnchorPoint({0.5f, 0.5f});
}

bool NoteOverlay::showing(double now) const {
    // A negative since_ means no note was shown yet.
    return since_ >= 0 && now - since_ < kShownSeconds;
}

void NoteOverlay::draw(Renderer& renderer, Size visible, double now) {
    if (!label_ || !showing(now)) return;
    const double left = kShownSeconds - (now - since_);
    // Full strength until the last 0.3 seconds: at 1.85 seconds 0.15 are left, so fade is about
    // 0.5.
    const float fade = static_cast<float>(std::clamp(left / kFadeSeconds, 0.0, 1.0));
    const Size size = label_->getContentSize();
    const Vec2 centre{visible.width / 2, visible.height * kFromFoot};
    // Leaves at least 4 points free on either side.
    const float width = std::min(visible.width - 8, size.width + 2 * kPadding);
    renderer.fillRect(AffineTransform::identity(),
                      {centre.x - width / 2, centre.y - size.height / 2 - kPadding / 2, width,
                       size.height + kPadding},
                      Color4B(0, 0, 0, static_cast<uint8_t>(190 * fade)));
    // Drawn after the band so the text lies on top.
    label_->setPosition(centre);
    label_->visit(renderer, AffineTransform::identity(), static_cast<uint8_t>(255 * fade),
                  Color3B::white());
}

}  // namespace bk::host
