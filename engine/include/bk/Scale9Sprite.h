#pragma once
// Scale9Sprite: a nine-slice picture. The cap insets cut the picture into a 3 x 3 grid; at any
// preferred size the four corners keep their size in points, the edges stretch along their
// length and the middle stretches both ways. When the preferred size is smaller than the
// corners together, the corners shrink in proportion so they never overlap. Anchor: the middle.
//
// The cap insets are the centre (stretched) rectangle of the picture in points, origin at the
// picture's top-left corner, y growing downwards. An empty rectangle means the middle third.
//
//   auto panel = bk::Scale9Sprite::create("panel.png", {12, 12, 8, 8});  // 32 x 32 pt picture
//   panel->setPreferredSize({200, 90});   // corners stay 12 x 12 points
//   panel->setPosition({160, 240});
//
// A missing picture logs one line naming the file and draws a magenta placeholder of the
// preferred size; create never returns null.
#include <string>

#include "bk/Node.h"
#include "bk/Renderer.h"
#include "bk/Texture.h"

namespace bk {

class Scale9Sprite : public Node {
public:
    static Ref<Scale9Sprite> create();  // no picture, 0 x 0
    static Ref<Scale9Sprite> create(const std::string& file, const Rect& capInsets = {});
    static Ref<Scale9Sprite> createWithTexture(const Ref<Texture>& texture,
                                               const Rect& capInsets = {});

    Scale9Sprite();

    void setTexture(const Ref<Texture>& texture);  // keeps the preferred size once one is set
    Texture* getTexture() const { return texture_.get(); }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return insets_; }
    // The same insets as distances from each side, in points.
    float getInsetLeft() const;
    float getInsetRight() const;
    float getInsetTop() const;
    float getInsetBottom() const;
    void setInsets(float left, float top, float right, float bottom);
    // The picture's own size in points.
    Size getOriginalSize() const;

    // The drawn size (the content size).
    void setPreferredSize(Size size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity,
              Color3B color) override;

private:
    Ref<Texture> texture_;
    Rect insets_;
};

}  // namespace bk
