/*
 * Sets up window-sized nodes: scenes, layers that can take touches, and layers that carry a
 * colour. Turning touch on builds a listener for the current mode, and its handlers forward to the
 * layer's own onTouch methods. The mode and the swallow flag are kept in the layer, so they can be
 * set before touch is turned on and outlast each listener.
 */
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

void Layer::setTouchEnabled(bool enabled) {
    // A second enable must stop here: it would overwrite listener_, and the listener already
    // registered could then no longer be removed.
    if (enabled == isTouchEnabled()) return;
    if (enabled) {
        listener_ = makeListener();
        addTouchListener(listener_);
    } else {
        Director::getInstance().events().removeListener(listener_.get());
        listener_.reset();
    }
}

void Layer::setTouchMode(TouchMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    // A listener's type is fixed when it is built, so a mode change while touch is on needs a new
    // one.
    if (isTouchEnabled()) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setSwallowsTouches(bool swallows) {
    swallows_ = swallows;
    // The cast gives null without a listener or with a multi-touch one; makeListener() then
    // applies swallows_ later.
    if (auto* single = dynamic_cast<SingleTouchListener*>(listener_.get()))
        single->setSwallowTouches(swallows);
}

bool Layer::onTouchBegan(Touch*) {
    return false;
}

// The listener lives no longer than the layer: the dispatcher drops a node's listeners when the
// node goes, so `this` in the handlers never dangles.
Ref<TouchListener> Layer::makeListener() {
    if (mode_ == TouchMode::OneByOne) {
        auto single = SingleTouchListener::create();
        single->setSwallowTouches(swallows_);
        single->onBegan = [this](Touch* t) { return onTouchBegan(t); };
        single->onMoved = [this](Touch* t) { onTouchMoved(t); };
        single->onEnded = [this](Touch* t) { onTouchEnded(t); };
        single->onCancelled = [this](Touch* t) { onTouchCancelled(t); };
        return single;
    }
    auto multi = MultiTouchListener::create();
    multi->onBegan = [this](const Touches& t) { onTouchesBegan(t); };
    multi->onMoved = [this](const Touches& t) { onTouchesMoved(t); };
    multi->onEnded = [this](const Touches& t) { onTouchesEnded(t); };
    multi->onCancelled = [this](const Touches& t) { onTouchesCancelled(t); };
    return multi;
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
