/*
 * Shows a rectangle of a texture as a node and leaves out transparent margins when drawing. The
 * rectangle is kept in points and sets the content size with it; draw multiplies it by the
 * texture's scale to get pixels. There it picks an outline in texture pixels, maps the corners to
 * node space and on to world space, and hands the renderer a fan of triangles.
 */
#include "bk/Sprite.h"

#include <algorithm>

namespace bk {

namespace {

// Where a texture pixel of the shown rectangle lands in the sprite's node space.
struct PixelToNode {
    float rx, ry, scale, w, h;
    bool flipX, flipY;
    // Texture rows count downwards and node y upwards, hence the subtraction from h. With rx 10,
    // scale 2 and w 40, pixel x 30 lands at 10, or at 30 when flipped.
    Vec2 operator()(Vec2 px) const {
        float x = (px.x - rx) / scale;
        float y = h - (px.y - ry) / scale;
        if (flipX) x = w - x;
        if (flipY) y = h - y;
        return {x, y};
    }
};

}  // namespace

Sprite::Sprite() {
    setAnchorPoint({0.5f, 0.5f});
}

Ref<Sprite> Sprite::create() {
    return std::make_shared<Sprite>();
}

Ref<Sprite> Sprite::create(const std::string& file) {
    auto s = create();
    s->setTexture(file);
    return s;
}

Ref<Sprite> Sprite::create(const std::string& file, const Rect& rectInPoints) {
    auto s = create();
    Ref<Texture> t = Texture::load(file);
    // The requested rectangle is kept for a placeholder too, so a picture that fails to load still
    // takes up its known size.
    s->texture_ = t ? t : Texture::placeholder();
    s->setTextureRect(rectInPoints);
    return s;
}

Ref<Sprite> Sprite::createWithTexture(const Ref<Texture>& texture) {
    auto s = create();
    s->setTexture(texture);
    return s;
}

Ref<Sprite> Sprite::createWithTexture(const Ref<Texture>& texture, const Rect& rectInPoints) {
    auto s = create();
    s->texture_ = texture;
    s->setTextureRect(rectInPoints);
    return s;
}

void Sprite::setTexture(const Ref<Texture>& texture) {
    texture_ = texture;
    setTextureRect(texture ? Rect{{0, 0}, texture->contentSize()} : Rect{});
}

void Sprite::setTexture(const std::string& file) {
    Ref<Texture> t = Texture::load(file);
    if (t) {
        setTexture(t);
    } else {
        // Logged by the loader; a placeholder of unknown size shows nothing.
        texture_ = Texture::placeholder();
        setTextureRect({});
    }
}

void Sprite::setTextureRect(const Rect& rectInPoints) {
    rect_ = rectInPoints;
    setContentSize(rectInPoints.size);
}

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity,
                  Color3B color) {
    // Fully transparent, it changes no pixel: its picture need not even be decoded yet.
    if (!texture_ || opacity == 0 || rect_.size.width <= 0 || rect_.size.height <= 0) return;
    const Color4B tint(color, opacity);
    const float tw = static_cast<float>(texture_->pixelWidth());
    const float th = static_cast<float>(texture_->pixelHeight());
    if (texture_->isPlaceholder()) {
        // The placeholder's single pixel is stretched over the rectangle, whatever part of the
        // picture was asked for.
        const Size s = rect_.size;
        const Vertex quad[4] = {{nodeToWorld.apply({0, 0}), tint, {0, 1}},
                                {nodeToWorld.apply({s.width, 0}), tint, {1, 1}},
                                {nodeToWorld.apply({0, s.height}), tint, {0, 0}},
                                {nodeToWorld.apply({s.width, s.height}), tint, {1, 0}}};
        renderer.drawQuad(texture_.get(), quad, blend_);
        return;
    }

    const float scale = texture_->scale();
    const float rx = rect_.origin.x * scale, ry = rect_.origin.y * scale;
    const float rw = rect_.size.width * scale, rh = rect_.size.height * scale;
    const PixelToNode toNode{rx, ry, scale, rect_.size.width, rect_.size.height, flipX_, flipY_};

    // Only the part of the picture that is not fully transparent: the opaque hull for the whole
    // picture, else the opaque bounds (grown by a pixel for filtering) inside the rectangle.
    Vec2 poly[8];
    std::size_t n = 0;
    // The hull is measured on the full picture, so it fits only a rectangle covering all of it;
    // half a pixel of slack absorbs rounding from points.
    const bool whole = rx <= 0.5f && ry <= 0.5f && rw >= tw - 0.5f && rh >= th - 0.5f;
    if (whole) {
        const auto& hull = texture_->opaqueHull();
        n = std::min<std::size_t>(hull.size(), 8);
        std::copy(hull.begin(), hull.begin() + static_cast<std::ptrdiff_t>(n), poly);
    } else {
        const PixelRect& o = texture_->opaqueBounds();
        if (o.empty()) return;
        // Clamping to the rectangle keeps neighbouring pixels of the texture out. With rx 32, rw
        // 32 and opaque pixels 40 to 49, x runs from 39 to 51.
        const float x0 = std::max(rx, static_cast<float>(o.x - 1));
        const float y0 = std::max(ry, static_cast<float>(o.y - 1));
        const float x1 = std::min(rx + rw, static_cast<float>(o.x + o.w + 1));
        const float y1 = std::min(ry + rh, static_cast<float>(o.y + o.h + 1));
        if (x1 <= x0 || y1 <= y0) return;
        poly[0] = {x0, y0};
        poly[1] = {x1, y0};
        poly[2] = {x1, y1};
        poly[3] = {x0, y1};
        n = 4;
    }
    if (n < 3) return;

    Vertex v[8];
    for (std::size_t i = 0; i < n; ++i) {
        // Flips move only the position; the texture coordinate stays with its corner, which
        // mirrors the picture.
        v[i] = {nodeToWorld.apply(toNode(poly[i])), tint, {poly[i].x / tw, poly[i].y / th}};
    }
    int idx[18];
    std::size_t ni = 0;
    // The fan from corner 0 relies on a convex outline. Five corners give (0,1,2), (0,2,3),
    // (0,3,4); eight give six triangles, which fill idx.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        idx[ni++] = 0;
        idx[ni++] = static_cast<int>(i);
        idx[ni++] = static_cast<int>(i + 1);
    }
    renderer.drawTriangles(texture_.get(), v, n, idx, ni, blend_);
}

}  // namespace bk
