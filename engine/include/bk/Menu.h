#pragma once
// Menu: a layer holding menu items, placed by default with its origin at the centre of the
// visible area, so items are positioned relative to the centre. One touch at a time: a touch
// that begins on an enabled, visible item is claimed and swallowed; the item shows as selected
// while the finger is on it and its callback runs when the finger is lifted on it. Touches
// elsewhere pass on to what lies behind.
//
// MenuItemSprite shows a normal picture, and while pressed the selected one (or the normal one
// darkened when there is none); when disabled, the disabled one (or the normal one greyed). Its
// content size is the normal picture's size and its anchor the middle. MenuItemImage makes the
// pictures from files.
//
//   auto play = bk::MenuItemImage::create("play.png", "play_down.png",
//                                         [this](bk::Node*) { startGame(); });
//   auto quit = bk::MenuItemImage::create("quit.png", "", [](bk::Node*) { ... });
//   auto menu = bk::Menu::createWithItems({play, quit});
//   menu->alignItemsVertically(10);   // stacked, centred on the menu's origin
//   scene->addChild(menu, 5);
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "bk/Scene.h"
#include "bk/Touch.h"

namespace bk {

class MenuItem : public Node {
public:
    using Callback = std::function<void(Node* sender)>;

    MenuItem();

    void setCallback(Callback callback) { callback_ = std::move(callback); }
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return selected_; }

    // The pressed look on and off; the menu calls them as the finger comes and goes.
    virtual void selected();
    virtual void unselected();
    // Runs the callback, with this item as the sender, when the item is enabled.
    virtual void activate();

    // Whether a touch at `worldPoint` lands on the item: inside its content rectangle, and not
    // hidden by itself, an ancestor or a clipping scroll view.
    bool hitTest(Vec2 worldPoint) const;

protected:
    virtual void updateLook() {}

private:
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

class MenuItemSprite : public MenuItem {
public:
    static Ref<MenuItemSprite> create(const Ref<Node>& normal, const Ref<Node>& selected,
                                      Callback callback);
    static Ref<MenuItemSprite> create(const Ref<Node>& normal, const Ref<Node>& selected,
                                      const Ref<Node>& disabled, Callback callback);

    MenuItemSprite();

    // Each picture is placed with its lower-left corner on the item's; null removes it.
    void setNormalImage(const Ref<Node>& image);  // also sets the item's content size
    void setSelectedImage(const Ref<Node>& image);
    void setDisabledImage(const Ref<Node>& image);
    Node* getNormalImage() const { return normalImage_.get(); }
    Node* getSelectedImage() const { return selectedImage_.get(); }
    Node* getDisabledImage() const { return disabledImage_.get(); }

    // Tints of the normal picture standing in for a missing selected or disabled one.
    static constexpr Color3B kSelectedTint{150, 150, 150};
    static constexpr Color3B kDisabledTint{110, 110, 110};

protected:
    void updateLook() override;

private:
    void replace(Ref<Node>& slot, const Ref<Node>& image);

    Ref<Node> face_;  // holds the pictures; its colour is the stand-in tint
    Ref<Node> normalImage_, selectedImage_, disabledImage_;
};

class MenuItemImage : public MenuItemSprite {
public:
    // An empty selected (or disabled) file means: use the normal picture, tinted.
    static Ref<MenuItemImage> create(const std::string& normalFile, const std::string& selectedFile,
                                     Callback callback);
    static Ref<MenuItemImage> create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, Callback callback);
};

class Menu : public Layer {
public:
    static Ref<Menu> create();
    static Ref<Menu> createWithItems(std::initializer_list<Ref<MenuItem>> items);
    static Ref<Menu> createWithItems(const std::vector<Ref<MenuItem>>& items);

    Menu();
    ~Menu() override;

    // The children in order of arrival, one above the other (first at the top) or side by side
    // (first at the left), `padding` points apart, centred on the menu's origin.
    void alignItemsVertically(float padding = 5);
    void alignItemsHorizontally(float padding = 5);

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // The item a touch is on, if any.
    MenuItem* getSelectedItem() const;

    void onExit() override;
    void resume() override;

private:
    bool touchBegan(Touch* t);
    void touchMoved(Touch* t);
    void touchEnded(Touch* t);
    void touchCancelled(Touch* t);
    MenuItem* itemAt(Vec2 worldPoint) const;
    void release();
    void dropStaleTouch(int beganId = -1);

    Ref<SingleTouchListener> listener_;
    Handle<MenuItem> tracked_;
    int touchId_ = -1;
    bool enabled_ = true;
};

}  // namespace bk
