#pragma once
// ControlButton: a nine-slice background, an optional title in the middle, and touch-up-inside
// handlers. A touch that begins inside the button is claimed and swallowed; the button is
// highlighted while the finger is on it and fires when the finger is lifted inside. A disabled
// button is greyed and ignores touches. Anchor: the middle. Opacity and colour cascade to the
// background and the title, so fading the button fades all of it.
//
// Each state (normal, highlighted, disabled) may have its own background; a state without one
// shows the normal background tinted (darker when highlighted, grey when disabled). Every
// background is stretched to the button's size: the preferred size when one is set, else the
// normal background's own size, else the title's size.
//
//   auto play = bk::ControlButton::create("button.png");   // sized like the picture
//   play->setPosition({160, 80});
//   play->addTouchUpInside([this](bk::ControlButton*) { startGame(); });
//
//   auto ok = bk::ControlButton::create(bk::Scale9Sprite::create("panel.png", {8, 8, 16, 16}),
//                                       bk::LabelSystem::create("OK", 18));
//   ok->setPreferredSize({120, 44});
//
// A scroll view that takes over a touch cancels the press (the handlers do not run).
#include <functional>
#include <string>
#include <vector>

#include "bk/Label.h"
#include "bk/Node.h"
#include "bk/Scale9Sprite.h"
#include "bk/Touch.h"

namespace bk {

enum class ControlState { Normal, Highlighted, Disabled };

class ControlButton : public Node {
public:
    using Handler = std::function<void(ControlButton* sender)>;

    static Ref<ControlButton> create();  // no background, no title, 0 x 0
    // A nine-slice of the file with the middle third stretched, sized like the picture.
    static Ref<ControlButton> create(const std::string& backgroundFile);
    static Ref<ControlButton> create(const Ref<Scale9Sprite>& background,
                                     const Ref<LabelTTF>& title = nullptr);

    ControlButton();

    // Null removes the state's own background (the normal one tinted stands in).
    void setBackgroundForState(const Ref<Scale9Sprite>& background, ControlState state);
    Scale9Sprite* getBackgroundForState(ControlState state) const;
    void setTitleLabel(const Ref<LabelTTF>& title);
    LabelTTF* getTitleLabel() const { return title_.get(); }
    // Sets the title's text, making a system-font title when there is none.
    void setTitle(const std::string& text, float fontSize = 12);

    // The button's size; the content size is the same thing.
    void setPreferredSize(Size size);
    Size getPreferredSize() const { return getContentSize(); }
    void setContentSize(Size size) override;

    void addTouchUpInside(Handler handler);
    void removeAllTouchUpInside() { handlers_.clear(); }

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    bool isHighlighted() const { return highlighted_; }
    bool isPressed() const { return touchId_ != -1; }  // a touch that began on it is down
    ControlState getState() const;
    // Drops a press in progress without firing.
    void cancelTouch();

    // Whether a touch at `worldPoint` lands on the button (inside it, not hidden or clipped).
    bool hitTest(Vec2 worldPoint) const;

    void onExit() override;
    void resume() override;

    static constexpr Color3B kHighlightedTint{170, 170, 170};
    static constexpr Color3B kDisabledTint{110, 110, 110};

private:
    bool touchBegan(Touch* t);
    void touchMoved(Touch* t);
    void touchEnded(Touch* t);
    void setHighlighted(bool on);
    // Forgets a press whose touch ended unseen (while paused) or was forgotten.
    void dropStaleTouch(int beganId = -1);
    void layout();
    void updateLook();

    Ref<Node> face_;  // holds the backgrounds and the title; its colour is the state tint
    Ref<Scale9Sprite> backgrounds_[3];
    Ref<LabelTTF> title_;
    bool preferred_ = false;  // a preferred size was set
    std::vector<Handler> handlers_;
    Ref<SingleTouchListener> listener_;
    int touchId_ = -1;
    bool enabled_ = true;
    bool highlighted_ = false;
};

}  // namespace bk
