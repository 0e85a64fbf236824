/*
 * Runs a push button from one touch listener. Backgrounds and title hang under face_, so a single
 * tint colours them without changing the button's own colour. A press claims a touch id in
 * touchBegan(), is followed in touchMoved() and runs the handlers in touchEnded() only when it
 * lifts inside; touchId_ is -1 while no press is held. Changes of content or size go through
 * layout(), which places the parts and then has updateLook() choose the visible background.
 */
#include "bk/ControlButton.h"

#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/ScrollView.h"

namespace bk {

namespace {
std::size_t slot(ControlState state) {
    return static_cast<std::size_t>(state);
}
}  // namespace

Ref<ControlButton> ControlButton::create() {
    return std::make_shared<ControlButton>();
}

Ref<ControlButton> ControlButton::create(const std::string& backgroundFile) {
    return create(Scale9Sprite::create(backgroundFile));
}

Ref<ControlButton> ControlButton::create(const Ref<Scale9Sprite>& background,
                                         const Ref<LabelTTF>& title) {
    auto button = create();
    button->setBackgroundForState(background, ControlState::Normal);
    button->setTitleLabel(title);
    return button;
}

ControlButton::ControlButton() {
    setAnchorPoint({0.5f, 0.5f});
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    face_ = Node::create();
    face_->setCascadeOpacityEnabled(true);
    face_->setCascadeColorEnabled(true);
    addChild(face_);

    listener_ = SingleTouchListener::create();
    listener_->setSwallowTouches(true);
    listener_->onBegan = [this](Touch* t) { return touchBegan(t); };
    listener_->onMoved = [this](Touch* t) { touchMoved(t); };
    listener_->onEnded = [this](Touch* t) { touchEnded(t); };
    listener_->onCancelled = [this](Touch* t) {
        if (t->getId() == touchId_) cancelTouch();
    };
    // The dispatcher asks this when a press on a listener behind may have become covered; a
    // disabled button covers nothing.
    listener_->covers = [this](Vec2 p) { return enabled_ && hitTest(p); };
    addTouchListener(listener_);
}

// Null empties the state's slot. One sprite cannot serve two states: after the first call face_ is
// its parent, so the second call is refused.
void ControlButton::setBackgroundForState(const Ref<Scale9Sprite>& background, ControlState state) {
    Ref<Scale9Sprite>& current = backgrounds_[slot(state)];
    if (current == background) return;
    if (background && background->getParent()) {
        log("ControlButton: the background already has a parent; ignored");
        return;
    }
    if (current) current->removeFromParent();
    current = background;
    // Backgrounds under the title, whatever order they come in.
    if (current) face_->addChild(current, -1);
    layout();
}

Scale9Sprite* ControlButton::getBackgroundForState(ControlState state) const {
    return backgrounds_[slot(state)].get();
}

void ControlButton::setTitleLabel(const Ref<LabelTTF>& title) {
    if (title_ == title) return;
    if (title && title->getParent()) {
        log("ControlButton: the title already has a parent; ignored");
        return;
    }
    if (title_) title_->removeFromParent();
    title_ = title;
    if (title_) face_->addChild(title_, 1);
    layout();
}

void ControlButton::setTitle(const std::string& text, float fontSize) {
    if (title_) {
        title_->setString(text);
        layout();
    } else {
        setTitleLabel(LabelSystem::create(text, fontSize));
    }
}

void ControlButton::setPreferredSize(Size size) {
    setContentSize(size);
}

void ControlButton::setContentSize(Size size) {
    // From here the size is the caller's, and layout() stops following the content's natural size.
    preferred_ = true;
    Node::setContentSize(size);
    layout();
}

void ControlButton::layout() {
    if (!preferred_) {
        Size natural;
        // The natural size comes from the Normal background, or from the title when there is none.
        if (Scale9Sprite* bg = backgrounds_[slot(ControlState::Normal)].get())
            natural = bg->getContentSize();
        else if (title_)
            natural = title_->getContentSize();
        // The base version is called on purpose: the override would set preferred_ and call
        // layout() again without end.
        Node::setContentSize(natural);
    }
    const Size size = getContentSize();
    const Vec2 middle{size.width / 2, size.height / 2};
    for (auto& bg : backgrounds_) {
        if (!bg) continue;
        bg->setAnchorPoint({0.5f, 0.5f});
        bg->setPosition(middle);
        bg->setPreferredSize(size);
    }
    if (title_) {
        title_->setAnchorPoint({0.5f, 0.5f});
        title_->setPosition(middle);
    }
    updateLook();
}

ControlState ControlButton::getState() const {
    if (!enabled_) return ControlState::Disabled;
    return highlighted_ ? ControlState::Highlighted : ControlState::Normal;
}

// A state with its own background shows it untinted; otherwise the Normal one stands in, tinted
// for Highlighted or Disabled.
void ControlButton::updateLook() {
    const ControlState state = getState();
    Scale9Sprite* shown = backgrounds_[slot(state)].get();
    Color3B tint = Color3B::white();
    if (!shown) {
        shown = backgrounds_[slot(ControlState::Normal)].get();
        if (state == ControlState::Highlighted) tint = kHighlightedTint;
        if (state == ControlState::Disabled) tint = kDisabledTint;
    }
    // With no Normal background to fall back on, shown is null and every background is hidden.
    for (auto& bg : backgrounds_)
        if (bg) bg->setVisible(bg.get() == shown);
    face_->setColor(tint);
}

void ControlButton::addTouchUpInside(Handler handler) {
    if (handler) handlers_.push_back(std::move(handler));
}

void ControlButton::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Forgetting the id drops a held press, so its later end no longer matches and runs no
    // handlers.
    if (!enabled_) touchId_ = -1;
    highlighted_ = false;
    updateLook();
}

void ControlButton::cancelTouch() {
    touchId_ = -1;
    setHighlighted(false);
}

void ControlButton::setHighlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    updateLook();
}

bool ControlButton::hitTest(Vec2 worldPoint) const {
    const Size size = getContentSize();
    if (size.width <= 0 || size.height <= 0) return false;
    return canTouchAt(*this, worldPoint) &&
           Rect{0, 0, size.width, size.height}.containsPoint(convertToNodeSpace(worldPoint));
}

// Lets go of a press whose end never arrived: either the same id is beginning again, or the
// dispatcher no longer has that touch down. Without this, touchId_ would stay set and touchBegan()
// would refuse every other finger.
void ControlButton::dropStaleTouch(int beganId) {
    if (touchId_ == -1) return;
    if (touchId_ == beganId || !Director::getInstance().events().isTouchDown(touchId_))
        cancelTouch();
}

bool ControlButton::touchBegan(Touch* t) {
    dropStaleTouch(t->getId());
    // One finger holds the button at a time. Returning false leaves the touch unclaimed, so
    // listeners behind can still take it.
    if (!enabled_ || touchId_ != -1 || !hitTest(t->getLocation())) return false;
    touchId_ = t->getId();
    setHighlighted(true);
    return true;
}

void ControlButton::touchMoved(Touch* t) {
    if (t->getId() != touchId_) return;
    // Sliding off only removes the highlight; the id is kept, so sliding back in lights the button
    // again.
    setHighlighted(enabled_ && hitTest(t->getLocation()));
}

void ControlButton::touchEnded(Touch* t) {
    if (t->getId() != touchId_) return;
    const bool inside = enabled_ && hitTest(t->getLocation());
    // The press is released before the handlers run, so they see a button that is no longer
    // highlighted.
    cancelTouch();
    if (!inside) return;
    // A handler may remove the button or add handlers to it.
    Ref<Node> hold = shared_from_this();
    std::vector<Handler> handlers = handlers_;
    for (auto& h : handlers) h(this);
}

void ControlButton::resume() {
    Node::resume();
    // The dispatcher calls no callbacks on a paused node, so a press held at the pause may have
    // ended unnoticed.
    dropStaleTouch();
}

void ControlButton::onExit() {
    cancelTouch();
    Node::onExit();
}

}  // namespace bk
