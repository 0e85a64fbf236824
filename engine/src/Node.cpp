/*
 * Implements a tree of nodes in which a parent owns its children through counted references and a
 * child knows its parent by a plain pointer. Transforms, colour and opacity combine along that
 * chain, both in the query methods and in visit, which walks the tree to draw it. addChild and
 * detachChild link and unlink nodes and drive onEnter and onExit, which resume and pause what
 * belongs to the node. Actions, callbacks and touch listeners live in the Director's managers with
 * the node as their key, so the methods for them mostly forward. A node that is not running hands
 * new work over paused, and onEnter later sets it going.
 */
#include "bk/Node.h"

#include <algorithm>

#include "bk/Assert.h"
#include "bk/Director.h"
#include "bk/Log.h"

namespace bk {

namespace {
// Shared by all nodes. Each add or reorder takes the next number, so among children of equal z the
// latest one sorts last and is drawn on top.
unsigned long g_nextArrival = 1;

// Treats both bytes as fractions of 255 and rounds to the nearest: 255 leaves the other value as
// it is, and 128 with 128 gives (16384 + 127) / 255 = 64. The product is computed as int, so it
// cannot overflow.
uint8_t mulByte(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((a * b + 127) / 255);
}
}  // namespace

Node::Node() = default;

// Children can outlive the parent through other references, so their back pointers are cleared
// first. The managers are keyed by this address and must forget it; with no Director left there is
// nothing to unregister from.
Node::~Node() {
    for (auto& child : children_) child->parent_ = nullptr;
    if (Director* d = Director::instanceIfAlive()) {
        d->actions().removeAllActionsFromTarget(this);
        d->scheduler().unscheduleAll(this);
        if (hasListeners_) d->events().removeListenersForNode(this);
    }
}

// --- transform -----------------------------------------------------------------------------------

AffineTransform Node::nodeToParentTransform() const {
    // The matrix is kept until transformDirty_ is set, so whatever changes position, scale,
    // rotation, anchor or size has to set that flag.
    if (!transformDirty_) return toParent_;
    const Vec2 anchorPts = getAnchorPointInPoints();
    Vec2 pos = position_;
    // position_ then places the node's own origin instead of its anchor, while rotation and
    // scaling still turn about the anchor.
    if (ignoreAnchor_) pos += anchorPts;
    // translation(pos) * rotation * scaling * translation(-anchor), multiplied out: the same
    // values as the products (their other terms are exact zeros and ones), without the products.
    AffineTransform t = rotation_ != 0 ? AffineTransform::rotationClockwise(rotation_)
                                       : AffineTransform::identity();
    // Scaling comes before rotation, so it multiplies whole columns: a and b by scaleX_, c and d
    // by scaleY_.
    if (scaleX_ != 1 || scaleY_ != 1) {
        t.a *= scaleX_;
        t.b *= scaleX_;
        t.c *= scaleY_;
        t.d *= scaleY_;
    }
    t.tx = pos.x;
    t.ty = pos.y;
    // Shifts the result so that the anchor lands on pos. With anchor (50, 20), scale 2, no
    // rotation and pos (100, 100), tx is -100 + 100 = 0 and ty is -40 + 100 = 60; the anchor then
    // maps to (100, 100).
    if (anchorPts.x != 0 || anchorPts.y != 0) {
        t.tx = t.a * -anchorPts.x + t.c * -anchorPts.y + pos.x;
        t.ty = t.b * -anchorPts.x + t.d * -anchorPts.y + pos.y;
    }
    toParent_ = t;
    transformDirty_ = false;
    return t;
}

// Goes from the node up to the top, putting each ancestor's matrix on the left, so the node's own
// transform is applied to a point first.
AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToWorldSpace(Vec2 p) const {
    return nodeToWorldTransform().apply(p);
}
Vec2 Node::convertToNodeSpace(Vec2 p) const {
    return worldToNodeTransform().apply(p);
}
// The point is measured from the anchor, so the anchor is added before mapping;
// convertToNodeSpaceAR subtracts it after mapping.
Vec2 Node::convertToWorldSpaceAR(Vec2 p) const {
    return convertToWorldSpace(p + getAnchorPointInPoints());
}
Vec2 Node::convertToNodeSpaceAR(Vec2 p) const {
    return convertToNodeSpace(p) - getAnchorPointInPoints();
}

// Covers the node's own content size in its parent's space; children do not widen it.
Rect Node::getBoundingBox() const {
    return nodeToParentTransform().apply(Rect{0, 0, size_.width, size_.height});
}

// --- appearance ----------------------------------------------------------------------------------

uint8_t Node::getDisplayedOpacity() const {
    // The walk ends at the first parent that does not cascade, and ancestors above it no longer
    // count even if they cascade themselves. This matches visit, which passes 255 down from such a
    // parent.
    uint8_t o = opacity_;
    for (const Node* p = parent_; p && p->cascadeOpacity_; p = p->parent_)
        o = mulByte(o, p->opacity_);
    return o;
}

Color3B Node::getDisplayedColor() const {
    Color3B c = color_;
    for (const Node* p = parent_; p && p->cascadeColor_; p = p->parent_) {
        c = {mulByte(c.r, p->color_.r), mulByte(c.g, p->color_.g), mulByte(c.b, p->color_.b)};
    }
    return c;
}

// --- tree ----------------------------------------------------------------------------------------

void Node::addChild(const Ref<Node>& child) {
    // The tests for null only avoid reading through it here; the three-argument overload reports
    // it.
    addChild(child, child ? child->z_ : 0, child ? child->tag_ : -1);
}
void Node::addChild(const Ref<Node>& child, int z) {
    addChild(child, z, child ? child->tag_ : -1);
}

// All checks come before the first change, so a refused child and this node stay exactly as they
// were.
void Node::addChild(const Ref<Node>& child, int z, int tag) {
    if (!BK_ASSERT(child, "addChild: null child; ignored")) return;
    if (!BK_ASSERT(!child->parent_, "addChild: %s; ignored",
                   child->parent_ == this ? "the node was added here already"
                                          : "the node already has a parent"))
        return;
    // Starts at this node, so adding a node to itself is caught too. A cycle would make the upward
    // walks endless and keep its nodes owning each other for good.
    for (const Node* p = this; p; p = p->parent_) {
        if (!BK_ASSERT(p != child.get(), "addChild: a node cannot be its own descendant; ignored"))
            return;
    }
    child->z_ = z;
    child->tag_ = tag;
    child->arrival_ = g_nextArrival++;
    child->parent_ = this;
    children_.push_back(child);
    // The child is fully linked before it enters, so its onEnter can use its parent. Under a node
    // that is not running it waits for that node's own onEnter.
    if (running_) child->onEnter();
}

Node* Node::getChildByTag(int tag) const {
    for (const auto& c : children_)
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

// The parent may hold the last reference, so the node can be gone when this returns.
void Node::removeFromParentAndCleanup(bool cleanupToo) {
    if (parent_) parent_->removeChild(this, cleanupToo);
}

void Node::removeChild(Node* child, bool cleanupToo) {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child) {
            detachChild(i, cleanupToo);
            return;
        }
    }
}

void Node::removeChildByTag(int tag, bool cleanupToo) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanupToo);
}

// Works from the back, so nothing has to shift, and tests the list afresh each time because an
// onExit may change it.
void Node::removeAllChildrenWithCleanup(bool cleanupToo) {
    while (!children_.empty()) detachChild(children_.size() - 1, cleanupToo);
}

// onExit and cleanup run while parent_ is still set, so they can reach the parent; the link is cut
// only afterwards.
void Node::detachChild(std::size_t index, bool cleanupToo) {
    Ref<Node> child = children_[index];  // keep it alive while it leaves
    if (child->running_) child->onExit();
    if (cleanupToo) child->cleanup();
    child->parent_ = nullptr;
    // onExit may have changed the list; find the child again unless it is still in place.
    if (index < children_.size() && children_[index] == child) {
        children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
        return;
    }
    // If onExit removed the child itself, nothing is found and no sibling is erased in its place.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) children_.erase(it);
}

// Leaves the list as it is and changes only the sort keys, which visit looks at. The new arrival
// number moves the child behind its equals even when z stays the same.
void Node::reorderChild(Node* child, int z) {
    if (!child || child->parent_ != this) return;
    child->z_ = z;
    child->arrival_ = g_nextArrival++;
}

void Node::setLocalZOrder(int z) {
    if (parent_)
        parent_->reorderChild(this, z);
    else
        z_ = z;
}

// Lets visit skip the copy and the sort when each neighbouring pair is in order already, as with
// children added at one z.
bool Node::childrenInDrawOrder() const {
    for (std::size_t i = 1; i < children_.size(); ++i) {
        const Node* a = children_[i - 1].get();
        const Node* b = children_[i].get();
        if (a->z_ != b->z_ ? a->z_ > b->z_ : a->arrival_ > b->arrival_) return false;
    }
    return true;
}

std::vector<Node*> Node::sortedChildren() const {
    std::vector<Node*> out;
    out.reserve(children_.size());
    for (const auto& c : children_) out.push_back(c.get());
    std::stable_sort(out.begin(), out.end(), [](const Node* a, const Node* b) {
        return a->z_ != b->z_ ? a->z_ < b->z_ : a->arrival_ < b->arrival_;
    });
    return out;
}

// --- lifecycle -----------------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children enter, so that work they start on this node is not handed over as
    // paused.
    running_ = true;
    resume();
    // A child's onEnter may add or remove siblings, so the loop runs over a copy that also keeps
    // them alive. The test skips those that have left or that addChild has entered already.
    std::vector<Ref<Node>> kids = children_;
    for (auto& c : kids)
        if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onExit() {
    pause();
    running_ = false;
    std::vector<Ref<Node>> kids = children_;
    for (auto& c : kids)
        if (c->parent_ == this && c->running_) c->onExit();
}

// Clears actions and callbacks in the whole subtree; touch listeners stay.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    std::vector<Ref<Node>> kids = children_;
    for (auto& c : kids) c->cleanup();
}

// --- actions -------------------------------------------------------------------------------------

bool Node::isBeingDestroyed() const {
    // Once owned (the weak reference shares a control block) and no longer: the last owner let
    // go. A node still in its constructor has never been owned and is fine.
    const std::weak_ptr<const Node> self = weak_from_this(), none;
    // owner_before compares control blocks and works on expired references too. Ordering neither
    // way against an empty one means there was never an owner.
    const bool wasOwned = self.owner_before(none) || none.owner_before(self);
    return wasOwned && self.expired();
}

bool Node::usable(const char* what) const {
    return BK_ASSERT(!isBeingDestroyed(), "%s on a node that is being destroyed; ignored", what);
}

Action* Node::runAction(const Ref<Action>& action) {
    if (!BK_ASSERT(action, "runAction: null action; ignored") || !usable("runAction"))
        return nullptr;
    // On a node that is not running or is paused, the action is added paused and moves once resume
    // is called, by onEnter for instance.
    Director::getInstance().actions().addAction(action, this, !running_ || paused_);
    return action.get();
}

void Node::stopAllActions() {
    Director::getInstance().actions().removeAllActionsFromTarget(this);
}
void Node::stopAction(Action* action) {
    Director::getInstance().actions().removeAction(action);
}
void Node::stopActionByTag(int tag) {
    Director::getInstance().actions().removeActionByTag(tag, this);
}
Action* Node::getActionByTag(int tag) const {
    return Director::getInstance().actions().getActionByTag(tag, const_cast<Node*>(this));
}
std::size_t Node::getNumberOfRunningActions() const {
    return Director::getInstance().actions().numberOfRunningActions(const_cast<Node*>(this));
}

// --- schedules -----------------------------------------------------------------------------------

void Node::scheduleUpdate() {
    if (!usable("scheduleUpdate")) return;
    Director::getInstance().scheduler().scheduleUpdate(this, !running_ || paused_);
}
void Node::unscheduleUpdate() {
    Director::getInstance().scheduler().unscheduleUpdate(this);
}

void Node::schedule(const std::string& key, ScheduleFn fn, float interval, unsigned repeat,
                    float delay) {
    if (!BK_ASSERT(fn, "schedule \"%s\": no function to call; ignored", key.c_str()) ||
        !usable("schedule"))
        return;
    Director::getInstance().scheduler().schedule(this, key, std::move(fn), interval, repeat, delay,
                                                 !running_ || paused_);
}

void Node::scheduleOnce(const std::string& key, ScheduleFn fn, float delay) {
    schedule(key, std::move(fn), 0.0f, 0, delay);
}

void Node::unschedule(const std::string& key) {
    Director::getInstance().scheduler().unschedule(this, key);
}
void Node::unscheduleAllCallbacks() {
    Director::getInstance().scheduler().unscheduleAll(this);
}
bool Node::isScheduled(const std::string& key) const {
    return Director::getInstance().scheduler().isScheduled(this, key);
}

// --- pausing -------------------------------------------------------------------------------------

void Node::pause() {
    // Kept as a flag besides telling the managers, so that actions and callbacks added later start
    // paused too.
    paused_ = true;
    Director& d = Director::getInstance();
    d.actions().pauseTarget(this);
    d.scheduler().pauseTarget(this);
}

void Node::resume() {
    paused_ = false;
    Director& d = Director::getInstance();
    d.actions().resumeTarget(this);
    d.scheduler().resumeTarget(this);
}

// --- touches -------------------------------------------------------------------------------------

void Node::addTouchListener(const Ref<TouchListener>& listener) {
    if (!BK_ASSERT(listener, "addTouchListener: null listener; ignored") ||
        !usable("addTouchListener"))
        return;
    hasListeners_ = true;
    Director::getInstance().events().addListener(listener, this);
}

void Node::removeTouchListeners() {
    if (hasListeners_) Director::getInstance().events().removeListenersForNode(this);
    hasListeners_ = false;
}

// --- drawing -------------------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity,
                 Color3B parentColor) {
    // Hides the whole subtree, since the children are reached only from here.
    if (!visible_) return;
    const AffineTransform world = parentToWorld * nodeToParentTransform();
    const uint8_t opacity = mulByte(opacity_, parentOpacity);
    const Color3B color{mulByte(color_.r, parentColor.r), mulByte(color_.g, parentColor.g),
                        mulByte(color_.b, parentColor.b)};
    // Cascading decides only what the children receive. With opacity 128 and no cascade the node
    // itself is still drawn at 128 times its parent's value, while its children get 255.
    const uint8_t passOpacity = cascadeOpacity_ ? opacity : 255;
    const Color3B passColor = cascadeColor_ ? color : Color3B::white();

    if (childrenInDrawOrder()) {
        // No copy: the list is walked by index, so a draw that changes it cannot run off its end.
        std::size_t i = 0;
        // Children with a negative z are drawn before the node and so lie behind it; the second
        // loop goes on from the same index.
        for (; i < children_.size() && children_[i]->z_ < 0; ++i)
            children_[i]->visit(renderer, world, passOpacity, passColor);
        draw(renderer, world, opacity, color);
        for (; i < children_.size(); ++i)
            children_[i]->visit(renderer, world, passOpacity, passColor);
        return;
    }
    std::vector<Node*> kids = sortedChildren();
    std::size_t i = 0;
    for (; i < kids.size() && kids[i]->z_ < 0; ++i)
        kids[i]->visit(renderer, world, passOpacity, passColor);
    draw(renderer, world, opacity, color);
    for (; i < kids.size(); ++i) kids[i]->visit(renderer, world, passOpacity, passColor);
}

void Node::draw(Renderer&, const AffineTransform&, uint8_t, Color3B) {}

}  // namespace bk
