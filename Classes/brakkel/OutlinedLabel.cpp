/*
 * Draws the same text ten times from back to front: one shadow copy, eight rim copies, then the
 * text itself in the caller's colour.
 */
#include "OutlinedLabel.h"

#include <cmath>

using namespace bk;

namespace {
// The rim: eight copies a little out in each direction, then a shadow further down.
constexpr float kRim = 1.1f;     // points
constexpr float kShadow = 2.0f;  // points down
constexpr float kRimStrength = 0.55f;
constexpr float kShadowStrength = 0.35f;
}  // namespace

Ref<OutlinedLabel> OutlinedLabel::create(const std::string& text, const std::string& fontFile,
                                         float fontSize, TextHAlignment hAlign) {
    auto label = std::make_shared<OutlinedLabel>();
    label->setString(text);
    label->setFontName(fontFile);
    label->setFontSize(fontSize);
    label->setHorizontalAlignment(hAlign);
    label->render();
    return label;
}

void OutlinedLabel::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity,
                         Color3B color) {
    if (opacity == 0 || !getTexture()) return;
    // Both strengths are below 1, so the result always fits a byte: at opacity 255 the shadow gets
    // 89 and each rim copy 140.
    const auto shade = [opacity](float strength) {
        return static_cast<uint8_t>(std::lround(opacity * strength));
    };
    LabelTTF::draw(renderer, AffineTransform::translation(0, -kShadow) * nodeToWorld,
                   shade(kShadowStrength), outline_);
    // 0.7071 is about 1/√2, so a diagonal copy moves 0.78 on each axis and lies as far out (1.1)
    // as the straight ones.
    const float d = kRim * 0.7071f;
    const Vec2 rim[8] = {{kRim, 0}, {-kRim, 0}, {0, kRim}, {0, -kRim},
                         {d, d},    {-d, d},    {d, -d},   {-d, -d}};
    for (Vec2 offset : rim)
        LabelTTF::draw(renderer, AffineTransform::translation(offset.x, offset.y) * nodeToWorld,
                       shade(kRimStrength), outline_);
    // Last, so that it covers the copies beneath it.
    LabelTTF::draw(renderer, nodeToWorld, opacity, color);
}
