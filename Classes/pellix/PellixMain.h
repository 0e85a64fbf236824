#pragma once
// PellixMain: the one-dot scene. The player drags a small yellow dot left and right while
// segments of coloured dots (modes, one node graph each) and lines of guide text come down:
// red dots end the run, blue ones score a point and fill the combo meter, green ones sweep
// every dot nearby into points. A full meter turns every red dot blue for three seconds, and the
// scroll speed rises at fixed scores. The scene replays itself by replacing the running scene.
//
// Sources by concern: PellixMain.cpp (building the scene), PellixPlay.cpp (touches, the frame,
// spawning, hits), PellixScoring.cpp (pop-ups, speed-ups, the all-blue skill),
// PellixPauseLayer.cpp, PellixEndScreen.cpp, PellixMarks.cpp (the colour marks).
#include <map>
#include <string>
#include <vector>

#include "PellixMarks.h"
#include "bk/Label.h"
#include "bk/Menu.h"
#include "bk/ParticleSystem.h"
#include "bk/Scene.h"
#include "bk/Sprite.h"
#include "bk/Touch.h"
#include "shared/PauseOverlay.h"
#include "shared/ScreenshotShare.h"

class PellixMain : public bk::Layer {
public:
    static bk::Ref<PellixMain> create();
    static bk::Ref<bk::Scene> scene();
    PellixMain() = default;

    ~PellixMain() override;
    void update(float dt) override;
    // Single touches, one at a time; a captured touch delivers its moves.
    bool onTouchBegan(bk::Touch* touch) override;
    void onTouchMoved(bk::Touch* touch) override;
    void onTouchEnded(bk::Touch* touch) override;
    void onTouchCancelled(bk::Touch* touch) override;  // as a lift

    void setupPauseButton();

    // --- play loop ---
    void updateGamePlay(float dt);

    // --- score pop-ups, speed-ups and the all-blue skill ---
    void showScoreNearDot(int points);
    void showSpeedPlusNearDot(int amount);
    void startSkillAllBlueWithDuration(float duration);
    void stopSkillAllBlueWithDuration(float elapsed);
    void makeAllBlue();
    void restoreColor();

    // --- pause layer and end screen ---
    void showPauseLayer(bk::Node* sender);
    void continueButtonTapped(bk::Node* sender);
    void replayButtonTapped(bk::Node* sender);
    void showGameOverLayer(float elapsed);
    void shareButtonTapped(bk::Node* sender);

    // Replaces the mode table (tests and tools: small fixture modes in place of the 27).
    void setModeTable(std::vector<std::string> files, std::vector<float> heights);

    // --- read by tests ---
    bool getCanSteer() const { return canSteer; }
    bool getIsStarted() const { return isStarted; }
    bool getIsGameOver() const { return isGameOver; }
    bool getIsSkillActive() const { return isSkillActive; }
    bool getIsPaused() const { return isPaused; }
    int getScore() const { return score; }
    float getScrollSpeed() const { return scrollSpeed; }
    float getComboPoints() const { return comboPoints; }
    float getCollisionDistance() const { return collisionDistance; }
    int getNextSpeedUpIndex() const { return nextSpeedUpIndex; }
    int getSegmentCount() const { return segmentCount; }
    int getBlueHitCount() const { return blueHitCount; }
    float getLastSegmentHeight() const { return lastSegmentHeight; }
    const bk::RefList<bk::Node>& getSegments() const { return segments; }
    const std::map<int, std::string>& getGuideTexts() const { return guideTexts; }
    const std::vector<std::string>& getModeFiles() const { return modeFiles; }
    const std::vector<float>& getModeHeights() const { return modeHeights; }
    bk::Node* getPlayerNode() const { return playerNode.get(); }
    bk::LabelTTF* getScoreLabel() const { return scoreLabel.get(); }
    bk::ColorLayer* getComboBarLeft() const { return comboBarLeft.get(); }
    bk::ColorLayer* getComboBarRight() const { return comboBarRight.get(); }
    bk::Sprite* getTapToStartSprite() const { return tapToStartSprite.get(); }
    bk::Sprite* getLogoSprite() const { return logoSprite.get(); }
    bk::Menu* getPauseButtonMenu() const { return pauseButtonMenu.get(); }
    bk::Sprite* getPauseBackground() const { return pauseOverlay.backdrop(); }
    bk::Menu* getPauseMenu() const { return pauseOverlay.menu(); }
    bk::ParticleSystem* getPlayerEmitter() const { return playerEmitter.get(); }
    bk::Node* getGuideNode() const { return guideNode.get(); }
    bk::Node* getEndNode() const { return endNode.get(); }
    PellixMarks* getColourMarks() const { return colourMarks.get(); }

private:
    bool init();
    // The one place touches are wired (one at a time, claiming).
    void enableTouches();
    void fillGuideTexts();
    void fillTables();
    void buildBackgroundAndTitle();
    void buildPlayer();
    void buildHeadUpDisplay();
    void buildColourMarks();

    void startRun();
    void steer(bk::Touch* touch);
    void spawnSegment();
    bk::Node* moveAndFindHit(float dt, std::vector<bk::Node*>& leaving);
    void resolveHit(bk::Node* dot);
    void hitGreen();
    void hitBlue(bk::Node* dot);
    void hitRed();
    void collectDot(bk::Node* dot);
    void fillComboMeter(float points);

    void placeEndScreenButtons(bk::Node* menu);

    // Members in the documented order. Node members are non-owning handles: the scene graph owns
    // the nodes, and a handle reads as empty once its node is gone.
    bool canSteer = true;
    bool isStarted = false;
    bool isGameOver = false;
    bool isSkillActive = false;
    bk::Handle<bk::Node> playerNode;
    bk::Handle<bk::LabelTTF> scoreLabel;
    int score = 0;
    bk::RefList<bk::Node> segments;
    float scrollSpeed = 0;
    float savedScrollSpeed = 0;
    float comboPoints = 0;
    float collisionDistance = 25;
    bk::Handle<bk::ColorLayer> comboBarLeft;
    bk::Handle<bk::ColorLayer> comboBarRight;
    std::vector<std::string> modeFiles;
    std::vector<float> modeHeights;
    std::vector<int> speedUpScores;
    int nextSpeedUpIndex = 0;
    bk::Handle<bk::Sprite> tapToStartSprite;
    bk::Handle<bk::Sprite> logoSprite;
    bk::Handle<bk::Menu> pauseButtonMenu;
    bool isPaused = false;
    game::PauseOverlay pauseOverlay;
    bk::Handle<bk::ParticleSystem> playerEmitter;
    bk::Handle<bk::Node> guideNode;
    float lastSegmentHeight = 300;
    int blueHitCount = 0;
    int segmentCount = 0;
    std::map<int, std::string> guideTexts;

    // Beyond the documented members: the open end screen, its share button, the colour marks
    // (when switched on), a guard for a one-time log line and for a replay already under way.
    bk::Handle<bk::Node> endNode;
    game::ScreenshotShare screenshotShare{"pellix"};
    bk::Handle<PellixMarks> colourMarks;
    bool missingBackdropLogged = false;
    bool isReplaying = false;
};
