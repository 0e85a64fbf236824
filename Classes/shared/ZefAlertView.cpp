/*
 * Builds the dialog as a node placed at the screen's centre, with shade, window, message and
 * buttons as its children, and animates those children rather than itself. The order is
 * createWithMessage(), showInNode(), then a tap: both button callbacks go through close(), which
 * records the outcome in closeState and starts the slide-out. A timer then calls buttonTapped(),
 * which reads that state, runs the action if confirmed and detaches the dialog.
 */
#include "ZefAlertView.h"

#include "GameFonts.h"
#include "VisibleRect.h"
#include "bk/Actions.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/Sprite.h"
#include "bk/Touch.h"

using namespace bk;

namespace {
constexpr float kMessageSize = 24;
constexpr Size kMessageBox{250, 200};
constexpr Color3B kMessageColor{166, 166, 166};
constexpr float kButtonDx = 70;  // from the centre, for the pair of buttons
constexpr float kButtonDy = -130;
constexpr int kMenuZ = 2;
constexpr int kDialogZ = 50;
}  // namespace

Ref<ZefAlertView> ZefAlertView::createWithMessage(const std::string& message, bool withCancel,
                                                  ConfirmAction confirmAction) {
    // Held by a shared pointer from the start, since showInNode() and buttonTapped() call
    // shared_from_this().
    auto view = std::make_shared<ZefAlertView>();
    view->initWithMessage(message, withCancel, std::move(confirmAction));
    return view;
}

bool ZefAlertView::initWithMessage(const std::string& message, bool withCancel,
                                   ConfirmAction action) {
    closeState = kOpen;

    auto shade = ColorLayer::create({0, 0, 0, kShadeOpacity});
    const Vec2 centre = VisibleRect::center();
    // Undoes the offset showInNode() gives the dialog: with a centre of (320, 480), the shade at
    // (-320, -480) lands on the parent's (0, 0).
    shade->setPosition({-centre.x, -centre.y});
    addChild(shade);
    dimLayer = shade;
    // Needs dimLayer, set just above: the listener is attached to it.
    swallowTouchesUnderShade();

    confirmAction = std::move(action);
    messageText = message;

    const char* font = game::languageFont();
    auto label = LabelTTF::create(messageText, font, kMessageSize);
    label->setColor(kMessageColor);
    addChild(Sprite::create("bk_ui_window.png"));
    addChild(label);
    label->setDimensions(kMessageBox);
    label->setHorizontalAlignment(TextHAlignment::Center);
    label->setVerticalAlignment(TextVAlignment::Center);
    label->setPosition({0, 0});
    messageLabel = label;

    auto cancel = [this](Node* sender) { cancelCallBack(sender); };
    Ref<Menu> menu;
    if (withCancel) {
        auto no = MenuItemImage::create("bk_ui_no.png", "bk_ui_no.png", cancel);
        no->setPosition({-kButtonDx, kButtonDy});
        auto yes = MenuItemImage::create("bk_ui_yes.png", "bk_ui_yes.png",
                                         [this](Node* sender) { confirmCallBack(sender); });
        yes->setPosition({kButtonDx, kButtonDy});
        menu = Menu::createWithItems({no, yes});
    } else {
        // Shows the yes picture but is wired to cancel, so the dialog ends as kClosedByCancel and
        // confirmAction stays unused.
        auto ok = MenuItemImage::create("bk_ui_yes.png", "bk_ui_yes.png", cancel);
        ok->setPosition({0, kButtonDy});
        menu = Menu::createWithItems({ok});
    }
    // Inside the dialog, which itself sits at the centre of the screen.
    menu->setPosition({0, 0});
    addChild(menu, kMenuZ);
    buttonMenu = menu;
    return true;
}

// While the dialog is up, a touch anywhere off its buttons ends here.
void ZefAlertView::swallowTouchesUnderShade() {
    auto listener = SingleTouchListener::create();
    listener->setSwallowTouches(true);
    listener->onBegan = [](Touch*) {
        bk::log("touch menu");
        return true;
    };
    dimLayer->addTouchListener(listener);
}

float ZefAlertView::messageHeight() const {
    LabelTTF* label = messageLabel.get();
    if (!label) return 0;
    // The same text, font and width without a box height is as tall as its lines.
    auto lines = LabelTTF::create(messageText, label->getFontName(), label->getFontSize(),
                                  {kMessageBox.width, 0});
    return lines->getContentSize().height;
}

void ZefAlertView::showInNode(Node* parent) {
    if (!parent) return;
    parent->addChild(shared_from_this(), kDialogZ);
    setPosition(VisibleRect::center());
    // Each child but the shade starts this far above its place. With the top at 960 and the centre
    // at 480, a button at -130 starts at 830, which is 1310 in the parent, and drops back to -130.
    const float rise = VisibleRect::top().y;
    for (const Ref<Node>& child : getChildren()) {
        child->stopAllActions();
        if (child.get() == dimLayer.get()) {
            child->setOpacity(0);
            child->runAction(FadeTo::create(kShadeFade, kShadeOpacity));
        } else {
            const Vec2 home = child->getPosition();
            child->setPosition(home + Vec2{0, rise});
            child->runAction(EaseBackOut::create(MoveTo::create(kDropIn, home)));
        }
    }
}

void ZefAlertView::cancelCallBack(Node*) {
    close(kClosedByCancel);
}

void ZefAlertView::confirmCallBack(Node*) {
    close(kClosedByConfirm);
}

void ZefAlertView::close(int state) {
    if (closeState != kOpen) return;  // only the first tap counts
    closeState = state;
    const float drop = VisibleRect::top().y;
    for (const Ref<Node>& child : getChildren()) {
        // A tap during the drop-in would otherwise leave two moves pulling at the same child. The
        // slide-out is relative, so it starts from wherever the child has got to.
        child->stopAllActions();
        if (child.get() == dimLayer.get()) {
            child->runAction(FadeTo::create(kShadeFade, 0));
        } else {
            // A preview the caller added slides out with the rest.
            child->runAction(EaseBackIn::create(MoveBy::create(kSlideOut, {0, -drop})));
        }
    }
    // kRemoveDelay (0.23) has to stay longer than kSlideOut (0.2) and kShadeFade (0.1), or the
    // dialog vanishes in mid-slide.
    scheduleOnce(
        "buttonTapped", [this](float dt) { buttonTapped(dt); }, kRemoveDelay);
}

void ZefAlertView::buttonTapped(float) {
    Ref<Node> hold = shared_from_this();  // the action may drop the last other reference
    // Runs before the removal, so the action still finds the dialog in its parent. An empty action
    // is skipped.
    if (closeState == kClosedByConfirm && confirmAction) confirmAction(this);
    removeFromParentAndCleanup(true);
}
