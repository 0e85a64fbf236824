#pragma once
// Sprite: a node that draws a picture, or a rectangle of it. Its content size is the rectangle's
// size in points and its anchor point is the middle. Colour and opacity tint the picture; flips
// mirror it inside its content box; the blend mode picks straight alpha or additive.
//
// Rectangles of a picture are in points with their origin at the picture's top-left corner
// and y growing downwards, as picture editors and atlases count them.
//
//   auto coin = bk::Sprite::create("coin.png");                  // 17.5 x 17 points
//   auto tile = bk::Sprite::create("atlas.png", {0, 0, 32, 32});  // the top-left 32 x 32 points
//   coin->setPosition({160, 240});
//   coin->setFlippedX(true);
//   coin->setBlendMode(bk::BlendMode::Additive);
//
// A missing picture logs one line naming the file and draws a magenta placeholder of the
// requested rectangle's size (0 x 0 when no rectangle was given); create never returns null.
#include <string>

#include "bk/Node.h"
#include "bk/Renderer.h"
#include "bk/Texture.h"

namespace bk {

class Sprite : public Node {
public:
    static Ref<Sprite> create();  // no picture, 0 x 0
    static Ref<Sprite> create(const std::string& file);
    static Ref<Sprite> create(const std::string& file, const Rect& rectInPoints);
    static Ref<Sprite> createWithTexture(const Ref<Texture>& texture);
    static Ref<Sprite> createWithTexture(const Ref<Texture>& texture, const Rect& rectInPoints);

    Sprite();

    // Shows the whole of `texture` (null: nothing) and takes its size.
    void setTexture(const Ref<Texture>& texture);
    // Loads `file` like create(file) does.
    void setTexture(const std::string& file);
    Texture* getTexture() const { return texture_.get(); }
    const Ref<Texture>& texture() const { return texture_; }
    // The part of the picture shown, in points; also sets the content size.
    void setTextureRect(const Rect& rectInPoints);
    const Rect& getTextureRect() const { return rect_; }

    void setFlippedX(bool flip) { flipX_ = flip; }
    bool isFlippedX() const { return flipX_; }
    void setFlippedY(bool flip) { flipY_ = flip; }
    bool isFlippedY() const { return flipY_; }
    void setBlendMode(BlendMode mode) { blend_ = mode; }
    BlendMode getBlendMode() const { return blend_; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity,
              Color3B color) override;

private:
    Ref<Texture> texture_;
    Rect rect_;
    bool flipX_ = false, flipY_ = false;
    BlendMode blend_ = BlendMode::Normal;
};

}  // namespace bk
