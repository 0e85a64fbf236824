#pragma once
// ScrollView: a vertical list window. Its content size is the view size; whatever is put in
// its container is drawn clipped to that rectangle and moves with the finger, keeps moving
// after a fling, slowing down frame by frame, and springs back when pulled past either end.
//
// The container's lower-left corner sits at the content offset, in the view's space. The
// offset's y runs from viewHeight - containerHeight (the top of the content shows) to 0 (the
// bottom shows); content shorter than the view rests at its top.
//
//   auto list = bk::ScrollView::create({294, 310});
//   list->setPosition({13, 60});
//   list->getContainer()->setContentSize({294, 10 * 70});
//   for (...) list->getContainer()->addChild(cell);
//   list->setContentOffset({0, list->minContentOffsetY()});   // scrolled to the first cells
//
// Touches: buttons and menus inside the view get their touches as usual. Once a finger that
// began inside the view moves more than kDragThreshold points, the scroll view takes the touch
// over (EventDispatcher::cancelClaims), so the button under the finger is released without
// firing. A touch that catches the content while it is still moving is a stop, never a tap.
// Touches that begin inside the view do not reach nodes behind the scroll view.
#include <deque>
#include <functional>

#include "bk/Node.h"
#include "bk/Touch.h"

namespace bk {

class ScrollView : public Node {
public:
    // A drag longer than this (design points) takes the touch from the buttons inside.
    static constexpr float kDragThreshold = 8.0f;

    static Ref<ScrollView> create();  // 0 x 0 view, an empty container
    // `container` may be null (an empty node is made); it takes the role setContainer gives.
    static Ref<ScrollView> create(Size viewSize, const Ref<Node>& container = nullptr);

    ScrollView();
    ~ScrollView() override;

    void setViewSize(Size size) { setContentSize(size); }
    Size getViewSize() const { return getContentSize(); }

    // The node that scrolls. Its position becomes the content offset and its anchor no longer
    // moves it (its lower-left corner is placed). The previous container is removed.
    void setContainer(const Ref<Node>& container);
    Node* getContainer() const { return container_.get(); }
    // The container's size, for convenience.
    void setContainerSize(Size size);
    Size getContainerSize() const;

    // Animated: eases there over kAnimationTime seconds. Not animated: placed at once, exactly
    // (even outside the bounds).
    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset() const;
    float minContentOffsetY() const;
    float maxContentOffsetY() const;  // 0, or the minimum for content shorter than the view
    // True while the finger drags, the content glides or springs back.
    bool isDragging() const { return dragging_; }
    bool isMoving() const { return mode_ != Mode::Idle; }
    // Whether a world point lies inside the view rectangle.
    bool isInView(Vec2 worldPoint) const;

    // Called after every change of the content offset.
    void setOnScroll(std::function<void(ScrollView*)> fn) { onScroll_ = std::move(fn); }
    void setTouchEnabled(bool on) { touchEnabled_ = on; }
    bool isTouchEnabled() const { return touchEnabled_; }

    void onEnter() override;
    void onExit() override;
    void resume() override;
    void update(float dt) override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity,
               Color3B parentColor) override;

    static constexpr float kAnimationTime = 0.25f;

private:
    enum class Mode { Idle, Gliding, Easing };

    bool touchBegan(Touch* t);
    void touchMoved(Touch* t);
    void touchEnded(Touch* t, bool cancelled);
    void dragBy(float dy);
    void placeContainer(Vec2 offset);
    void startEasing(Vec2 target, float duration);
    void settle();  // springs back if out of bounds, else stops
    void dropStaleTouch(int beganId = -1);

    Ref<Node> container_;
    Ref<Node> touchNode_;  // in front of the content, so the view sees touches first
    Ref<SingleTouchListener> listener_;
    Ref<SingleTouchListener> backstop_;  // behind the content: keeps touches from what is behind

    bool touchEnabled_ = true;
    int touchId_ = -1;
    bool dragging_ = false;
    bool caughtMoving_ = false;
    Vec2 lastPoint_;
    Mode mode_ = Mode::Idle;
    float velocity_ = 0;  // points per second, y
    Vec2 easeFrom_, easeTo_;
    float easeTime_ = 0, easeDuration_ = 0;
    float clock_ = 0;  // the sum of frame times seen, for stamping moves
    struct Sample {
        float time;
        float dy;
    };
    std::deque<Sample> samples_;
    std::function<void(ScrollView*)> onScroll_;
};

// True when a touch at `worldPoint` can reach `node`: the node and all its ancestors are
// visible and no scroll view above it clips the point away. Widgets hit-test with it.
bool canTouchAt(const Node& node, Vec2 worldPoint);

}  // namespace bk
