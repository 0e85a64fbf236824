#pragma once
// Node: the element of the scene graph. A node has a transform (position, anchor point,
// content size, scale, clockwise rotation), visibility, opacity and colour (optionally
// cascading to its children), a tag, and children drawn by z-order then order of arrival.
// Its actions, schedules and touch listeners live in the director's services and stop
// when the node is paused, leaves the running scene, or is cleaned up.
//
//   auto ship = bk::Node::create();
//   ship->setPosition({160, 240});
//   scene->addChild(ship, 2, kShipTag);
//   ship->runAction(bk::RotateBy::create(1.0f, 90));
#include <functional>
#include <string>
#include <vector>

#include "bk/Geometry.h"
#include "bk/Ref.h"

namespace bk {

class Action;
class Renderer;
class TouchListener;

using ScheduleFn = std::function<void(float dt)>;
constexpr unsigned kRepeatForever = 0xFFFFFFFEu;

class Node : public std::enable_shared_from_this<Node> {
public:
    static Ref<Node> create() { return std::make_shared<Node>(); }
    template <class T, class... Args>
    static Ref<T> make(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // --- transform ---------------------------------------------------------------
    void setPosition(Vec2 p) {
        position_ = p;
        transformDirty_ = true;
    }
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2{x, position_.y}); }
    void setPositionY(float y) { setPosition(Vec2{position_.x, y}); }
    void setAnchorPoint(Vec2 a) {
        anchor_ = a;
        transformDirty_ = true;
    }
    Vec2 getAnchorPoint() const { return anchor_; }
    Vec2 getAnchorPointInPoints() const {
        return {anchor_.x * size_.width, anchor_.y * size_.height};
    }
    virtual void setContentSize(Size s) {
        size_ = s;
        transformDirty_ = true;
    }
    Size getContentSize() const { return size_; }
    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy) {
        scaleX_ = sx;
        scaleY_ = sy;
        transformDirty_ = true;
    }
    void setScaleX(float s) { setScale(s, scaleY_); }
    void setScaleY(float s) { setScale(scaleX_, s); }
    float getScale() const { return scaleX_; }  // meaningful when x and y agree
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    void setRotation(float degrees) {  // clockwise-positive
        rotation_ = degrees;
        transformDirty_ = true;
    }
    float getRotation() const { return rotation_; }
    // When set (layers, scenes), the position places the lower-left corner and the anchor is
    // only the pivot of scaling and rotation.
    void setIgnoreAnchorPointForPosition(bool ignore) {
        ignoreAnchor_ = ignore;
        transformDirty_ = true;
    }
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

    AffineTransform nodeToParentTransform() const;
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    // The same, measured from the anchor point instead of the lower-left corner.
    Vec2 convertToWorldSpaceAR(Vec2 nodePoint) const;
    Vec2 convertToNodeSpaceAR(Vec2 worldPoint) const;
    // Content rectangle through the node's transform, in the parent's space.
    Rect getBoundingBox() const;

    // --- appearance --------------------------------------------------------------
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }
    virtual void setColor(Color3B c) { color_ = c; }
    Color3B getColor() const { return color_; }
    // When enabled, this node's displayed opacity / colour multiplies into its children's.
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeColorEnabled(bool on) { cascadeColor_ = on; }
    bool isCascadeColorEnabled() const { return cascadeColor_; }
    uint8_t getDisplayedOpacity() const;
    Color3B getDisplayedColor() const;

    // --- tree ----------------------------------------------------------------------
    void addChild(const Ref<Node>& child);
    void addChild(const Ref<Node>& child, int z);
    void addChild(const Ref<Node>& child, int z, int tag);
    Node* getChildByTag(int tag) const;  // direct children only; null when none
    const std::vector<Ref<Node>>& getChildren() const { return children_; }
    std::size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    // Cleanup stops the node's (and its subtree's) actions and schedules.
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup);
    void reorderChild(Node* child, int z);
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return z_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& getName() const { return name_; }
    // Children in drawing order (z, then order of arrival).
    std::vector<Node*> sortedChildren() const;

    // --- lifecycle -------------------------------------------------------------------
    // onEnter/onExit run when the node joins or leaves the running scene; they resume and
    // pause its actions, schedules and listeners. Overrides must call the base.
    virtual void onEnter();
    virtual void onExit();
    virtual void cleanup();  // stops actions and schedules of the whole subtree
    bool isRunning() const { return running_; }

    // --- actions -------------------------------------------------------------------------
    Action* runAction(const Ref<Action>& action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    // --- schedules -----------------------------------------------------------------------
    // Per-frame update: calls update(dt) every frame.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt) { (void)dt; }
    // `fn` every `interval` seconds (0 = every frame), called with the time since its previous
    // call. Scheduling an existing key again only changes its interval.
    void schedule(const std::string& key, ScheduleFn fn, float interval = 0.0f,
                  unsigned repeat = kRepeatForever, float delay = 0.0f);
    void scheduleOnce(const std::string& key, ScheduleFn fn, float delay);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();  // including the per-frame update
    bool isScheduled(const std::string& key) const;

    // --- pausing ---------------------------------------------------------------------------
    // Stops (and restarts) this node's own actions, schedules and touch listeners only.
    virtual void pause();
    virtual void resume();
    bool isPaused() const { return paused_; }

    // --- touches -----------------------------------------------------------------------------
    // The listener follows this node: front-most node first, paused with it, removed with it.
    void addTouchListener(const Ref<TouchListener>& listener);
    void removeTouchListeners();

    // --- drawing -------------------------------------------------------------------------------
    // Draws the subtree: negative-z children, then this node, then the others.
    virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld,
                       uint8_t parentOpacity, Color3B parentColor);
    // Draws this node alone with its world transform and displayed opacity/colour.
    virtual void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity,
                      Color3B color);

    // Order-of-arrival stamp, for stable z sorting and front-most-first touch order.
    unsigned long orderOfArrival() const { return arrival_; }

private:
    void detachChild(std::size_t index, bool cleanup);
    // The last owner let go and the destructors are running.
    bool isBeingDestroyed() const;
    // Children already stand in drawing order (the usual case): no sorted copy is needed.
    bool childrenInDrawOrder() const;
    // False (and an engine-misuse report) when `what` cannot be started on this node any more.
    bool usable(const char* what) const;

    Vec2 position_;
    Vec2 anchor_{0, 0};
    Size size_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    bool ignoreAnchor_ = false;
    // nodeToParentTransform, remade only after one of the values above changed.
    mutable bool transformDirty_ = true;
    mutable AffineTransform toParent_;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3B color_;
    bool cascadeOpacity_ = false, cascadeColor_ = false;
    int tag_ = -1;
    int z_ = 0;
    unsigned long arrival_ = 0;
    std::string name_;
    Node* parent_ = nullptr;  // the parent owns us; cleared when we leave it
    std::vector<Ref<Node>> children_;
    bool running_ = false;
    bool paused_ = false;
    bool hasListeners_ = false;
};

}  // namespace bk
