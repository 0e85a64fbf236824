#include "bk/ScrollView.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/Maths.h"
#include "bk/Renderer.h"

namespace bk {

namespace {
// Per 1/60 s: how much of the glide speed is kept, inside the bounds and past them.
constexpr float kGlideKeep = 0.95f;
constexpr float kGlideKeepOutside = 0.6f;
constexpr float kStopSpeed = 5.0f;    // points per second: the glide ends below this
constexpr float kFlingSpeed = 30.0f;  // slower releases do not glide
constexpr float kMaxSpeed = 4000.0f;
constexpr float kVelocityWindow = 0.1f;  // seconds of moves the release speed is measured over
constexpr float kBounceTime = 0.3f;
constexpr float kPullResistance = 0.5f;  // share of a drag past a bound that moves the content

float easeOutCubic(float t) {
    const float u = 1 - t;
    return 1 - u * u * u;
}
}  // namespace

Ref<ScrollView> ScrollView::create() {
    return std::make_shared<ScrollView>();
}

Ref<ScrollView> ScrollView::create(Size viewSize, const Ref<Node>& container) {
    auto view = std::make_shared<ScrollView>();
    view->setViewSize(viewSize);
    if (container) view->setContainer(container);
    return view;
}

ScrollView::ScrollView() {
    // Like a layer: the position places the lower-left corner of the view.
    setIgnoreAnchorPointForPosition(true);
    setContainer(Node::create());

    touchNode_ = Node::create();
    addChild(touchNode_, INT_MAX);
    listener_ = SingleTouchListener::create();
    listener_->onBegan = [this](Touch* t) { return touchBegan(t); };
    listener_->onMoved = [this](Touch* t) { touchMoved(t); };
    listener_->onEnded = [this](Touch* t) { touchEnded(t, false); };
    listener_->onCancelled = [this](Touch* t) { touchEnded(t, true); };
    touchNode_->addTouchListener(listener_);

    backstop_ = SingleTouchListener::create();
    backstop_->setSwallowTouches(true);
    backstop_->covers = [this](Vec2 p) { return touchEnabled_ && canTouchAt(*this, p); };
    backstop_->onBegan = [this](Touch* t) { return backstop_->covers(t->getLocation()); };
    addTouchListener(backstop_);
}

ScrollView::~ScrollView() {
    if (Director::instanceIfAlive()) touchNode_->removeTouchListeners();
}

void ScrollView::setContainer(const Ref<Node>& container) {
    if (!container || container == container_) return;
    if (container->getParent()) {
        log("ScrollView: the container already has a parent; ignored");
        return;
    }
    if (container_) container_->removeFromParent();
    container_ = container;
    container_->setIgnoreAnchorPointForPosition(true);
    addChild(container_, 0);
}

void ScrollView::setContainerSize(Size size) {
    container_->setContentSize(size);
}
Size ScrollView::getContainerSize() const {
    return container_->getContentSize();
}

float ScrollView::minContentOffsetY() const {
    return getViewSize().height - container_->getContentSize().height * container_->getScaleY();
}

float ScrollView::maxContentOffsetY() const {
    return std::max(0.0f, minContentOffsetY());
}

Vec2 ScrollView::getContentOffset() const {
    return container_->getPosition();
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (animated) {
        startEasing(offset, kAnimationTime);
        return;
    }
    mode_ = Mode::Idle;
    placeContainer(offset);
}

void ScrollView::placeContainer(Vec2 offset) {
    if (container_->getPosition() == offset) return;
    container_->setPosition(offset);
    if (onScroll_) onScroll_(this);
}

void ScrollView::startEasing(Vec2 target, float duration) {
    mode_ = Mode::Easing;
    velocity_ = 0;
    easeFrom_ = getContentOffset();
    easeTo_ = target;
    easeTime_ = 0;
    easeDuration_ = duration;
}

void ScrollView::settle() {
    velocity_ = 0;
    Vec2 target = getContentOffset();
    target.y = std::clamp(target.y, minContentOffsetY(), maxContentOffsetY());
    if (target == getContentOffset()) {
        mode_ = Mode::Idle;
        return;
    }
    startEasing(target, kBounceTime);
}

bool ScrollView::isInView(Vec2 worldPoint) const {
    const Size view = getViewSize();
    return Rect{0, 0, view.width, view.height}.containsPoint(convertToNodeSpace(worldPoint));
}

// --- lifecycle -----------------------------------------------------------------------------------

void ScrollView::onEnter() {
    Node::onEnter();
    // Someone may have removed every child; the view must still see touches first.
    if (!touchNode_->getParent()) addChild(touchNode_, INT_MAX);
    scheduleUpdate();
}

void ScrollView::resume() {
    Node::resume();
    dropStaleTouch();
}

void ScrollView::onExit() {
    // A touch in flight is forgotten with the scene it belonged to.
    touchId_ = -1;
    dragging_ = caughtMoving_ = false;
    samples_.clear();
    Node::onExit();
}

// --- touches -------------------------------------------------------------------------------------

// A touch that ended unseen (while paused) or was forgotten must not keep the view busy.
void ScrollView::dropStaleTouch(int beganId) {
    if (touchId_ == -1) return;
    if (touchId_ != beganId && Director::getInstance().events().isTouchDown(touchId_)) return;
    touchId_ = -1;
    dragging_ = caughtMoving_ = false;
    samples_.clear();
    settle();
}

bool ScrollView::touchBegan(Touch* t) {
    dropStaleTouch(t->getId());
    if (!touchEnabled_ || isPaused() || !isRunning() || touchId_ != -1) return false;
    if (!canTouchAt(*this, t->getLocation())) return false;
    touchId_ = t->getId();
    lastPoint_ = t->getLocation();
    dragging_ = false;
    caughtMoving_ = mode_ != Mode::Idle;
    mode_ = Mode::Idle;
    velocity_ = 0;
    samples_.clear();
    return true;
}

void ScrollView::touchMoved(Touch* t) {
    if (t->getId() != touchId_ || isPaused()) return;
    Ref<Node> hold = shared_from_this();  // the cancelled handlers may remove us
    const Vec2 p = t->getLocation();
    if (!dragging_) {
        if (!caughtMoving_ && p.distance(t->getStartLocation()) <= kDragThreshold) return;
        dragging_ = true;
        // A drag that stopped moving content follows at once; a fresh one starts where it
        // crossed the threshold, so the content does not jump.
        if (!caughtMoving_) lastPoint_ = p;
        Director::getInstance().events().cancelClaims(touchId_, listener_.get());
    }
    const float dy = p.y - lastPoint_.y;
    lastPoint_ = p;
    dragBy(dy);
    samples_.push_back({clock_, dy});
}

void ScrollView::touchEnded(Touch* t, bool cancelled) {
    if (t->getId() != touchId_) return;
    Ref<Node> hold = shared_from_this();
    touchId_ = -1;
    if (caughtMoving_ && !dragging_ && !cancelled) {
        // The finger only stopped the content: that is not a tap on what lies under it.
        Director::getInstance().events().cancelClaims(t->getId(), listener_.get());
    }
    const bool wasDragging = dragging_;
    dragging_ = caughtMoving_ = false;
    if (!wasDragging || cancelled) {
        samples_.clear();
        settle();
        return;
    }
    const float dy = t->getLocation().y - lastPoint_.y;
    if (dy != 0) {
        dragBy(dy);
        samples_.push_back({clock_, dy});
    }
    // Speed over the moves of the last moment: a finger that rested before lifting has none.
    float sum = 0, oldest = clock_;
    for (const Sample& s : samples_) {
        if (s.time < clock_ - kVelocityWindow) continue;
        sum += s.dy;
        oldest = std::min(oldest, s.time);
    }
    samples_.clear();
    float frame = Director::getInstance().getDeltaTime();
    if (frame <= 0) frame = 1.0f / 60;
    const float speed = std::clamp(sum / (clock_ - oldest + frame), -kMaxSpeed, kMaxSpeed);
    if (std::fabs(speed) >= kFlingSpeed) {
        mode_ = Mode::Gliding;
        velocity_ = speed;
    } else {
        settle();
    }
}

void ScrollView::dragBy(float dy) {
    const float lo = minContentOffsetY(), hi = maxContentOffsetY();
    const float y = getContentOffset().y;
    float next = y + dy;
    // Past a bound the content follows the finger at a reduced rate, up to half the view.
    if (next > hi && dy > 0) next = std::max(y, hi) + (next - std::max(y, hi)) * kPullResistance;
    if (next < lo && dy < 0) next = std::min(y, lo) + (next - std::min(y, lo)) * kPullResistance;
    const float reach = getViewSize().height / 2;
    next = std::clamp(next, lo - reach, hi + reach);
    placeContainer({getContentOffset().x, next});
}

// --- frame ---------------------------------------------------------------------------------------

void ScrollView::update(float dt) {
    clock_ += dt;
    while (!samples_.empty() && samples_.front().time < clock_ - 2 * kVelocityWindow)
        samples_.pop_front();
    if (dt <= 0) return;

    if (mode_ == Mode::Gliding) {
        Vec2 offset = getContentOffset();
        offset.y += velocity_ * dt;
        const float lo = minContentOffsetY(), hi = maxContentOffsetY();
        const bool goingOut = (offset.y < lo && velocity_ < 0) || (offset.y > hi && velocity_ > 0);
        velocity_ *= maths::pow(goingOut ? kGlideKeepOutside : kGlideKeep, dt * 60);
        const float reach = getViewSize().height / 2;
        offset.y = std::clamp(offset.y, lo - reach, hi + reach);
        placeContainer(offset);
        if (std::fabs(velocity_) < kStopSpeed || offset.y <= lo - reach || offset.y >= hi + reach)
            settle();
    } else if (mode_ == Mode::Easing) {
        easeTime_ += dt;
        const float k = easeDuration_ > 0 ? std::min(1.0f, easeTime_ / easeDuration_) : 1.0f;
        placeContainer(k >= 1 ? easeTo_ : easeFrom_ + (easeTo_ - easeFrom_) * easeOutCubic(k));
        if (k >= 1) mode_ = Mode::Idle;
    }
}

// --- drawing -------------------------------------------------------------------------------------

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentToWorld,
                       uint8_t parentOpacity, Color3B parentColor) {
    if (!isVisible()) return;
    const Size view = getViewSize();
    renderer.pushClip(parentToWorld * nodeToParentTransform(), {0, 0, view.width, view.height});
    Node::visit(renderer, parentToWorld, parentOpacity, parentColor);
    renderer.popClip();
}

bool canTouchAt(const Node& node, Vec2 worldPoint) {
    for (const Node* n = &node; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
        if (auto* view = dynamic_cast<const ScrollView*>(n); view && !view->isInView(worldPoint))
            return false;
    }
    return true;
}

}  // namespace bk
