#pragma once
// Scene: the root of a tree the director runs. Layer: a full-screen node whose position places
// its lower-left corner. ColorLayer: a layer filled with one colour.
#include "bk/Node.h"

namespace bk {

class Scene : public Node {
public:
    static Ref<Scene> create() { return std::make_shared<Scene>(); }
    Scene();  // sized to the director's visible size, anchor in the middle
};

class Layer : public Node {
public:
    static Ref<Layer> create() { return std::make_shared<Layer>(); }
    Layer();
};

class ColorLayer : public Layer {
public:
    static Ref<ColorLayer> create(Color4B color);
    static Ref<ColorLayer> create(Color4B color, float width, float height);
    ColorLayer() = default;
    void initWithColor(Color4B color, Size size);
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity,
              Color3B color) override;
};

}  // namespace bk
