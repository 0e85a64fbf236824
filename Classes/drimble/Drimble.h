#pragma once
// Drimble: the circle-avoiding scene. The player's point sits low on a track in the middle of the
// window; while a finger is down the world scrolls down past it and the distance run is the
// score. Groups of coloured rings turn slowly as they come down the track, and a ring that
// reaches the point ends the run. A pause layer switches music and sound; the end screen keeps
// the best score (shared with the one-dot scene) and offers replay, sharing, the leaderboard and
// rating. Replay builds a fresh scene.
#include <cstdint>
#include <string>
#include <vector>

#include "bk/Audio.h"
#include "bk/Label.h"
#include "bk/Menu.h"
#include "bk/ParticleSystem.h"
#include "bk/Scene.h"
#include "bk/Sprite.h"
#include "bk/Touch.h"
#include "bk/Value.h"
#include "shared/PauseOverlay.h"
#include "shared/ScreenshotShare.h"

class Drimble : public bk::Layer {
public:
    static bk::Ref<Drimble> create();
    // A fresh scene holding a new Drimble layer.
    static bk::Ref<bk::Scene> scene();
    Drimble() = default;

    // Every frame: the world's upkeep, then collision and the score display.
    void update(float dt) override;
    void updateSceneObjects(float dt);
    // A new ring group from a random layout, not yet in the scene.
    bk::Ref<bk::Node> createRandomCircle();
    // The name of a random circle picture (one of 51).
    std::string getRandomCircle();

    // One touch at a time; a touch is claimed when touchBegan says so.
    bool touchBegan(bk::Touch* touch);
    void touchMoved(bk::Touch* touch);
    void touchEnded(bk::Touch* touch);
    // The layer's one-by-one callbacks, handed to the three above.
    bool onTouchBegan(bk::Touch* touch) override;
    void onTouchMoved(bk::Touch* touch) override;
    void onTouchEnded(bk::Touch* touch) override;
    void onTouchCancelled(bk::Touch* touch) override;

    // Buttons (each gets the tapped item).
    void showPauseLayer(bk::Node* sender);
    void continueButtonTapped(bk::Node* sender);
    void replayButtonTapped(bk::Node* sender);
    void shareButtonTapped(bk::Node* sender);
    // Once, a second after a hit.
    void showEndLayer(float dt);

    // Leaving the scene stops the sound effects it started (a looping run sound included).
    void onExit() override;

    // --- read by tests ---
    bk::ParticleSystem* getPointEmitter() const { return pointEmitter.get(); }
    bk::LabelTTF* getScoreLabel() const { return scoreLabel.get(); }
    bk::Sprite* getTapToStartSprite() const { return tapToStartSprite.get(); }
    const bk::RefList<bk::Sprite>& getBackgroundTiles() const { return backgroundTiles; }
    const bk::RefList<bk::Sprite>& getTrackLines() const { return trackLines; }
    const bk::RefList<bk::Node>& getCircleGroups() const { return circleGroups; }
    const bk::ValueVector& getCircleLayouts() const { return circleLayouts; }
    bk::Menu* getPauseMenu() const { return pauseOverlay.menu(); }
    bk::Sprite* getPauseBackground() const { return pauseOverlay.backdrop(); }
    bk::Node* getEndNode() const { return endNode.get(); }
    float getScrollSpeed() const { return scrollSpeed; }
    bool isPointRunning() const { return isRunning; }
    bool isPointDead() const { return isDead; }
    bool hasStarted() const { return isStarted; }
    bool isReplayReady() const { return canReplay; }
    bool isOverlayUp() const { return isOverlayShown; }
    int getScore() const { return score; }
    int getScrollDistance() const { return scrollDistance; }
    int getTileCount() const { return tileCount; }

private:
    bool init();
    void wireTouches();
    void readCircleLayouts();
    void buildBackdrop();
    void buildPoint();
    void buildScore();
    void buildTapToStart();
    void buildPauseButton();

    void addTile();
    void addTrackLine();
    void addCircleGroup();
    // The upkeep of one moving list: marks what lies wholly below the window, moves the rest
    // while running, then takes the marked ones out of the scene and the list.
    template <class T>
    void scrollAndPrune(bk::RefList<T>& list, float dt);

    void checkCollision();
    void explode();
    void stopStartedEffects();
    void wireEndMenu(bk::Node* end);

    // Members in the documented order. Node members are non-owning handles: the scene graph
    // owns the nodes, and a handle reads as empty once its node is gone.
    bk::Handle<bk::ParticleSystem> pointEmitter;
    float scrollSpeed = 0;
    bk::Handle<bk::Sprite> backgroundSprite;
    bk::Handle<bk::Sprite> tapToStartSprite;
    bk::Handle<bk::LabelTTF> scoreLabel;
    bk::RefList<bk::Sprite> backgroundTiles;  // bottom to top
    bk::RefList<bk::Sprite> trackLines;
    bk::RefList<bk::Node> circleGroups;  // bottom to top
    std::vector<std::string> circleImageNames;
    bool isRunning = false;
    bool isDead = false;
    bool isStarted = false;
    bool canReplay = false;
    bool isOverlayShown = false;
    int32_t score = 0;
    int32_t scrollDistance = 0;
    int32_t tileCount = 0;
    game::PauseOverlay pauseOverlay;
    bk::ValueVector circleLayouts;

    // The effects this scene started and has not stopped yet.
    std::vector<bk::EffectId> startedEffects;
    bk::Handle<bk::Node> endNode;
    game::ScreenshotShare screenshotShare{"drimble"};
};
