#pragma once
// Scene: the root of a tree the director runs. Layer: a full-screen node whose position places
// its lower-left corner, and which can take touches through virtual callbacks. ColorLayer: a
// layer filled with one colour.
//
// A layer's touches come in one of two modes, through the director's event dispatcher like any
// listener's (front-most first, paused with the layer, gone with it):
//  - OneByOne: each touch on its own. onTouchBegan returning true claims the touch; only then do
//    its moves and its end (or cancel) come to this layer. A swallowing layer hides the touches
//    it claims from everything behind it.
//  - AllAtOnce (the default): batches of the touches that began, moved, ended or were cancelled
//    in one frame, less those a swallowing listener in front has claimed.
//
//   class Shade : public bk::Layer {
//   public:
//       Shade() {
//           setTouchMode(bk::TouchMode::OneByOne);
//           setSwallowsTouches(true);
//           setTouchEnabled(true);
//       }
//       bool onTouchBegan(bk::Touch*) override { return true; }  // nothing behind gets touches
//       void onTouchEnded(bk::Touch* t) override { close(t->getLocation()); }
//   };
//
//   class Steering : public bk::Layer {   // every finger, in batches
//   public:
//       Steering() { setTouchEnabled(true); }
//       void onTouchesBegan(const bk::Touches& touches) override { ... }
//       void onTouchesEnded(const bk::Touches& touches) override { ... }
//   };
#include "bk/Node.h"
#include "bk/Touch.h"

namespace bk {

enum class TouchMode { AllAtOnce, OneByOne };

class Scene : public Node {
public:
    static Ref<Scene> create() { return std::make_shared<Scene>(); }
    Scene();  // sized to the director's visible size, anchor in the middle
};

class Layer : public Node {
public:
    static Ref<Layer> create() { return std::make_shared<Layer>(); }
    Layer();

    // Off by default. Switching on registers the layer's listener with the dispatcher, switching
    // off takes it away (a touch in flight is forgotten without a cancel).
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return listener_ != nullptr; }
    // Changing the mode while enabled forgets the touches in flight, as switching off and on.
    void setTouchMode(TouchMode mode);
    TouchMode getTouchMode() const { return mode_; }
    // One-by-one mode only: claimed touches are hidden from whatever lies behind.
    void setSwallowsTouches(bool swallows);
    bool isSwallowsTouches() const { return swallows_; }

    // One by one. The default onTouchBegan claims nothing.
    virtual bool onTouchBegan(Touch* touch);
    virtual void onTouchMoved(Touch* touch) { (void)touch; }
    virtual void onTouchEnded(Touch* touch) { (void)touch; }
    virtual void onTouchCancelled(Touch* touch) { (void)touch; }
    // All at once.
    virtual void onTouchesBegan(const Touches& touches) { (void)touches; }
    virtual void onTouchesMoved(const Touches& touches) { (void)touches; }
    virtual void onTouchesEnded(const Touches& touches) { (void)touches; }
    virtual void onTouchesCancelled(const Touches& touches) { (void)touches; }

private:
    Ref<TouchListener> makeListener();

    TouchMode mode_ = TouchMode::AllAtOnce;
    bool swallows_ = false;
    Ref<TouchListener> listener_;  // set while touches are enabled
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
