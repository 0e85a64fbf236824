/*
 * Tests buttons, menus and scroll views by playing finger movements against a running scene and
 * looking at what fired, what is highlighted and where the content went. A shared fixture sends
 * one touch phase a frame; widgets and back listeners record into counters or a log. Much of it is
 * about who owns a touch: a widget claims it on the press, and a scroll view or a covering layer
 * can take it away later, after which lifting the finger must not fire anything. A last test draws
 * offscreen and reads pixels to check clipping.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bk/ControlButton.h"
#include "bk/Menu.h"
#include "bk/Renderer.h"
#include "bk/ScrollView.h"
#include "bk/Sprite.h"
#include "support/Stage.h"

using namespace bk;

namespace {

// A solid picture of `points` (two pixels a point).
Ref<Texture> picture(Size points, Color4B c = {200, 200, 200, 255}) {
    // A size of 35 x 34 points becomes a picture of 70 x 68 pixels, which then measures 35 x 34
    // points again once a widget shows it.
    const int w = static_cast<int>(points.width * 2), h = static_cast<int>(points.height * 2);
    // Four bytes a pixel, in the order red, green, blue, alpha.
    std::vector<uint8_t> px(static_cast<std::size_t>(w * h * 4));
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r;
        px[i + 1] = c.g;
        px[i + 2] = c.b;
        px[i + 3] = c.a;
    }
    return Texture::fromPixels(px.data(), w, h);
}

Ref<ControlButton> makeButton(Size size = {60, 40}) {
    // The button takes its size from the picture, so `size` is also the area that can be touched.
    return ControlButton::create(Scale9Sprite::createWithTexture(picture(size)));
}

Ref<MenuItemSprite> makeItem(std::vector<std::string>& log, const std::string& name,
                             Size size = {50, 30}) {
    // `log` is captured by reference and has to outlive the item, while `name` is copied. No
    // selected picture is given, so such items show selection by a tint.
    return MenuItemSprite::create(Sprite::createWithTexture(picture(size)), nullptr,
                                  [&log, name](Node*) { log.push_back(name); });
}

// Each helper steps the stage after its touch, so every phase gets a frame of its own. The scroll
// tests depend on this, since the speed of a drag comes from movement over frames.
struct Widgets {
    test::Stage stage;
    Ref<Scene> scene = Scene::create();
    std::vector<std::string> log;

    Widgets() { stage.director().runWithScene(scene); }

    // Tests that use two fingers at once pass different ids; the others share finger 0.
    void press(Vec2 p, int id = 0) {
        stage.touch(TouchPhase::Began, id, p);
        stage.step();
    }
    void move(Vec2 p, int id = 0) {
        stage.touch(TouchPhase::Moved, id, p);
        stage.step();
    }
    void lift(Vec2 p, int id = 0) {
        stage.touch(TouchPhase::Ended, id, p);
        stage.step();
    }
    void tap(Vec2 p) {
        press(p);
        lift(p);
    }
    // A vertical drag: one move a frame, `perFrame` points each, then lifted where it got to.
    Vec2 drag(Vec2 from, float perFrame, int frames) {
        press(from);
        Vec2 p = from;
        for (int i = 0; i < frames; ++i) {
            p.y += perFrame;
            move(p);
        }
        // The finger is lifted where the last move left it, without a rest, so a scroll view still
        // has speed to glide with. drag({150, 110}, 60, 6) ends at y 470.
        lift(p);
        return p;
    }
    // A listener behind everything, recording what reaches it.
    void addBackListener() {
        auto node = Node::create();
        // -100 is lower than any other z used in these tests, so a "behind" line means that
        // nothing in front kept the touch.
        scene->addChild(node, -100);
        auto l = SingleTouchListener::create();
        // Claims a touch wherever it lands, without looking at the position.
        l->onBegan = [this](Touch*) {
            log.push_back("behind");
            return true;
        };
        node->addTouchListener(l);
    }
};

}  // namespace

// --- the dispatcher's cancellation hook ----------------------------------------------------------

TEST(Widgets, CancelClaimsTakesTheTouchFromEveryOtherClaimer) {
    Widgets w;
    // The listeners are left at their default of not swallowing, so both of them can claim the
    // same touch.
    auto listen = [&](const std::string& name, int z) {
        auto node = Node::create();
        w.scene->addChild(node, z);
        auto l = SingleTouchListener::create();
        l->onBegan = [](Touch*) { return true; };
        l->onMoved = [&w, name](Touch*) { w.log.push_back(name + " moved"); };
        l->onEnded = [&w, name](Touch*) { w.log.push_back(name + " ended"); };
        l->onCancelled = [&w, name](Touch*) { w.log.push_back(name + " cancelled"); };
        node->addTouchListener(l);
        return l;
    };
    auto front = listen("front", 2);
    listen("back", 1);
    w.press({10, 10}, 4);
    // The listener passed in is the one that keeps its claim. "back" is told at once and then
    // hears neither the move nor the end.
    w.stage.director().events().cancelClaims(4, front.get());
    w.stage.director().events().cancelClaims(99, front.get());  // unknown touch: nothing
    w.move({12, 12}, 4);
    w.lift({12, 12}, 4);
    EXPECT_EQ(w.log, (std::vector<std::string>{"back cancelled", "front moved", "front ended"}));
}

// --- control button ------------------------------------------------------------------------------

TEST(Widgets, ButtonFiresOnlyOnReleaseInside) {
    // `touch` is a script of phases and points played one a frame, and `fires` is the number of
    // handler calls expected after it.
    struct Case {
        const char* name;
        std::vector<std::pair<TouchPhase, Vec2>> touch;
        bool enabled;
        int fires;
    };
    // The button covers (130..190, 220..260).
    const std::vector<Case> cases = {
        {"tap", {{TouchPhase::Began, {160, 240}}, {TouchPhase::Ended, {160, 240}}}, true, 1},
        {"release outside",
         {{TouchPhase::Began, {160, 240}},
          {TouchPhase::Moved, {160, 300}},
          {TouchPhase::Ended, {160, 300}}},
         true,
         0},
        {"out and back in",
         {{TouchPhase::Began, {135, 225}},
          {TouchPhase::Moved, {100, 100}},
          {TouchPhase::Moved, {185, 255}},
          {TouchPhase::Ended, {185, 255}}},
         true,
         1},
        {"began outside, lifted inside",
         {{TouchPhase::Began, {100, 240}},
          {TouchPhase::Moved, {160, 240}},
          {TouchPhase::Ended, {160, 240}}},
         true,
         0},
        {"cancelled",
         {{TouchPhase::Began, {160, 240}}, {TouchPhase::Cancelled, {160, 240}}},
         true,
         0},
        {"disabled", {{TouchPhase::Began, {160, 240}}, {TouchPhase::Ended, {160, 240}}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widgets w;
        auto button = makeButton();
        button->setPosition({160, 240});
        button->setEnabled(c.enabled);
        int fired = 0;
        // The handler is given the button itself as sender, so one handler could serve several
        // buttons.
        button->addTouchUpInside([&](ControlButton* sender) {
            EXPECT_EQ(sender, button.get());
            ++fired;
        });
        w.scene->addChild(button);
        for (const auto& [phase, point] : c.touch) {
            w.stage.touch(phase, 0, point);
            w.stage.step();
        }
        EXPECT_EQ(fired, c.fires);
        // However the touch ended, and also when it was never claimed, no pressed look may remain.
        EXPECT_FALSE(button->isHighlighted());
        EXPECT_FALSE(button->isPressed());
    }
}

// A dialog's shade: takes every touch on it and hides it from what is behind.
class Shade : public Layer {
public:
    // One touch at a time is needed for onTouchBegan to be asked about a single finger, and
    // swallowing is what hides the claimed touch from the nodes behind.
    Shade() {
        setTouchMode(TouchMode::OneByOne);
        setSwallowsTouches(true);
        setTouchEnabled(true);
    }
    bool onTouchBegan(Touch* t) override {
        // The point is brought into the layer's own space, so the rectangle can start at (0, 0)
        // wherever the layer stands. A touch outside it is not claimed and goes on to what lies
        // behind.
        const Size size = getContentSize();
        return Rect{{0, 0}, size}.containsPoint(convertToNodeSpace(t->getLocation()));
    }
};

// A press in progress when a swallowing listener comes in front of it over the finger is
// cancelled: lifting the finger off the shade must not fire the button or item underneath.
TEST(Widgets, HeldButtonOrItemDoesNotFireOnceAShadeCoversIt) {
    // What is added while the finger is already down. Only a swallowing, running listener in front
    // and under the finger should end the press; the other kinds each miss one of these
    // conditions.
    enum class Change { None, Shade, ShadeElsewhere, ShadeBehind, PausedShade, DisabledMenu };
    // `fires` says whether the held button or item still fires when the finger is lifted.
    const struct {
        const char* name;
        Change change;
        bool fires;
    } cases[] = {
        {"nothing added", Change::None, true},
        {"a shade over it", Change::Shade, false},
        {"a small shade elsewhere", Change::ShadeElsewhere, true},
        {"a shade behind it", Change::ShadeBehind, true},
        {"a paused shade", Change::PausedShade, true},
        {"a disabled menu over it", Change::DisabledMenu, true},
    };
    for (bool item : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(item ? "menu item, " : "button, ") + c.name);
            Widgets w;
            // Swallowing listeners in front from the start never cancel: they had their chance.
            auto early = Menu::createWithItems({makeItem(w.log, "early")});
            // Relative to the menu's origin at (160, 240) this puts the item at (60, 40), well
            // away from the finger.
            early->getChildren()[0]->setPosition({-100, -200});
            w.scene->addChild(early, 10);

            // Only one of the two is filled in; a null `button` later tells the checks to look at
            // the menu.
            Ref<ControlButton> button;
            Ref<Menu> menu;
            if (item) {
                menu = Menu::createWithItems({makeItem(w.log, "fired")});
                // The item sits on the menu's origin and covers (135..185, 225..255), so the same
                // finger positions work for it and for the button.
                w.scene->addChild(menu, 1);
            } else {
                button = makeButton();
                button->setPosition({160, 240});
                button->addTouchUpInside([&](ControlButton*) { w.log.push_back("fired"); });
                w.scene->addChild(button, 1);
            }
            // The press and one move come before the change, so the widget already holds the touch
            // when something appears over it.
            w.press({165, 245});
            w.move({166, 246});

            auto shade = std::make_shared<Shade>();
            switch (c.change) {
                case Change::None:
                    break;
                case Change::Shade:
                    w.scene->addChild(shade, 5);
                    break;
                case Change::ShadeElsewhere:
                    // 50 x 50 points are too few to reach the finger at (165, 245), so the shade
                    // would not claim this touch.
                    shade->setContentSize({50, 50});
                    w.scene->addChild(shade, 5);
                    break;
                case Change::ShadeBehind:
                    w.scene->addChild(shade, -5);
                    break;
                case Change::PausedShade:
                    w.scene->addChild(shade, 5);
                    // Paused after it was added: it is in front and under the finger, but it would
                    // not receive touches and so may not take one away.
                    shade->pause();
                    break;
                case Change::DisabledMenu: {
                    // Its item lies right over the finger. If the disabled menu reacted after all,
                    // "over" would turn up in the log.
                    auto over = Menu::createWithItems({makeItem(w.log, "over")});
                    over->setEnabled(false);
                    w.scene->addChild(over, 5);
                    break;
                }
            }
            // One more move is delivered after the change and before the lift, as with a real
            // finger.
            w.move({165, 245});
            w.lift({165, 245});
            EXPECT_EQ(w.log,
                      c.fires ? std::vector<std::string>{"fired"} : std::vector<std::string>{});
            if (button) {
                EXPECT_FALSE(button->isPressed() || button->isHighlighted());
            } else {
                // Also after a cancelled press the menu may not hold on to a selected item.
                EXPECT_EQ(menu->getSelectedItem(), nullptr);
            }
            // The next tap goes to whatever is in front now.
            w.log.clear();
            w.tap({165, 245});
            // Only the full shade keeps a new tap from the widget. The other cases give one line,
            // which also shows that a cancelled or finished press leaves the widget usable.
            EXPECT_EQ(w.log.size(), c.change == Change::Shade ? 0u : 1u);
        }
    }
}

TEST(Widgets, ButtonIsHighlightedWhileTheFingerIsOnItAndSwallowsItsTouch) {
    Widgets w;
    w.addBackListener();
    auto button = makeButton();
    button->setPosition({160, 240});
    w.scene->addChild(button);
    // The colour is read from the background node because the tint is applied there.
    Node* bg = button->getBackgroundForState(ControlState::Normal);

    w.press({160, 240});
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(bg->getDisplayedColor(), ControlButton::kHighlightedTint);
    // Leaving the button ends the highlight but not the claim, so coming back can light it again.
    w.move({160, 400});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(bg->getDisplayedColor(), Color3B::white());
    w.move({160, 241});
    EXPECT_TRUE(button->isHighlighted());
    w.lift({160, 241});
    EXPECT_TRUE(w.log.empty()) << "the listener behind saw a touch the button claimed";

    // A disabled button is grey and lets the touch through.
    button->setEnabled(false);
    EXPECT_EQ(bg->getDisplayedColor(), ControlButton::kDisabledTint);
    // The disabled button does not claim the touch, so it reaches the listener behind.
    w.tap({160, 240});
    EXPECT_EQ(w.log, (std::vector<std::string>{"behind"}));

    // Its own highlighted background replaces the tint.
    button->setEnabled(true);
    auto lit = Scale9Sprite::createWithTexture(picture({10, 10}));
    button->setBackgroundForState(lit, ControlState::Highlighted);
    w.press({160, 240});
    EXPECT_TRUE(lit->isVisible());
    EXPECT_FALSE(bg->isVisible());
    // The special background is shown in its own colours; tinting it as well would apply the
    // effect twice.
    EXPECT_EQ(lit->getDisplayedColor(), Color3B::white());
    w.lift({160, 240});
    EXPECT_TRUE(bg->isVisible());
    EXPECT_FALSE(lit->isVisible());
}

TEST(Widgets, ButtonSizeFollowsThePictureUntilAPreferredSizeIsSet) {
    Widgets w;
    auto button = makeButton({35, 34});
    auto* bg = button->getBackgroundForState(ControlState::Normal);
    EXPECT_EQ(button->getContentSize(), Size(35, 34));
    EXPECT_EQ(button->getAnchorPoint(), Vec2(0.5f, 0.5f));

    button->setPreferredSize({120, 44});
    // From here the size comes from the preferred size instead of the picture, and the background
    // is stretched and centred to match: half of 120 x 44 is (60, 22).
    EXPECT_EQ(button->getContentSize(), Size(120, 44));
    EXPECT_EQ(bg->getPreferredSize(), Size(120, 44));
    EXPECT_EQ(bg->getPosition(), Vec2(60, 22));

    // Touchable over its whole preferred size.
    button->setPosition({160, 240});
    w.scene->addChild(button);
    int fired = 0;
    button->addTouchUpInside([&](ControlButton*) { ++fired; });
    // Centred on (160, 240), the button covers (100..220, 218..262), so x 215 is on it and x 225
    // is not. The 35-point picture alone would have missed both.
    w.tap({215, 260});
    w.tap({225, 260});  // beyond the right edge
    EXPECT_EQ(fired, 1);

    // A missing picture gives a 0 x 0 button that nothing can press, and a log line.
    auto missing = ControlButton::create("no_such_button.png");
    EXPECT_EQ(missing->getContentSize(), Size(0, 0));
    EXPECT_TRUE(w.stage.logged("no_such_button.png"));
}

TEST(Widgets, ButtonRemovedByItsOwnHandlerIsSafe) {
    Widgets w;
    auto button = makeButton();
    button->setPosition({160, 240});
    w.scene->addChild(button);
    // The handle watches the button without keeping it alive, so it turns false once the last
    // owner lets go.
    Handle<ControlButton> watch(button);
    int fired = 0;
    button->addTouchUpInside([&](ControlButton* b) {
        ++fired;
        b->removeFromParent();
    });
    // The second handler still has to run although the first one has taken the button out of the
    // scene.
    button->addTouchUpInside([&](ControlButton*) { ++fired; });
    // Drops the test's own reference so that the scene is the last owner. Without this the button
    // would outlive its handler and the test would not reach the case it is about.
    button.reset();
    w.tap({160, 240});
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(watch);
}

TEST(Widgets, PressWhoseEndWasMissedWhilePausedDoesNotStick) {
    Widgets w;
    auto button = makeButton();
    button->setPosition({160, 240});
    w.scene->addChild(button);
    int fired = 0;
    button->addTouchUpInside([&](ControlButton*) { ++fired; });
    auto item = makeItem(w.log, "item");
    auto menu = Menu::createWithItems({item});
    // Moved off the centre so that the item does not overlap the button.
    menu->setPosition({160, 100});
    w.scene->addChild(menu);

    // Two fingers, so that the button and the menu each hold a press when they are paused.
    w.press({160, 240}, 1);
    w.press({160, 100}, 2);
    button->pause();
    menu->pause();
    w.lift({160, 240}, 1);  // unseen: their listeners are paused
    w.lift({160, 100}, 2);
    button->resume();
    menu->resume();
    // The press is forgotten although its end was never seen, otherwise the widget would stay lit.
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(item->isSelected());
    // New ids stand for new fingers. A widget still waiting for finger 1 or 2 would refuse them.
    // The missed releases do not count as taps, so each widget fires once in all.
    w.press({160, 240}, 3);
    w.lift({160, 240}, 3);
    w.press({160, 100}, 4);
    w.lift({160, 100}, 4);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(w.log, (std::vector<std::string>{"item"}));
}

TEST(Widgets, HiddenAncestorMakesButtonsAndItemsUntouchable) {
    Widgets w;
    auto holder = Node::create();
    w.scene->addChild(holder);
    auto button = makeButton();
    button->setPosition({160, 240});
    holder->addChild(button);
    int fired = 0;
    button->addTouchUpInside([&](ControlButton*) { ++fired; });
    auto menu = Menu::createWithItems({makeItem(w.log, "item")});
    menu->getChildren()[0]->setPosition({0, -150});  // (160, 90) on screen
    holder->addChild(menu);

    // Only the parent is hidden; the button and the menu keep their own visible flag, so the check
    // has to look up the chain of parents.
    holder->setVisible(false);
    w.tap({160, 240});
    w.tap({160, 90});
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(w.log.empty());
    // The same taps now work, which shows that the silence before came from the hidden parent and
    // not from wrong coordinates.
    holder->setVisible(true);
    w.tap({160, 240});
    w.tap({160, 90});
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(w.log, (std::vector<std::string>{"item"}));
}

// --- menu ----------------------------------------------------------------------------------------

TEST(Widgets, MenuItemIsSelectedWhileTheFingerIsOnItAndFiresOnReleaseInside) {
    Widgets w;
    auto item = makeItem(w.log, "play");
    auto selectedPicture = Sprite::createWithTexture(picture({50, 30}));
    item->setSelectedImage(selectedPicture);
    auto menu = Menu::createWithItems({item});
    w.scene->addChild(menu);
    // The menu's origin is the centre of the visible area.
    EXPECT_EQ(menu->getPosition(), Vec2(160, 240));
    EXPECT_EQ(item->getContentSize(), Size(50, 30));

    // The item covers (135..185, 225..255), so this point is inside and y 300 is outside.
    w.press({170, 250});
    EXPECT_TRUE(item->isSelected());
    EXPECT_EQ(menu->getSelectedItem(), item.get());
    EXPECT_TRUE(selectedPicture->isVisible());
    EXPECT_FALSE(item->getNormalImage()->isVisible());
    w.move({170, 300});
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(item->getNormalImage()->isVisible());
    // Nothing is selected while the finger is off the item, although the menu still follows the
    // touch.
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    w.lift({170, 300});
    EXPECT_TRUE(w.log.empty());

    // Leaves and returns before the lift: only the place of the release decides, not the path
    // taken to it.
    w.press({140, 230});
    w.move({300, 300});
    w.move({180, 250});
    EXPECT_TRUE(item->isSelected());
    w.lift({180, 250});
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(w.log, (std::vector<std::string>{"play"}));
}

TEST(Widgets, MenuItemWithoutSelectedPictureDarkensAndDisabledItemsIgnoreTouches) {
    Widgets w;
    auto item = makeItem(w.log, "a");
    auto menu = Menu::createWithItems({item});
    w.scene->addChild(menu);
    Node* normal = item->getNormalImage();
    w.press({160, 240});
    // With no second picture to swap in, the normal one stays visible and is tinted instead.
    EXPECT_TRUE(normal->isVisible());
    EXPECT_EQ(normal->getDisplayedColor(), MenuItemSprite::kSelectedTint);
    w.lift({160, 240});
    EXPECT_EQ(normal->getDisplayedColor(), Color3B::white());

    item->setEnabled(false);
    EXPECT_EQ(normal->getDisplayedColor(), MenuItemSprite::kDisabledTint);
    w.tap({160, 240});
    // The menu is switched off before the item is switched on again, so the two taps test each
    // switch by itself.
    menu->setEnabled(false);
    item->setEnabled(true);
    w.tap({160, 240});
    EXPECT_EQ(w.log, (std::vector<std::string>{"a"}));  // the first press only
}

TEST(Widgets, MenuSwallowsTouchesOnItsItemsOnly) {
    Widgets w;
    w.addBackListener();
    // A separate list, so that fired items and touches that got through to the back listener are
    // not mixed up.
    std::vector<std::string> fired;
    auto menu = Menu::createWithItems({makeItem(fired, "top"), makeItem(fired, "bottom")});
    menu->alignItemsVertically(10);
    w.scene->addChild(menu, 5);
    // Two 30-point items 10 apart, centred on the menu's origin.
    EXPECT_EQ(menu->getChildren()[0]->getPosition(), Vec2(0, 20));
    EXPECT_EQ(menu->getChildren()[1]->getPosition(), Vec2(0, -20));

    w.tap({160, 260});  // on "top"
    w.tap({160, 220});  // on "bottom"
    EXPECT_TRUE(w.log.empty());
    // "top" covers y 245..275 and "bottom" y 205..235, so y 240 is on neither. The menu does not
    // claim it, even though it lies between its items.
    w.tap({160, 240});  // in the gap between them
    w.tap({20, 20});
    EXPECT_EQ(w.log, (std::vector<std::string>{"behind", "behind"}));
    EXPECT_EQ(fired, (std::vector<std::string>{"top", "bottom"}));

    menu->alignItemsHorizontally(10);
    // Side by side the step is 50 + 10 points, so the centres are 30 to either side, with the
    // first item on the left.
    EXPECT_EQ(menu->getChildren()[0]->getPosition(), Vec2(-30, 0));
    EXPECT_EQ(menu->getChildren()[1]->getPosition(), Vec2(30, 0));
}

TEST(Widgets, MenuItemImageFromFiles) {
    Widgets w;
    // Missing pictures: logged, 0 x 0, never pressed; an empty selected file is allowed.
    auto item = MenuItemImage::create("no_such_item.png", "", [&](Node*) { w.log.push_back("x"); });
    EXPECT_EQ(item->getContentSize(), Size(0, 0));
    // An empty file name means "no selected picture" and leaves the image null.
    EXPECT_EQ(item->getSelectedImage(), nullptr);
    EXPECT_TRUE(w.stage.logged("no_such_item.png"));
    w.scene->addChild(Menu::createWithItems({item}));
    w.tap({160, 240});
    EXPECT_TRUE(w.log.empty());
}

// --- scroll view ---------------------------------------------------------------------------------

namespace {
// A 100 x 200 view at (100, 100) on a 100 x 1000 list, scrolled to its top, with a button
// whose centre shows at (150, 250).
struct List : Widgets {
    Ref<ScrollView> view = ScrollView::create({100, 200});
    Ref<ControlButton> button = makeButton({60, 40});
    int fired = 0;

    List() {
        view->setPosition({100, 100});
        view->setContainerSize({100, 1000});
        // Has to follow setContainerSize, which the limit depends on: 200 - 1000 gives -800. As y
        // runs upwards, the lowest offset shows the top of the list and 0 shows its bottom.
        view->setContentOffset({0, view->minContentOffsetY()});
        // On screen this is 100 + 950 - 800 = 250 in y and 100 + 50 = 150 in x.
        button->setPosition({50, 950});
        button->addTouchUpInside([this](ControlButton*) { ++fired; });
        // Scrolling content belongs in the container; a child of the view itself would not move
        // with the offset.
        view->getContainer()->addChild(button);
        scene->addChild(view);
    }
    float offset() const { return view->getContentOffset().y; }
    // Gives animations and glides 240 frames to finish.
    void settle() { stage.step(240); }
};
}  // namespace

TEST(Widgets, TapInAScrollViewStillPressesTheButton) {
    List l;
    EXPECT_FLOAT_EQ(l.offset(), -800);
    l.press({150, 250});
    EXPECT_TRUE(l.button->isHighlighted());
    l.move({153, 255});  // a few points of jitter is still a tap
    l.lift({153, 255});
    EXPECT_EQ(l.fired, 1);
    EXPECT_FLOAT_EQ(l.offset(), -800);
}

TEST(Widgets, DragInAScrollViewCancelsTheButtonOrItemUnderTheFinger) {
    for (bool useMenu : {false, true}) {
        SCOPED_TRACE(useMenu ? "menu item" : "button");
        List l;
        Ref<MenuItemSprite> item;
        if (useMenu) {
            // Hidden, the button no longer takes touches, so the item at the same place gets them.
            l.button->setVisible(false);
            item = makeItem(l.log, "item");
            auto menu = Menu::createWithItems({item});
            menu->setPosition({50, 950});
            l.view->getContainer()->addChild(menu);
        }
        l.press({150, 250});
        EXPECT_TRUE(useMenu ? item->isSelected() : l.button->isHighlighted());
        l.move({150, 262});  // beyond the threshold: the view takes the touch over
        EXPECT_FALSE(useMenu ? item->isSelected() : l.button->isHighlighted());
        EXPECT_TRUE(l.view->isDragging());
        l.move({150, 242});
        // Being over the widget again does not give the touch back: once the view has taken it,
        // the press is over for good.
        l.move({150, 250});  // back over the button, lifted there
        l.lift({150, 250});
        EXPECT_EQ(l.fired, 0);
        EXPECT_TRUE(l.log.empty());
        EXPECT_FALSE(l.button->isPressed());
        // The content followed the finger past the top, and springs back.
        EXPECT_LT(l.offset(), -800);
        l.settle();
        EXPECT_FLOAT_EQ(l.offset(), -800);
    }
}

TEST(Widgets, ScrollViewFollowsTheFingerAndKeepsTouchesFromWhatIsBehind) {
    List l;
    l.addBackListener();
    l.press({150, 150});
    l.move({150, 170});  // crosses the threshold; no jump
    EXPECT_FLOAT_EQ(l.offset(), -800);
    l.move({150, 200});
    // After the threshold the content follows point for point: 30 up gives -770, then 10 down
    // gives -780.
    EXPECT_FLOAT_EQ(l.offset(), -770);
    l.move({150, 190});
    EXPECT_FLOAT_EQ(l.offset(), -780);
    l.stage.step(30);  // rest before lifting: no glide
    l.lift({150, 190});
    l.stage.step(10);
    EXPECT_FLOAT_EQ(l.offset(), -780);
    EXPECT_FALSE(l.view->isMoving());
    EXPECT_TRUE(l.log.empty());

    // x 50 is left of the view, which starts at 100, so the view leaves this touch to the listener
    // behind.
    l.tap({50, 150});  // outside the view
    EXPECT_EQ(l.log, (std::vector<std::string>{"behind"}));
}

TEST(Widgets, InertiaGlidesAndEndsWithinTheBounds) {
    {
        List l;
        l.press({150, 110});
        Vec2 p{150, 110};
        // Six moves of 12 points: the first is used up by the threshold and the other five move
        // the content by 60, from -800 to -740.
        for (int i = 0; i < 6; ++i) {
            p.y += 12;
            l.move(p);
        }
        EXPECT_FLOAT_EQ(l.offset(), -740);  // 60 points of drag after the threshold
        l.lift(p);
        const float released = l.offset();
        EXPECT_TRUE(l.view->isMoving());
        l.settle();
        EXPECT_FALSE(l.view->isMoving());
        EXPECT_GT(l.offset(), released + 50) << "no glide after the release";
        // This softer release has to run out before it reaches the bottom end at 0.
        EXPECT_LT(l.offset(), 0);
    }
    {
        // A hard fling runs into the bottom end, overshoots a little and comes back to it.
        List l;
        l.drag({150, 110}, 60, 6);
        float most = l.offset();
        // Steps frame by frame instead of calling settle(), because the furthest point of the
        // overshoot can only be caught on the way.
        for (int i = 0; i < 240; ++i) {
            l.stage.step();
            most = std::max(most, l.offset());
        }
        EXPECT_GT(most, 0);
        EXPECT_LT(most, 100);
        EXPECT_FLOAT_EQ(l.offset(), 0);
        EXPECT_FALSE(l.view->isMoving());
    }
}

TEST(Widgets, PullPastEitherEndIsElasticAndSpringsBack) {
    // The sign of `perFrame` pulls away from the list: downwards at the top end, upwards at the
    // bottom end. `bound` is the offset the content must return to.
    struct Case {
        const char* name;
        float startOffset, perFrame, bound;
    };
    for (const Case& c :
         {Case{"past the top", -800, -20, -800}, Case{"past the bottom", 0, 20, 0}}) {
        SCOPED_TRACE(c.name);
        List l;
        l.view->setContentOffset({0, c.startOffset});
        l.press({150, 200});
        Vec2 p{150, 200};
        p.y += c.perFrame;
        l.move(p);  // the threshold
        for (int i = 0; i < 4; ++i) {
            p.y += c.perFrame;
            l.move(p);
        }
        // 80 points of pull move the content half as far.
        EXPECT_FLOAT_EQ(l.offset(), c.bound + 2 * c.perFrame);
        // Rests so that no speed is left from the drag and only the spring moves the content after
        // the lift.
        l.stage.step(20);
        l.lift(p);
        EXPECT_TRUE(l.view->isMoving());
        l.stage.step(10);
        const float halfway = l.offset();
        // Ten frames after the lift the content must be under way: not yet at the limit, but less
        // than half of the 40 points away.
        EXPECT_GT(std::fabs(halfway - c.bound), 0);
        EXPECT_LT(std::fabs(halfway - c.bound), 20);
        l.settle();
        EXPECT_FLOAT_EQ(l.offset(), c.bound);
        EXPECT_FALSE(l.view->isMoving());
    }
}

TEST(Widgets, TouchThatCatchesMovingContentStopsItWithoutATap) {
    List l;
    l.view->setContentOffset({0, -900});  // past the top: it springs back on release
    // At offset -900 the button's centre shows at y 150, so this press lands on empty content and
    // only serves to start the spring.
    l.press({150, 250});
    l.lift({150, 250});
    l.stage.step(3);
    ASSERT_TRUE(l.view->isMoving());
    // The button is under the finger now; catching the content is not a tap on it.
    const Vec2 at = l.button->convertToWorldSpaceAR({});
    // Makes sure the button really shows at that point; a touch outside the view would pass the
    // checks below for the wrong reason.
    ASSERT_TRUE(l.view->isInView(at));
    l.press(at);
    EXPECT_FALSE(l.view->isMoving());
    const float caught = l.offset();
    l.lift(at);
    EXPECT_EQ(l.fired, 0);
    l.settle();
    // The content was stopped before it reached its limit, and it finishes the way there once the
    // finger is lifted.
    EXPECT_NE(caught, -800);
    EXPECT_FLOAT_EQ(l.offset(), -800);
}

TEST(Widgets, ContentClippedAwayCannotBeTouched) {
    List l;
    // Scroll so the button straddles the top edge of the view (y 300): its centre at 300.
    l.view->setContentOffset({0, -750});
    // The button covers y 280..320 here. This point is on the button but above the view's edge at
    // 300, while 290 is on both.
    l.tap({150, 310});  // the part above the view
    EXPECT_EQ(l.fired, 0);
    l.tap({150, 290});
    EXPECT_EQ(l.fired, 1);
}

TEST(Widgets, AnimatedOffsetEasesThereAndReportsEachChange) {
    List l;
    std::vector<float> seen;
    l.view->setOnScroll([&](ScrollView* v) { seen.push_back(v->getContentOffset().y); });
    l.view->setContentOffset({0, -400}, true);
    // Starting the animation changes nothing by itself; reports come only as the frames move the
    // content.
    EXPECT_TRUE(seen.empty());
    l.settle();
    ASSERT_GT(seen.size(), 5u);
    EXPECT_FLOAT_EQ(seen.back(), -400);
    // Strictly rising values show that the movement neither turns back nor overshoots, and that a
    // frame without a change is not reported.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
    // Content shorter than the view rests at its top.
    l.view->setContainerSize({100, 50});
    // 200 - 50 = 150 lifts the short content to the top edge. Both limits are equal, so there is
    // no range left to scroll.
    EXPECT_FLOAT_EQ(l.view->minContentOffsetY(), 150);
    EXPECT_FLOAT_EQ(l.view->maxContentOffsetY(), 150);
}

TEST(Widgets, PausedScrollViewDoesNotScroll) {
    List l;
    l.view->pause();
    l.drag({150, 150}, 20, 5);
    l.settle();
    EXPECT_FLOAT_EQ(l.offset(), -800);
}

// --- drawing -------------------------------------------------------------------------------------

TEST(Widgets, ScrollViewClipsItsContentWhenDrawn) {
    // The expected pixels below can then be worked out straight from the layout in points.
    test::Stage stage({320, 480});  // one pixel a point
    auto renderer = Renderer::createOffscreen({320, 480}, Renderer::Backend::Software);
    // Some machines cannot provide a renderer, and that is no failure of the clipping.
    if (!renderer) GTEST_SKIP() << "no offscreen renderer";
    stage.director().setRenderer(renderer.get());
    auto scene = Scene::create();
    auto view = ScrollView::create({100, 100});
    view->setPosition({50, 100});
    // Larger than the view on all four sides, so each edge has something to cut off.
    auto red = ColorLayer::create({255, 0, 0, 255}, 200, 200);
    red->setPosition({-50, -50});  // covers (0..200, 50..250) unclipped
    view->getContainer()->addChild(red);
    scene->addChild(view);
    auto blue = ColorLayer::create({0, 0, 255, 255}, 40, 40);  // drawn after the view
    blue->setPosition({0, 0});
    scene->addChild(blue);
    stage.director().runWithScene(scene);
    stage.step();

    // Cleared to black, which neither layer uses, so a black pixel means that nothing was drawn
    // there.
    renderer->beginFrame({0, 0, 0, 255});
    stage.director().drawScene(*renderer);
    renderer->endFrame();
    EXPECT_EQ(renderer->readPixel({100, 150}), Color4B(255, 0, 0, 255));
    // Two points inside opposite corners of the view, to notice a clip that cuts too much.
    EXPECT_EQ(renderer->readPixel({52, 102}), Color4B(255, 0, 0, 255));
    EXPECT_EQ(renderer->readPixel({148, 198}), Color4B(255, 0, 0, 255));
    // These points lie outside the view but inside the unclipped red layer, and off the blue one,
    // so a clip that is missing or too wide would show red.
    for (Vec2 outside :
         {Vec2{45, 150}, Vec2{155, 150}, Vec2{100, 95}, Vec2{100, 205}, Vec2{10, 60}})
        EXPECT_EQ(renderer->readPixel(outside), Color4B(0, 0, 0, 255))
            << outside.x << "," << outside.y;
    // The clip ends with the view.
    EXPECT_EQ(renderer->readPixel({20, 20}), Color4B(0, 0, 255, 255));
}
