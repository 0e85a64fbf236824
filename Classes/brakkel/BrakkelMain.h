#pragma once
// BrakkelMain: the main game. A globe in the middle of the screen, the equipped ship on an
// invisible pivot at its centre; holding the left or right half of the screen turns the pivot.
// This layer builds the background, globe, ship, title screen and head-up display, runs the
// intro on the first touch, steers, launches rounds of obstacle patterns and scores; a run ends
// on the game-over panel, and the pause menu (the settings on the title screen) switches music
// and sound.
#include <string>

#include "BrakkelRules.h"
#include "bk/ControlButton.h"
#include "bk/Label.h"
#include "bk/Scene.h"
#include "bk/Sprite.h"
#include "bk/Touch.h"

class BrakkelMain : public bk::Layer {
public:
    static bk::Ref<BrakkelMain> create();
    static bk::Ref<bk::Scene> scene();
    BrakkelMain() = default;

    void update(float dt) override;

    // Single-touch routines, fed by the multi-touch callbacks.
    bool touchBegan(bk::Touch* touch);
    void touchMoved(bk::Touch* touch);
    void touchEnded(bk::Touch* touch);
    // Multi-touch callbacks: the scene receives touches all at once.
    void touchesBegan(const bk::Touches& touches);
    void touchesMoved(const bk::Touches& touches);
    void touchesEnded(const bk::Touches& touches);
    void touchesCancelled(const bk::Touches& touches);
    // The layer's all-at-once callbacks, handed to the four above.
    void onTouchesBegan(const bk::Touches& touches) override { touchesBegan(touches); }
    void onTouchesMoved(const bk::Touches& touches) override { touchesMoved(touches); }
    void onTouchesEnded(const bk::Touches& touches) override { touchesEnded(touches); }
    void onTouchesCancelled(const bk::Touches& touches) override { touchesCancelled(touches); }

    void touchingUpdate(float dt);

    // Title-screen buttons.
    void gotoShipYard(bk::ControlButton* sender);
    void shopButtonTapped();
    void shareThisApp(bk::ControlButton* sender);
    void moreAppsTapped(bk::ControlButton* sender);
    void pauseButtonTapped(bk::ControlButton* sender);

    // Rounds of obstacle patterns.
    void startGameRounds(float dt);
    void beginCurrentGameRounds(float dt);
    void updateCurrentGameSubRounds(float dt);
    void generateTreasureBox();

    // Collisions and scoring (the per-frame update above walks the patterns).
    void generateBoomAtPos(bk::Vec2 p);
    void generateShipBoomAtPos(bk::Vec2 p);
    void showScoreNearDot(int points);
    // Game over: called once per run, after the end of the run has paused the scene.
    void showGameOver();
    void replayButtonTapped(bk::ControlButton* sender);
    void shareButtonTapped(bk::ControlButton* sender);

    // Pause menu (pauseButtonTapped above opens it).
    void continueButtonTapped(bk::ControlButton* sender);
    void musicButtonTapped(bk::ControlButton* sender);
    void soundButtonTapped(bk::ControlButton* sender);

    // --- read by tests and the later parts of the game ---
    float getTurnSpeed() const { return turnSpeed; }
    float getMaxTurnSpeed() const { return maxTurnSpeed; }
    bool isSteeringLeft() const { return steerLeft; }
    bool isTouchHeld() const { return touchHeld; }
    bool isIntroStarted() const { return introStarted; }
    bool isRoundsStarted() const { return roundsStarted; }
    bool isGameOver() const { return gameOver; }
    void setGameOver(bool over) { gameOver = over; }
    int getLives() const { return lives; }
    int getScore() const { return score; }
    int getPointsInFlight() const { return pointsInFlight; }
    int getRoundIndex() const { return roundIndex; }
    int getSubRoundIndex() const { return subRoundIndex; }
    float getSubRoundInterval() const { return subRoundInterval; }
    bool isInvulnerable() const { return invulnerable; }
    int getDropSoundCooldown() const { return dropSoundCooldown; }
    const bk::RefList<bk::Node>& getActivePatterns() const { return activePatterns; }
    const bk::RefList<bk::Node>& getTreasureBoxes() const { return treasureBoxes; }
    bk::Sprite* getHeartIcon() const { return heartIcon.get(); }
    bk::Sprite* getScoreCoinIcon() const { return scoreCoinIcon.get(); }
    // The ship's position in world points.
    bk::Vec2 shipWorldPosition() const;
    // Test set-ups: more lives for long runs, and other pattern lists (the table must outlive
    // the scene).
    void setLives(int n) { lives = n; }
    void useRoundTable(const brakkel::RoundTable& table) { roundTable = &table; }
    unsigned getSailingSoundId() const { return sailingSoundId; }
    bk::Node* getWorldPivot() const { return worldPivot.get(); }
    bk::Node* getShipNode() const { return shipNode.get(); }
    bk::LabelTTF* getScoreLabel() const { return scoreLabel.get(); }
    bk::LabelTTF* getBankLabel() const { return bankLabel.get(); }
    bk::LabelTTF* getLivesLabel() const { return livesLabel.get(); }
    bk::Node* getPauseMenu() const { return pauseMenu.get(); }
    bk::ColorLayer* getPauseDimLayer() const { return pauseDimLayer.get(); }
    bk::ColorLayer* getEndShade() const { return endShade.get(); }
    bk::Node* getEndPanel() const { return endPanel.get(); }
    bk::LabelTTF* getEndScoreLabel() const { return endScoreLabel.get(); }
    bk::LabelTTF* getEndBestLabel() const { return endBestLabel.get(); }
    bk::LabelTTF* getEndTotalLabel() const { return endTotalLabel.get(); }
    bk::ControlButton* getSettingsButton() const { return settingsButton.get(); }
    bk::ControlButton* getPauseButton() const { return pauseButton.get(); }
    bk::ControlButton* getShipyardButton() const { return shipyardButton.get(); }

private:
    bool init();
    void buildBackground();
    void buildTitle();
    void readShipData();
    void buildHeadUpDisplay();
    void buildTitleButtons();
    void buildGlobe();
    void buildShip();
    void buildScore();
    void buildCoinBalance();

    void beginIntro();
    void showGuide();
    void playCutScene();
    void endCutScene();
    void playStarts();
    void runShipTimeline(const std::string& name);

    // Rounds.
    void showRoundBanner();
    float launchPattern(const std::string& file, float speed);
    float flyChildrenIn(bk::Node* pattern, float speed);
    void sweepFinishedPatterns();
    // Collisions.
    void strikeShip();
    void loseLife();
    void endRun();
    void takeTreasureBox(bk::Node* holder);
    void landCoin(int share);
    bk::Vec2 treasureBoxPoint(bk::Node* holder) const;
    // Game over and the pause menu.
    void addEndLabels(bk::Node* panel);
    void flyCoinIntoTotal(bk::Node* panel, int total);
    // Each says whether the way out (replay, continue) is there.
    bool connectEndButtons(bk::Node* panel);
    bool connectPauseButtons(bk::Node* menu);
    // Replaces this scene by `next` through a fade, once: the sailing loop stops with it.
    void leaveFor(const bk::Ref<bk::Scene>& next);
    bk::Ref<bk::ControlButton> addTitleButton(const std::string& file, int z, bk::Vec2 position,
                                              void (BrakkelMain::*handler)(bk::ControlButton*));

    // Members in the documented order. Node members are non-owning handles: the scene graph
    // owns the nodes, and a handle reads as empty once its node is gone.
    bk::Ref<bk::Sprite> earthSprite;  // never added: only its size and position are used
    bk::Handle<bk::Node> worldPivot;
    bk::Handle<bk::Node> shipNode;
    bk::Handle<bk::Sprite> logoBackground;
    bk::Handle<bk::Sprite> logoSprite;
    bk::Handle<bk::Sprite> heartIcon;
    bk::Handle<bk::LabelTTF> livesLabel;
    int trackedTouch = -1;  // id of the steering touch; -1 = none
    float maxTurnSpeed = 0;
    float turnSpeed = 0;
    bool steerLeft = false;
    bool touchHeld = false;
    int roundIndex = 0;
    int subRoundIndex = 0;
    int lives = 0;
    bool invulnerable = false;
    bool introStarted = false;
    unsigned sailingSoundId = 0;
    int dropSoundCooldown = 0;
    bk::Handle<bk::ControlButton> shipyardButton, shareButton, moreGamesButton, pauseButton,
        settingsButton;
    bk::Handle<bk::LabelTTF> bankLabel;
    bk::Handle<bk::Sprite> bankCoinIcon;
    bool roundsStarted = false;
    bool gameOver = false;
    bk::RefList<bk::Node> activePatterns;
    bk::RefList<bk::Node> treasureBoxes;
    float subRoundClock = 0;
    float subRoundInterval = 0;
    bk::Handle<bk::LabelTTF> scoreLabel;
    int score = 0;
    bk::Handle<bk::Sprite> scoreCoinIcon;
    bk::Handle<bk::Node> earthMove, earthMove01, earthShadow;
    bk::Handle<bk::Sprite> earthLand;
    bk::Handle<bk::Node> pauseMenu;
    bk::Handle<bk::ColorLayer> pauseDimLayer;

    std::string shipFile;  // the equipped ship's node graph, chosen with the ship data

    // Points of awards whose coins are still flying to the score: the end of the run freezes
    // the coins, so it adds these to the score itself.
    int pointsInFlight = 0;
    const brakkel::RoundTable* roundTable = &brakkel::defaultRoundTable();

    // Intro pieces that the cut-scene hands from one step to the next.
    bk::Handle<bk::Sprite> guideSprite;
    bk::Handle<bk::ColorLayer> cutSceneShade;

    // The game-over shade and panel with its three labels, once the run has ended.
    bk::Handle<bk::ColorLayer> endShade;
    bk::Handle<bk::Node> endPanel;
    bk::Handle<bk::LabelTTF> endScoreLabel, endBestLabel, endTotalLabel;
    // The scene is on its way out (replay or shipyard): a second way out is ignored.
    bool leaving = false;
};
