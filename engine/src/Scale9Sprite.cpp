/*
 * Draws a texture as a grid of three by three cells: the corners keep their size where they fit,
 * the sides stretch one way and the middle both ways. draw works out the cuts and the mesh afresh
 * each time from the inset getters, the texture's own size and the content size. insets_ is the
 * middle cell, measured in the texture's points from its top left, and an all-zero one means cuts
 * at the thirds.
 */
#include "bk/Scale9Sprite.h"

#include <algorithm>

namespace bk {

Scale9Sprite::Scale9Sprite() {
    setAnchorPoint({0.5f, 0.5f});
}

Ref<Scale9Sprite> Scale9Sprite::create() {
    return std::make_shared<Scale9Sprite>();
}

Ref<Scale9Sprite> Scale9Sprite::create(const std::string& file, const Rect& capInsets) {
    Ref<Texture> t = Texture::load(file);  // logs a missing file
    auto s = createWithTexture(t ? t : Texture::placeholder(), capInsets);
    // With size 0 draw skips it, so a missing file shows nothing until a size is set; then the
    // placeholder colour appears.
    if (!t) s->setContentSize({});
    return s;
}

Ref<Scale9Sprite> Scale9Sprite::createWithTexture(const Ref<Texture>& texture,
                                                  const Rect& capInsets) {
    auto s = create();
    s->setTexture(texture);
    s->setCapInsets(capInsets);
    return s;
}

void Scale9Sprite::setTexture(const Ref<Texture>& texture) {
    const bool sized = texture_ != nullptr;
    texture_ = texture;
    // Only a texture set while there was none gives the sprite its size; swapping textures later
    // keeps the size.
    if (!sized && texture && !texture->isPlaceholder()) setContentSize(texture->contentSize());
}

Size Scale9Sprite::getOriginalSize() const {
    return texture_ && !texture_->isPlaceholder() ? texture_->contentSize() : Size{};
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    insets_ = capInsets;
}

float Scale9Sprite::getInsetLeft() const {
    return insets_.size == Size{} && insets_.origin == Vec2{} ? getOriginalSize().width / 3
                                                              : std::max(0.0f, insets_.minX());
}
float Scale9Sprite::getInsetTop() const {
    return insets_.size == Size{} && insets_.origin == Vec2{} ? getOriginalSize().height / 3
                                                              : std::max(0.0f, insets_.minY());
}
// The inset is counted from the far edge: 90 wide with a middle cell from 20 to 70 gives 20.
float Scale9Sprite::getInsetRight() const {
    const float w = getOriginalSize().width;
    return insets_.size == Size{} && insets_.origin == Vec2{} ? w / 3
                                                              : std::max(0.0f, w - insets_.maxX());
}
float Scale9Sprite::getInsetBottom() const {
    const float h = getOriginalSize().height;
    return insets_.size == Size{} && insets_.origin == Vec2{} ? h / 3
                                                              : std::max(0.0f, h - insets_.maxY());
}

// Turns four edge distances into the middle cell, so the texture must be set first. On a 90 by 90
// texture, four zeros store the whole 90 by 90 and not the zero rectangle that means thirds.
void Scale9Sprite::setInsets(float left, float top, float right, float bottom) {
    const Size o = getOriginalSize();
    insets_ = {left, top, std::max(0.0f, o.width - left - right),
               std::max(0.0f, o.height - top - bottom)};
}

void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity,
                        Color3B color) {
    const Size size = getContentSize();
    if (!texture_ || size.width <= 0 || size.height <= 0) return;
    const Color4B tint(color, opacity);
    if (texture_->isPlaceholder()) {
        renderer.fillRect(nodeToWorld, {{0, 0}, size}, {tint.r, 0, tint.b, tint.a});
        return;
    }
    const Size orig = getOriginalSize();
    // The left inset is served first and the right takes what remains: 90 wide with 80 and 30
    // gives 80 and 10. The cuts thus do not cross.
    float l = std::min(getInsetLeft(), orig.width), r = std::min(getInsetRight(), orig.width - l);
    float t = std::min(getInsetTop(), orig.height), b = std::min(getInsetBottom(), orig.height - t);
    // Corners that do not fit shrink together.
    const float kx = l + r > size.width ? size.width / (l + r) : 1.0f;
    const float ky = t + b > size.height ? size.height / (t + b) : 1.0f;

    // Grid lines in node space (x left to right, y top to bottom) and in texture coordinates.
    const float xs[4] = {0, l * kx, size.width - r * kx, size.width};
    const float ys[4] = {size.height, size.height - t * ky, b * ky, 0};
    // Uses the unshrunk insets, so a shrunken corner still shows its whole piece of the texture.
    const float us[4] = {0, l / orig.width, 1 - r / orig.width, 1};
    const float vs[4] = {0, t / orig.height, 1 - b / orig.height, 1};
    // Stretched cells sample half a texel inside their span, so linear filtering does not pull in
    // the neighbouring cell's colour across the seam.
    const float du = 0.5f / texture_->pixelWidth(), dv = 0.5f / texture_->pixelHeight();

    Vertex v[36];
    int idx[54];
    std::size_t nv = 0, ni = 0;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] >= ys[j]) continue;  // an empty cell
            float u0 = us[i], u1 = us[i + 1], v0 = vs[j], v1 = vs[j + 1];
            // 2 * du is one texel; in a span no wider than that the two ends would meet or cross,
            // so it is left alone.
            if (i == 1 && u1 - u0 > 2 * du) u0 += du, u1 -= du;
            if (j == 1 && v1 - v0 > 2 * dv) v0 += dv, v1 -= dv;
            // Cells do not share vertices, since neighbours can need different texture coordinates
            // at the same point.
            const int base = static_cast<int>(nv);
            v[nv++] = {nodeToWorld.apply({xs[i], ys[j + 1]}), tint, {u0, v1}};
            v[nv++] = {nodeToWorld.apply({xs[i + 1], ys[j + 1]}), tint, {u1, v1}};
            v[nv++] = {nodeToWorld.apply({xs[i], ys[j]}), tint, {u0, v0}};
            v[nv++] = {nodeToWorld.apply({xs[i + 1], ys[j]}), tint, {u1, v0}};
            for (int k : {0, 1, 2, 2, 1, 3}) idx[ni++] = base + k;
        }
    }
    renderer.drawTriangles(texture_.get(), v, nv, idx, ni, BlendMode::Normal);
}

}  // namespace bk
