#pragma once
// ZefAlertView: the game's modal message box. A shade over the whole screen that keeps every
// touch from what lies beneath, a window with a centred message, and one or two image buttons.
// It drops in from above when shown and slides out downwards when a button is tapped; only the
// confirm button runs the caller's action, once the slide-out has finished, while the dialog is
// still attached (so the action may show another dialog).
//
//   auto ask = ZefAlertView::createWithMessage("Do you want to buy this ship?", true,
//                                              [this](ZefAlertView*) { buy(); });
//   ask->showInNode(this);
#include <functional>
#include <string>

#include "bk/Label.h"
#include "bk/Menu.h"
#include "bk/Scene.h"

class ZefAlertView : public bk::Node {
public:
    using ConfirmAction = std::function<void(ZefAlertView* sender)>;

    // Open, then closing through cancel (or the single button), or through confirm.
    enum CloseState { kOpen = 0, kClosedByCancel = 1, kClosedByConfirm = 2 };

    static constexpr uint8_t kShadeOpacity = 150;
    static constexpr float kShadeFade = 0.1f;
    static constexpr float kDropIn = 0.3f;
    static constexpr float kSlideOut = 0.2f;
    static constexpr float kRemoveDelay = 0.23f;

    // withCancel: a confirm and a cancel button; otherwise one button that only closes the
    // dialog (its action is never run, so it may be empty).
    static bk::Ref<ZefAlertView> createWithMessage(const std::string& message, bool withCancel,
                                                   ConfirmAction confirmAction);
    ZefAlertView() = default;

    bool initWithMessage(const std::string& message, bool withCancel, ConfirmAction confirmAction);
    void showInNode(bk::Node* parent);

    void cancelCallBack(bk::Node* sender);
    void confirmCallBack(bk::Node* sender);
    void buttonTapped(float dt);

    // --- read by tests and callers ---
    int getCloseState() const { return closeState; }
    const std::string& getMessageText() const { return messageText; }
    bk::LabelTTF* getMessageLabel() const { return messageLabel.get(); }
    bk::Menu* getButtonMenu() const { return buttonMenu.get(); }
    bk::ColorLayer* getDimLayer() const { return dimLayer.get(); }
    // Height of the message's lines as drawn, which the text box centres.
    float messageHeight() const;

private:
    void swallowTouchesUnderShade();
    void close(int state);

    bk::Handle<bk::ColorLayer> dimLayer;
    std::string messageText;
    bk::Handle<bk::LabelTTF> messageLabel;
    bk::Handle<bk::Menu> buttonMenu;
    ConfirmAction confirmAction;
    int closeState = kOpen;
};
