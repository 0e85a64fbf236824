#pragma once
// TundrelMain: the line-following scene. A path of picture pieces scrolls down a white window;
// sliding a finger along the pad at the bottom moves the dot sideways to keep it on the path.
// Whether it is on the path is read from the drawn frame just left and right of the dot: six
// frames in a row with white there turn the dot red, end the run and store the best score. The
// score counts tenths of a second. A test button sends "popWindow" to the platform part and
// grows each time the platform part calls back "callBackFromNative", up to where it would leave
// the screen or cover the dot's band or the pad.
#include <cstdint>
#include <memory>
#include <optional>

#include "bk/Label.h"
#include "bk/Menu.h"
#include "bk/Platform.h"
#include "bk/Ref.h"
#include "bk/Scene.h"
#include "bk/Sprite.h"
#include "bk/Touch.h"

class TundrelMain : public bk::Layer {
public:
    static bk::Ref<TundrelMain> create();
    static bk::Ref<bk::Scene> scene();
    TundrelMain() = default;
    ~TundrelMain() override;

    void update(float dt) override;
    // The path is followed by reading the frame drawn last, so the window keeps its frames.
    void onEnter() override;
    void onExit() override;
    // Keeps the path stacked from the pad upwards, at most five pieces, and drops the pieces
    // that have left the window.
    void updatePathsContainer();
    void updateLabel(float dt);

    bool touchBegan(bk::Touch* touch);
    void touchMoved(bk::Touch* touch);
    void touchEnded(bk::Touch* touch);
    // The layer's one-by-one callbacks, handed to the three above.
    bool onTouchBegan(bk::Touch* touch) override;
    void onTouchMoved(bk::Touch* touch) override;
    void onTouchEnded(bk::Touch* touch) override;

    void testButtonTapped(bk::Node* sender);
    void callBackFromNativeResponse(bk::Node* sender, const std::optional<bk::MessageParams>& data);

    // --- read by tests ---
    bk::Sprite* getTouchPad() const { return touchPad.get(); }
    bk::Sprite* getPlayerDot() const { return playerDot.get(); }
    // Null until the first frame builds the path.
    const bk::RefList<bk::Sprite>* getPathPieces() const { return pathPieces.get(); }
    bool hasStarted() const { return isStarted; }
    bool hasEnded() const { return isOver; }
    float getScrollSpeed() const { return scrollSpeed; }
    int getOffLineFrames() const { return offLineFrames; }
    int getScore() const { return score; }
    bk::LabelSystem* getScoreLabel() const { return scoreLabel.get(); }
    bk::LabelSystem* getBestLabel() const { return bestLabel.get(); }
    bk::MenuItemImage* getTestButton() const { return testButton.get(); }

private:
    bool init();
    void listenForTouches();
    bk::Ref<bk::ColorLayer> buildScoreBar();
    void buildBestText(bk::ColorLayer& bar);
    void buildTestButton();
    bk::Ref<bk::Sprite> addPiece(const std::string& file, float bottom);
    // Whether the dot is off the path in the last drawn frame; nothing when no frame can be read.
    std::optional<bool> isDotOffPath();
    // The colour of the last drawn frame at a design point; nothing without a frame.
    std::optional<bk::Color4B> readFramePixel(bk::Vec2 point);
    float padTop() const;

    // Members in the documented order. Node members are non-owning handles: the scene graph
    // owns the nodes; the path list holds its own references.
    bk::Handle<bk::Sprite> touchPad;
    bk::Handle<bk::Sprite> playerDot;
    std::unique_ptr<bk::RefList<bk::Sprite>> pathPieces;  // bottom to top; made on first use
    bool isStarted = false;
    float scrollSpeed = 0;
    std::int32_t offLineFrames = 0;
    std::int32_t score = 0;
    bool isOver = false;
    bk::Handle<bk::LabelSystem> scoreLabel;
    bk::Handle<bk::MenuItemImage> testButton;

    bk::Handle<bk::LabelSystem> bestLabel;
    bool saidNoFrame = false;  // the missing frame is logged once
};
