#include "bk/Scene.h"

#include "bk/Director.h"

namespace bk {

Scene::Scene() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::getInstance().getWinSize());
}

Layer::Layer() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::getInstance().getWinSize());
}

Ref<ColorLayer> ColorLayer::create(Color4B color) {
    auto layer = std::make_shared<ColorLayer>();
    layer->initWithColor(color, Director::getInstance().getWinSize());
    return layer;
}

Ref<ColorLayer> ColorLayer::create(Color4B color, float width, float height) {
    auto layer = std::make_shared<ColorLayer>();
    layer->initWithColor(color, {width, height});
    return layer;
}

void ColorLayer::initWithColor(Color4B color, Size size) {
    setColor(color.rgb());
    setOpacity(color.a);
    setContentSize(size);
}

}  // namespace bk
