/*
 * Builds the main game's layer: a globe with a ship sailing round it, behind a title screen. The
 * first touch calls beginIntro, which clears the title and shows either the guide or a cut scene;
 * both routes end in playStarts. From the start of the intro on, touches steer: a press sets side
 * and speed, and touchingUpdate turns worldPivot, with the ship hanging from it, frame by frame.
 * The flags introStarted, roundsStarted and gameOver decide what a touch does, and readShipData
 * resets them.
 */
#include "BrakkelMain.h"

#include <cstdio>

#include "GameRandom.h"
#include "PlatformMessages.h"
#include "VisibleRect.h"
#include "ZefHelper.h"
#include "bk/Actions.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/NodeGraph.h"
#include "bk/Settings.h"

using namespace bk;

namespace {
const char* const kFont = "ws.ttf";
constexpr float kBaseTurnSpeed = 90.0f;  // degrees per second, times the ship's speed factor
constexpr float kShipLift = 8.0f;        // points between the globe's top and the ship
constexpr float kTitleFade = 0.2f;
constexpr float kHudFade = 0.2f;
constexpr int kCutSceneEvery = 10;
constexpr float kMusicVolume = 0.3f;
constexpr float kShopFade = 0.3f;
}  // namespace

Ref<BrakkelMain> BrakkelMain::create() {
    auto layer = std::make_shared<BrakkelMain>();
    if (!layer->init()) return nullptr;
    return layer;
}

// A layer that fails to initialise leaves the scene empty, so the caller still gets a scene rather
// than null.
Ref<Scene> BrakkelMain::scene() {
    auto scene = Scene::create();
    if (auto layer = create()) scene->addChild(layer);
    return scene;
}

// --- scene creation ------------------------------------------------------------------------------

bool BrakkelMain::init() {
    // Reseeds the generator of the whole process, so with a fixed host seed the draws start over
    // each time this layer is built.
    game::seedRandom(game::seedFromDeviceOrTime());
    buildBackground();
    buildTitle();

    // The callbacks capture a bare this, so the listener must not outlive the layer.
    auto listener = MultiTouchListener::create();
    listener->onBegan = [this](const Touches& t) { touchesBegan(t); };
    listener->onMoved = [this](const Touches& t) { touchesMoved(t); };
    listener->onEnded = [this](const Touches& t) { touchesEnded(t); };
    listener->onCancelled = [this](const Touches& t) { touchesCancelled(t); };
    addTouchListener(listener);
    scheduleUpdate();

    // The order matters from here: buildHeadUpDisplay prints the lives and buildShip loads the
    // ship file read here, and buildShip also measures the earthSprite that buildGlobe makes.
    readShipData();
    buildHeadUpDisplay();
    buildTitleButtons();
    buildGlobe();
    buildShip();
    buildScore();
    buildCoinBalance();
    return true;
}

void BrakkelMain::buildBackground() {
    auto sky = loadNodeGraph("bk_bg_change.ccbi", this);
    sky->setPosition(VisibleRect::center());
    sky->setScale(1.2f);
    addChild(sky, 1);
    auto sunMoon = loadNodeGraph("bk_sunmoon.ccbi", this);
    sunMoon->setPosition(VisibleRect::center());
    addChild(sunMoon, 2);
}

void BrakkelMain::buildTitle() {
    auto backdrop = Sprite::create("bk_logo_bg.png");
    backdrop->setPosition(VisibleRect::center());
    backdrop->setScale(1.2f);
    addChild(backdrop, 20);
    logoBackground = backdrop;

    auto logo = Sprite::create(ZefHelper::convertToLocalFile("bk_logo.png"));
    logo->setPosition(VisibleRect::center() + Vec2{0, -30});
    // Starts at nothing and springs to full size in 0.3 s; beginIntro shrinks it back the same
    // way.
    logo->setScale(0);
    addChild(logo, 20);
    logo->runAction(EaseBackOut::create(ScaleTo::create(0.3f, 1.0f)));
    logoSprite = logo;
}

// Turns the stored ship index into this run's ship file, lives and top speed, and resets the run's
// state. With three ships, indexes 0 to 2 are taken as they are, while -1 or 3 falls back to 0.
void BrakkelMain::readShipData() {
    int index = Director::getInstance().settings().getInt("sIndex", 0);
    const std::vector<ShipInfo> ships = ZefHelper::getInstance()->getAllShipInfos();
    if (index < 0 || index >= static_cast<int>(ships.size())) {
        // A damaged or hand-edited store: sail the free ship and leave the setting alone.
        bk::log("sIndex %d is not a ship; sailing ship 0", index);
        index = 0;
    }
    // Needs at least one ship in the list, since the fallback index 0 is not checked again.
    const ShipInfo& ship = ships[static_cast<std::size_t>(index)];
    shipFile = ship.shipFile;
    // A speed factor of 1.2 gives 90 * 1.2 = 108 degrees per second.
    maxTurnSpeed = kBaseTurnSpeed * ship.speedFactor;
    lives = ship.hp;
    turnSpeed = 0;
    roundIndex = 0;
    subRoundIndex = 0;
    gameOver = false;
    roundsStarted = false;
    invulnerable = false;
    introStarted = false;
}

void BrakkelMain::buildHeadUpDisplay() {
    const Vec2 top = VisibleRect::top();
    auto heart = Sprite::create("bk_ui_heart.png");
    heart->setPosition({VisibleRect::center().x - 10, top.y - 30});
    // The icon and the label are built fully transparent and wait for playStarts to fade them in.
    heart->setOpacity(0);
    addChild(heart, 15);
    heartIcon = heart;

    auto label = LabelTTF::create("x" + std::to_string(lives), kFont, 30);
    label->setColor(Color3B::white());
    label->setPosition({VisibleRect::center().x + 18, top.y - 30});
    label->setOpacity(0);
    addChild(label, 14);
    livesLabel = label;
}

// Shared by the title buttons and the pause button. The handler is a member pointer called on this
// layer, so a button must not be tapped after the layer is gone.
Ref<ControlButton> BrakkelMain::addTitleButton(const std::string& file, int z, Vec2 position,
                                               void (BrakkelMain::*handler)(ControlButton*)) {
    auto button = ControlButton::create(file);
    button->setPreferredSize(button->getContentSize());
    button->setPosition(position);
    button->addTouchUpInside([this, handler](ControlButton* sender) { (this->*handler)(sender); });
    addChild(button, z);
    return button;
}

void BrakkelMain::buildTitleButtons() {
    const float right = VisibleRect::right().x, top = VisibleRect::top().y;
    shipyardButton = addTitleButton(ZefHelper::convertToLocalFile("bk_button_shipyard.png"), 40,
                                    {right - 30, top - 30}, &BrakkelMain::gotoShipYard);
    settingsButton = addTitleButton(ZefHelper::convertToLocalFile("bk_button_setting.png"), 40,
                                    {30, top - 30}, &BrakkelMain::pauseButtonTapped);
    shareButton =
        addTitleButton("bk_button_facebook.png", 40, {right - 30, 80}, &BrakkelMain::shareThisApp);
    moreGamesButton = addTitleButton(ZefHelper::convertToLocalFile("bk_button_moregame.png"), 40,
                                     {50, 80}, &BrakkelMain::moreAppsTapped);
    auto pause = addTitleButton("bk_button_stop.png", 18, {right - 20, top - 28},
                                &BrakkelMain::pauseButtonTapped);
    // Sits in almost the same corner as the shipyard button, so it stays hidden until playStarts,
    // by which time beginIntro has faded that one away and removed it.
    pause->setVisible(false);
    pauseButton = pause;
}

// Stacks the globe's parts around the ship: buildShip puts the pivot at depth 4, above the moving
// earth at 3 but below the layers at 7, 8 and 9.
void BrakkelMain::buildGlobe() {
    const Vec2 centre = VisibleRect::center();
    auto move = loadNodeGraph("bk_earthmove.ccbi", this);
    move->setPosition(centre);
    addChild(move, 3);
    earthMove = move;
    auto move01 = loadNodeGraph("bk_earthmove01.ccbi", this);
    move01->setPosition(centre);
    addChild(move01, 7);
    earthMove01 = move01;
    auto shadow = loadNodeGraph("bk_earth_shadow.ccbi", this);
    shadow->setPosition(centre);
    addChild(shadow, 8);
    earthShadow = shadow;
    auto land = Sprite::create("bk_earth_land.png");
    land->setPosition(centre);
    addChild(land, 9);
    earthLand = land;
    // Not added to the layer: it is kept as the measure from which buildShip takes the globe's
    // size and centre.
    earthSprite = Sprite::create("bk_earth.png");
    earthSprite->setPosition(centre);
}

// Hangs the ship from a pivot at the globe's centre, so that turning the pivot alone carries the
// ship round the globe and keeps its keel towards it.
void BrakkelMain::buildShip() {
    auto pivot = Node::create();
    pivot->setContentSize(earthSprite->getContentSize());
    pivot->setPosition(earthSprite->getPosition());
    addChild(pivot, 4);
    worldPivot = pivot;

    auto ship = loadNodeGraph(shipFile, this);
    const float hEarth = pivot->getContentSize().height;
    const float hShip = ship->getContentSize().height;
    // For a globe 200 high and a ship 40 high, y is 100 + 20 + 8 = 128 above the pivot.
    ship->setPosition({0, hEarth / 2 + hShip / 2 + kShipLift});
    pivot->addChild(ship);
    shipNode = ship;
}

void BrakkelMain::buildScore() {
    const float top = VisibleRect::top().y;
    auto coin = Sprite::create("bk_ui_coin.png");
    coin->setPosition({20, top - 30});
    coin->setOpacity(0);
    addChild(coin, 10);
    scoreCoinIcon = coin;

    auto label = LabelTTF::create("0000", kFont, 20, {}, TextHAlignment::Left);
    label->setColor(Color3B::white());
    // Anchored at its left edge, so a longer score grows to the right, away from the coin.
    label->setAnchorPoint({0, 0.5f});
    label->setPosition({35, top - 33});
    label->setOpacity(0);
    addChild(label, 10);
    scoreLabel = label;
}

void BrakkelMain::buildCoinBalance() {
    const float top = VisibleRect::top().y, centreX = VisibleRect::center().x;
    const int coins = Director::getInstance().settings().getInt("mKey", 0);
    auto label = LabelTTF::create(std::to_string(coins), kFont, 20);
    label->setColor(Color3B::white());
    label->setPosition({centreX + 13, top - 33});
    addChild(label, 40);
    bankLabel = label;

    auto coin = Sprite::create("bk_ui_coin.png");
    // Measured from the finished label, so the coin keeps its distance whatever the number's
    // length. A label 40 wide, centred at centreX + 13, begins at centreX - 7; the coin's position
    // is centreX - 23, always 16 to the left of the text.
    coin->setPosition({centreX - label->getContentSize().width / 2 - 3, top - 33});
    addChild(coin, 40);
    bankCoinIcon = coin;
}

// --- title-screen buttons ------------------------------------------------------------------------

void BrakkelMain::gotoShipYard(ControlButton*) {
    shopButtonTapped();
}

void BrakkelMain::shopButtonTapped() {
    Ref<Scene> next = createShopScene();
    Director::getInstance().replaceSceneWithFade(next, kShopFade);
}

void BrakkelMain::shareThisApp(ControlButton*) {
    messages::openFacebook();
}

void BrakkelMain::moreAppsTapped(ControlButton*) {
    messages::moreApps();
}

void BrakkelMain::pauseButtonTapped(ControlButton*) {}

void BrakkelMain::startGameRounds(float) {
    roundsStarted = true;
}

void BrakkelMain::update(float) {}

// --- the intro -----------------------------------------------------------------------------------

void BrakkelMain::beginIntro() {
    // Set before anything else: from now on touchBegan steers instead of starting a second intro
    // over the first.
    introStarted = true;
    // Fades a node out and then removes it from its parent; a null handle is skipped.
    auto fadeAway = [](Node* node) {
        if (node)
            node->runAction(Sequence::create({FadeOut::create(kTitleFade), RemoveSelf::create()}));
    };
    fadeAway(shipyardButton.get());
    fadeAway(settingsButton.get());
    fadeAway(shareButton.get());
    fadeAway(moreGamesButton.get());
    fadeAway(logoBackground.get());
    fadeAway(bankLabel.get());
    fadeAway(bankCoinIcon.get());
    if (Sprite* logo = logoSprite.get())
        logo->runAction(
            Sequence::create({EaseBackIn::create(ScaleTo::create(0.3f, 0)), RemoveSelf::create()}));

    Settings& settings = Director::getInstance().settings();
    const int runs = settings.getInt("out", 0);
    // The count is read before it is raised, so runs 0, 10 and 20 show the cut scene and the nine
    // between each pair show only the guide.
    if (runs % kCutSceneEvery == 0)
        playCutScene();
    else
        showGuide();
    settings.setInt("out", runs + 1);
}

// The short route into the game: the guide stands for 1.5 s, fades for 0.3 s, and playStarts
// follows 1.8 s after the call.
void BrakkelMain::showGuide() {
    auto guide = Sprite::create("bk_guide.png");
    guide->setPosition(VisibleRect::center());
    addChild(guide, 40);
    guideSprite = guide;
    guide->runAction(Sequence::create({DelayTime::create(1.5f), FadeOut::create(0.3f),
                                       CallFunc::create([this] { playStarts(); })}));
}

// Two figures act over a darkened screen on separate action chains. The general slides in between
// 2.0 and 2.5 s and is gone by 4.5 s; the captain's chain lasts 0.5 + 3.0 + 0.4 + 2.0 = 5.9 s and
// is the one that calls endCutScene, so changes to either timing must keep the captain's chain the
// longer.
void BrakkelMain::playCutScene() {
    auto shade = ColorLayer::create({0, 0, 0, 0});
    addChild(shade, 80);
    shade->runAction(FadeTo::create(0.3f, 150));
    cutSceneShade = shade;
    Audio& audio = Director::getInstance().audio();
    // Silences the music under the opening sound; endCutScene brings it back.
    audio.setMusicVolume(0);
    audio.playEffect("start.mp3");

    const float right = VisibleRect::right().x;
    auto general = loadNodeGraph("bk_genera.ccbi", this);
    // Begins 200 points right of its resting place, beyond the screen's edge.
    general->setPosition({right - 60 + 200, 55});
    addChild(general, 81);
    // The callback holds a handle instead of the Ref: the node's own action would otherwise keep
    // the node alive through its callback.
    Handle<Node> generalHandle(general);
    general->runAction(Sequence::create({
        DelayTime::create(2.0f),
        EaseBackOut::create(MoveTo::create(0.5f, {right - 60, 55})),
        CallFunc::create([generalHandle] {
            if (AnimationManager* anim = animationManagerOf(generalHandle.get()))
                anim->runAnimationsForSequenceNamed("Default Timeline");
        }),
        DelayTime::create(1.6f),
        MoveBy::create(0.4f, {260, 0}),
        RemoveSelf::create(),
    }));

    auto captain = loadNodeGraph("bk_captain.ccbi", this);
    captain->setScaleX(-1);
    captain->setPosition({60 - 200, 55});
    addChild(captain, 81);
    captain->runAction(Sequence::create({
        EaseBackOut::create(MoveTo::create(0.5f, {60, 55})),
        DelayTime::create(3.0f),
        MoveTo::create(0.4f, {60 - 200, 55}),
        DelayTime::create(2.0f),
        CallFunc::create([this] { endCutScene(); }),
    }));
}

// Lifts the shade while the guide shows, then starts play after 2.0 + 0.3 s.
void BrakkelMain::endCutScene() {
    auto guide = Sprite::create("bk_guide.png");
    guide->setPosition(VisibleRect::center());
    addChild(guide, 40);
    guideSprite = guide;
    if (ColorLayer* shade = cutSceneShade.get())
        shade->runAction(Sequence::create({FadeOut::create(0.3f), RemoveSelf::create()}));
    guide->runAction(
        Sequence::create({DelayTime::create(2.0f), FadeOut::create(0.3f), CallFunc::create([this] {
                              playStarts();
                              Director& director = Director::getInstance();
                              // The volume was set to 0 by playCutScene whatever the setting, so
                              // it is raised only for a player who has music on; the tune then
                              // starts again.
                              if (director.settings().getBool("musicOn", true)) {
                                  director.audio().setMusicVolume(kMusicVolume);
                                  director.audio().playMusic("bgm.mp3", true);
                              }
                          })}));
}

// Where both intro routes meet: marks the rounds as started and fades in the display that was
// built transparent.
void BrakkelMain::playStarts() {
    startGameRounds(0);
    for (Node* hud : std::initializer_list<Node*>{livesLabel.get(), heartIcon.get(),
                                                  scoreCoinIcon.get(), scoreLabel.get()}) {
        if (hud) hud->runAction(FadeIn::create(kHudFade));
    }
    if (ControlButton* pause = pauseButton.get()) {
        // Made visible first, then transparent, so that the fade has something to show and starts
        // from nothing.
        pause->setVisible(true);
        pause->setOpacity(0);
        pause->runAction(FadeIn::create(kHudFade));
    }
}

// --- steering ------------------------------------------------------------------------------------

void BrakkelMain::touchesBegan(const Touches& touches) {
    bk::log("touch began %lu", static_cast<unsigned long>(touches.size()));
    if (touches.empty()) return;
    Touch* last = touches.back();
    trackedTouch = last->getId();
    touchBegan(last);
}

// A slide does not steer: the side is chosen when the finger lands and kept until the next press.
void BrakkelMain::touchesMoved(const Touches& touches) {
    bk::log("touch moved %lu", static_cast<unsigned long>(touches.size()));
}

void BrakkelMain::touchesEnded(const Touches& touches) {
    for (Touch* t : touches) {
        if (t->getId() == trackedTouch) {
            touchEnded(t);
            break;
        }
    }
    bk::log("touch ended %lu", static_cast<unsigned long>(touches.size()));
}

// A touch the system takes away (a call, a system gesture) ends the steering like a lift would;
// otherwise the ship would keep turning at top speed until the next touch.
void BrakkelMain::touchesCancelled(const Touches& touches) {
    for (Touch* t : touches) {
        if (t->getId() == trackedTouch) {
            touchEnded(t);
            break;
        }
    }
}

// Steers once the intro has begun, and starts the intro before that. The left half of the screen
// turns the pivot anticlockwise, the right half clockwise, with the ship mirrored to face its way.
bool BrakkelMain::touchBegan(Touch* touch) {
    if (gameOver) return false;
    if (roundsStarted || introStarted) {
        runShipTimeline("go");
        // A press starts at three quarters of top speed, 67.5 of 90 degrees per second, and
        // touchingUpdate closes the rest.
        turnSpeed = maxTurnSpeed / 4 * 3;
        if (touch->getLocation().x < VisibleRect::center().x) {
            steerLeft = true;
            if (Node* ship = shipNode.get()) ship->setScale(1, 1);
        } else {
            steerLeft = false;
            if (Node* ship = shipNode.get()) ship->setScale(-1, 1);
        }
        touchHeld = true;
        // Scheduled once and left running after a lift, so the ship can coast to rest. A second
        // schedule for each press is avoided by the test.
        if (!isScheduled("touchingUpdate"))
            schedule("touchingUpdate", [this](float dt) { touchingUpdate(dt); });
        // An id of 0 means no sailing sound is held, so a second finger landing does not start
        // another loop over the first.
        if (sailingSoundId == 0)
            sailingSoundId =
                Director::getInstance().audio().playEffect("sailing.mp3", true, 1.0f, 0.0f, 1.0f);
        return true;
    }
    beginIntro();
    return false;
}

void BrakkelMain::touchMoved(Touch*) {}

void BrakkelMain::touchEnded(Touch*) {
    touchHeld = false;
    Director::getInstance().audio().pauseEffect(sailingSoundId);
    sailingSoundId = 0;
    runShipTimeline("stop");
}

// Turns by the current speed, then adjusts it. Held at 67.5 of 90, a frame of 1/60 s adds 22.5 /
// 60 = 0.375; released at 60, it takes off 60 / 60 * 5 = 5. The decay stays above zero only for
// frames shorter than 0.2 s.
void BrakkelMain::touchingUpdate(float dt) {
    Node* pivot = worldPivot.get();
    if (!pivot) return;
    if (steerLeft)
        pivot->setRotation(pivot->getRotation() - turnSpeed * dt);
    else
        pivot->setRotation(pivot->getRotation() + turnSpeed * dt);
    if (touchHeld)
        turnSpeed += (maxTurnSpeed - turnSpeed) * dt;
    else
        turnSpeed -= turnSpeed * dt * 5;
}

// Does nothing when the ship is gone or has no animation manager, so callers need not check.
void BrakkelMain::runShipTimeline(const std::string& name) {
    if (AnimationManager* anim = animationManagerOf(shipNode.get()))
        anim->runAnimationsForSequenceNamed(name);
}
