/*
 * Implements touch menus: items that can be selected, activated and disabled, and a menu that
 * follows one touch at a time across them. A touch that begins on an enabled item is tracked by
 * its id; moving selects or unselects that item, and lifting the finger over it runs its callback.
 * Items show their state through updateLook(), which picks a picture or falls back to a tint. The
 * menu is idle when touchId_ is -1, and release() is the way back to that state.
 */
#include "bk/Menu.h"

#include <algorithm>

#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/ScrollView.h"
#include "bk/Sprite.h"

namespace bk {

// --- MenuItem ------------------------------------------------------------------------------------

MenuItem::MenuItem() {
    setAnchorPoint({0.5f, 0.5f});
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
}

void MenuItem::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Cleared before updateLook() so that an item disabled under a finger does not come back
    // highlighted when enabled again.
    if (!enabled_) selected_ = false;
    updateLook();
}

void MenuItem::selected() {
    selected_ = true;
    updateLook();
}

void MenuItem::unselected() {
    selected_ = false;
    updateLook();
}

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    // The callback may remove this item or replace its own callback.
    Ref<Node> hold = shared_from_this();
    // A copy is run because replacing the stored callback from inside would destroy the function
    // still executing.
    Callback callback = callback_;
    callback(this);
}

// The point is taken into the item's own space, so the rectangle test holds for moved, scaled or
// rotated items. An item without an area cannot be hit.
bool MenuItem::hitTest(Vec2 worldPoint) const {
    const Size size = getContentSize();
    if (size.width <= 0 || size.height <= 0) return false;
    return canTouchAt(*this, worldPoint) &&
           Rect{0, 0, size.width, size.height}.containsPoint(convertToNodeSpace(worldPoint));
}

// --- MenuItemSprite ------------------------------------------------------------------------------

MenuItemSprite::MenuItemSprite() {
    // The pictures hang under a node of their own, so the state tint set there leaves the item's
    // own colour to the caller.
    face_ = Node::create();
    face_->setCascadeOpacityEnabled(true);
    face_->setCascadeColorEnabled(true);
    addChild(face_);
}

Ref<MenuItemSprite> MenuItemSprite::create(const Ref<Node>& normal, const Ref<Node>& selected,
                                           Callback callback) {
    return create(normal, selected, nullptr, std::move(callback));
}

Ref<MenuItemSprite> MenuItemSprite::create(const Ref<Node>& normal, const Ref<Node>& selected,
                                           const Ref<Node>& disabled, Callback callback) {
    auto item = std::make_shared<MenuItemSprite>();
    item->setNormalImage(normal);
    item->setSelectedImage(selected);
    item->setDisabledImage(disabled);
    item->setCallback(std::move(callback));
    return item;
}

// Puts a picture into one of the three slots and detaches the old one. A picture that already has
// a parent is refused, and the slot is then left empty.
void MenuItemSprite::replace(Ref<Node>& slot, const Ref<Node>& image) {
    if (slot == image) return;
    if (slot) slot->removeFromParent();
    slot.reset();
    if (image && image->getParent()) {
        log("MenuItemSprite: the picture already has a parent; ignored");
    } else if (image) {
        slot = image;
        // Anchor and position at zero put the picture's lower left corner on the item's, whose
        // size comes from the normal picture.
        image->setAnchorPoint({0, 0});
        image->setPosition({0, 0});
        face_->addChild(image);
    }
    updateLook();
}

void MenuItemSprite::setNormalImage(const Ref<Node>& image) {
    replace(normalImage_, image);
    // Only the normal picture sets the size, so the touch area stays the same in every state.
    setContentSize(normalImage_ ? normalImage_->getContentSize() : Size{});
}

void MenuItemSprite::setSelectedImage(const Ref<Node>& image) {
    replace(selectedImage_, image);
}
void MenuItemSprite::setDisabledImage(const Ref<Node>& image) {
    replace(disabledImage_, image);
}

// Disabled takes precedence over selected. A tint is used only when the state has no picture of
// its own and the normal one stands in.
void MenuItemSprite::updateLook() {
    Node* shown = normalImage_.get();
    Color3B tint = Color3B::white();
    if (!isEnabled()) {
        if (disabledImage_)
            shown = disabledImage_.get();
        else
            tint = kDisabledTint;
    } else if (isSelected()) {
        if (selectedImage_)
            shown = selectedImage_.get();
        else
            tint = kSelectedTint;
    }
    for (Node* image : {normalImage_.get(), selectedImage_.get(), disabledImage_.get()})
        if (image) image->setVisible(image == shown);
    face_->setColor(tint);
}

// --- MenuItemImage -------------------------------------------------------------------------------

Ref<MenuItemImage> MenuItemImage::create(const std::string& normalFile,
                                         const std::string& selectedFile, Callback callback) {
    return create(normalFile, selectedFile, "", std::move(callback));
}

Ref<MenuItemImage> MenuItemImage::create(const std::string& normalFile,
                                         const std::string& selectedFile,
                                         const std::string& disabledFile, Callback callback) {
    auto item = std::make_shared<MenuItemImage>();
    item->setNormalImage(Sprite::create(normalFile));
    // Without a file name the slot stays empty, and updateLook() tints the normal picture instead.
    if (!selectedFile.empty()) item->setSelectedImage(Sprite::create(selectedFile));
    if (!disabledFile.empty()) item->setDisabledImage(Sprite::create(disabledFile));
    item->setCallback(std::move(callback));
    return item;
}

// --- Menu ----------------------------------------------------------------------------------------

Ref<Menu> Menu::create() {
    return std::make_shared<Menu>();
}

Ref<Menu> Menu::createWithItems(std::initializer_list<Ref<MenuItem>> items) {
    return createWithItems(std::vector<Ref<MenuItem>>(items));
}

Ref<Menu> Menu::createWithItems(const std::vector<Ref<MenuItem>>& items) {
    auto menu = create();
    for (const auto& item : items) menu->addChild(item);
    return menu;
}

Menu::Menu() {
    const Size win = Director::getInstance().getWinSize();
    // The menu's origin is the window's centre, around which the align methods lay out the items.
    setPosition({win.width / 2, win.height / 2});
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);

    listener_ = SingleTouchListener::create();
    listener_->setSwallowTouches(true);
    listener_->onBegan = [this](Touch* t) { return touchBegan(t); };
    listener_->onMoved = [this](Touch* t) { touchMoved(t); };
    listener_->onEnded = [this](Touch* t) { touchEnded(t); };
    listener_->onCancelled = [this](Touch* t) { touchCancelled(t); };
    // Tells whether a point lies on a usable item, without starting to track it.
    listener_->covers = [this](Vec2 p) { return enabled_ && itemAt(p) != nullptr; };
    addTouchListener(listener_);
}

Menu::~Menu() = default;

// Starting at -padding cancels the one gap too many. Two items 40 high with padding 10 give -10 +
// 50 + 50 = 90, so the centres land at 25 and -25. Positions are centres, which suits the middle
// anchor MenuItem sets.
void Menu::alignItemsVertically(float padding) {
    const auto& kids = getChildren();
    float height = kids.empty() ? 0 : -padding;
    for (const auto& c : kids) height += c->getContentSize().height * c->getScaleY() + padding;
    float y = height / 2;
    for (const auto& c : kids) {
        const float h = c->getContentSize().height * c->getScaleY();
        c->setPosition({0, y - h / 2});
        y -= h + padding;
    }
}

// Works the same way from left to right: two items 60 wide with padding 20 give 140, with centres
// at -40 and 40.
void Menu::alignItemsHorizontally(float padding) {
    const auto& kids = getChildren();
    float width = kids.empty() ? 0 : -padding;
    for (const auto& c : kids) width += c->getContentSize().width * c->getScaleX() + padding;
    float x = -width / 2;
    for (const auto& c : kids) {
        const float w = c->getContentSize().width * c->getScaleX();
        c->setPosition({x + w / 2, 0});
        x += w + padding;
    }
}

void Menu::setEnabled(bool enabled) {
    enabled_ = enabled;
    // Dropping the touch here means that lifting the finger later activates nothing.
    if (!enabled_) release();
}

// Null while the finger has slid off the tracked item, although the touch is still followed.
MenuItem* Menu::getSelectedItem() const {
    MenuItem* item = tracked_.get();
    return item && item->isSelected() ? item : nullptr;
}

MenuItem* Menu::itemAt(Vec2 worldPoint) const {
    // Front-most first: the reverse of drawing order.
    std::vector<Node*> kids = sortedChildren();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        // Disabled items are passed over, so an enabled one beneath can still be hit.
        if (item && item->isEnabled() && item->hitTest(worldPoint)) return item;
    }
    return nullptr;
}

void Menu::release() {
    if (MenuItem* item = tracked_.get()) item->unselected();
    tracked_.reset();
    touchId_ = -1;
}

// A touch that ended unseen (while paused) or was forgotten must not keep the menu busy.
void Menu::dropStaleTouch(int beganId) {
    if (touchId_ == -1) return;
    // A touch beginning with the tracked id shows that the earlier one is over.
    if (touchId_ == beganId || !Director::getInstance().events().isTouchDown(touchId_)) release();
}

// Returning true claims the touch. Further touches are declined while one is tracked, so two
// fingers cannot activate two items.
bool Menu::touchBegan(Touch* t) {
    dropStaleTouch(t->getId());
    if (!enabled_ || touchId_ != -1) return false;
    MenuItem* item = itemAt(t->getLocation());
    if (!item) return false;
    tracked_ = Handle<MenuItem>(item);
    touchId_ = t->getId();
    item->selected();
    return true;
}

void Menu::touchMoved(Touch* t) {
    MenuItem* item = tracked_.get();
    if (t->getId() != touchId_ || !item) return;
    // Only the item where the touch began reacts: sliding off unselects it, sliding back selects
    // it again, and other items stay untouched.
    const bool on = item->isEnabled() && item->hitTest(t->getLocation());
    if (on && !item->isSelected()) item->selected();
    if (!on && item->isSelected()) item->unselected();
}

void Menu::touchEnded(Touch* t) {
    if (t->getId() != touchId_) return;
    // The menu returns to idle before the callback runs, because the callback may change or remove
    // the menu; no member is used after activate(). The locked reference keeps the item alive
    // until then.
    Ref<MenuItem> item = tracked_.lock();
    release();
    if (item && enabled_ && item->isEnabled() && item->hitTest(t->getLocation())) item->activate();
}

void Menu::touchCancelled(Touch* t) {
    // A cancelled touch clears the highlight without running the callback.
    if (t->getId() == touchId_) release();
}

void Menu::resume() {
    Layer::resume();
    dropStaleTouch();
}

void Menu::onExit() {
    release();
    Layer::onExit();
}

}  // namespace bk
