// Building the scene: background, title, head-up display, title buttons, globe, ship, score and
// coin balance.
#include "BrakkelMain.h"

#include "BrakkelRules.h"
#include "OutlinedLabel.h"
#include "bk/Actions.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/NodeGraph.h"
#include "bk/Settings.h"
#include "shared/GameRandom.h"
#include "shared/SceneByName.h"
#include "shared/SettingsKeys.h"
#include "shared/ShipOwnership.h"
#include "shared/VisibleRect.h"
#include "shared/ZefHelper.h"

using namespace bk;
using namespace brakkel;

// Construction has two steps so that a failed init can be reported: the half-built layer is
// dropped and the caller gets null.
Ref<BrakkelMain> BrakkelMain::create() {
    auto layer = std::make_shared<BrakkelMain>();
    if (!layer->init()) return nullptr;
    return layer;
}

// When create returns null the scene comes back empty rather than null, so a caller can still run
// it.
Ref<Scene> BrakkelMain::scene() {
    auto scene = Scene::create();
    if (auto layer = create()) scene->addChild(layer);
    return scene;
}

// --- scene creation ------------------------------------------------------------------------------

bool BrakkelMain::init() {
    // Order matters below. readShipData sets lives and shipFile, which buildHeadUpDisplay and
    // buildShip read, and buildGlobe creates earthSprite, which buildShip measures.
    game::seedRandom(game::seedFromDeviceOrTime());
    // endRun reports the result under this same scene name.
    Director::getInstance().runs().sceneStarts(game::kMainScene);
    buildBackground();
    buildTitle();

    setTouchMode(TouchMode::AllAtOnce);
    setTouchEnabled(true);
    scheduleUpdate();

    readShipData();
    buildHeadUpDisplay();
    buildTitleButtons();
    buildGlobe();
    buildShip();
    buildScore();
    buildCoinBalance();
    return true;
}

// The z numbers of the build methods form one stack: sky 1, sun and moon 2, then the globe's
// layers at 3, 7, 8 and 9 with the ship's pivot at 4 between them. The in-run display sits at 10
// to 18, below the title backdrop at 20, and the title's buttons and coin balance at 40 stay above
// that backdrop.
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
    // Starting from nothing, the logo grows past full size and settles back to 1 within 0.3
    // seconds.
    logo->setScale(0);
    addChild(logo, 20);
    logo->runAction(EaseBackOut::create(ScaleTo::create(0.3f, 1.0f)));
    logoSprite = logo;
}

// Picks the ship to sail and resets the state of the run. The setting is an index into the ship
// list, checked for range before it is used to look up ownership. The list must hold at least one
// ship, because index 0 is the fallback in both failing cases.
void BrakkelMain::readShipData() {
    const bk::Settings& settings = Director::getInstance().settings();
    int index = settings.getInt(game::kEquippedShipKey, 0);
    const std::vector<ShipInfo> ships = ZefHelper::getInstance()->getAllShipInfos();
    // A damaged or hand-edited store: sail the free ship and leave the setting alone.
    if (index < 0 || index >= static_cast<int>(ships.size())) {
        bk::log("%s %d is not a ship; sailing ship 0", game::kEquippedShipKey, index);
        index = 0;
    } else if (!isShipOwned(settings, ships[static_cast<std::size_t>(index)], index)) {
        bk::log("%s %d is a ship not owned; sailing ship 0", game::kEquippedShipKey, index);
        index = 0;
    }
    const ShipInfo& ship = ships[static_cast<std::size_t>(index)];
    shipFile = ship.shipFile;
    maxTurnSpeed = kBaseTurnSpeed * ship.speedFactor;
    // Each strike costs one life and the run ends at zero, so a ship with 3 hp survives two
    // strikes and is lost on the third.
    lives = ship.hp;
    turnSpeed = 0;
    roundIndex = 0;
    subRoundIndex = 0;
    gameOver = false;
    roundsStarted = false;
    invulnerable = false;
    introStarted = false;
}

// The heart and the number are created fully transparent, so they exist from the start and can be
// updated before they show. strikeShip also starts its falling heart from this icon's position.
void BrakkelMain::buildHeadUpDisplay() {
    const Vec2 top = VisibleRect::top();
    auto heart = Sprite::create("bk_ui_heart.png");
    heart->setPosition({VisibleRect::center().x - 10, top.y - 30});
    heart->setOpacity(0);
    addChild(heart, 15);
    heartIcon = heart;

    auto label = OutlinedLabel::create(livesText(lives), kFont, 30);
    label->setColor(Color3B::white());
    label->setPosition({VisibleRect::center().x + 18, top.y - 30});
    label->setOpacity(0);
    addChild(label, 14);
    livesLabel = label;
}

Ref<ControlButton> BrakkelMain::addTitleButton(const std::string& file, int z, Vec2 position,
                                               void (BrakkelMain::*handler)(ControlButton*)) {
    auto button = ControlButton::create(file);
    button->setPreferredSize(button->getContentSize());
    // Disabled as the title fades away (beginIntro): it keeps its look, only its taps go.
    button->setBackgroundForState(Scale9Sprite::create(file), ControlState::Disabled);
    button->setPosition(position);
    // The member pointer is called on this layer, which lets one helper wire buttons to different
    // handlers.
    button->addTouchUpInside([this, handler](ControlButton* sender) { (this->*handler)(sender); });
    addChild(button, z);
    return button;
}

void BrakkelMain::buildTitleButtons() {
    const float right = VisibleRect::right().x, top = VisibleRect::top().y;
    shipyardButton = addTitleButton(ZefHelper::convertToLocalFile("bk_button_shipyard.png"), 40,
                                    {right - 30, top - 30}, &BrakkelMain::gotoShipYard);
    // The title's settings button and the in-run pause button share one handler.
    settingsButton = addTitleButton(ZefHelper::convertToLocalFile("bk_button_setting.png"), 40,
                                    {30, top - 30}, &BrakkelMain::pauseButtonTapped);
    shareButton =
        addTitleButton("bk_button_facebook.png", 40, {right - 30, 80}, &BrakkelMain::shareThisApp);
    moreGamesButton = addTitleButton(ZefHelper::convertToLocalFile("bk_button_moregame.png"), 40,
                                     {50, 80}, &BrakkelMain::moreAppsTapped);
    // It occupies nearly the same corner as the shipyard button, so it starts hidden while the
    // title is up.
    auto pause = addTitleButton("bk_button_stop.png", 18, {right - 20, top - 28},
                                &BrakkelMain::pauseButtonTapped);
    pause->setVisible(false);
    pauseButton = pause;
}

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
    // Not added to the layer here: it serves as the measure of the globe, giving buildShip the
    // pivot's size and position.
    earthSprite = Sprite::create("bk_earth.png");
    earthSprite->setPosition(centre);
}

// The ship hangs from a pivot placed at the globe's centre, so turning the pivot carries the ship
// round the globe. shipWorldPosition converts through the pivot for the same reason.
void BrakkelMain::buildShip() {
    auto pivot = Node::create();
    pivot->setContentSize(earthSprite->getContentSize());
    pivot->setPosition(earthSprite->getPosition());
    addChild(pivot, 4);
    worldPivot = pivot;

    auto ship = loadNodeGraph(shipFile, this);
    const float hEarth = pivot->getContentSize().height;
    const float hShip = ship->getContentSize().height;
    // Half of each height puts the ship outside the surface: a globe 200 high and a ship 40 high
    // give 100 + 20 = 120, plus kShipLift.
    ship->setPosition({0, hEarth / 2 + hShip / 2 + kShipLift});
    pivot->addChild(ship);
    shipNode = ship;
}

// The coin icon is also where showScoreNearDot sends the collected coins.
void BrakkelMain::buildScore() {
    const float top = VisibleRect::top().y;
    auto coin = Sprite::create("bk_ui_coin.png");
    coin->setPosition({20, top - 30});
    coin->setOpacity(0);
    addChild(coin, 10);
    scoreCoinIcon = coin;

    auto label = OutlinedLabel::create(scoreText(0), kFont, 20, TextHAlignment::Left);
    label->setColor(Color3B::white());
    // Anchored at its left edge, the text grows to the right and keeps clear of the coin as the
    // score gains digits.
    label->setAnchorPoint({0, 0.5f});
    label->setPosition({35, top - 33});
    label->setOpacity(0);
    addChild(label, 10);
    scoreLabel = label;
}

// Shows the saved balance as it stands before this run; showGameOver adds the run's points to the
// same setting.
void BrakkelMain::buildCoinBalance() {
    const float top = VisibleRect::top().y, centreX = VisibleRect::center().x;
    const int coins = Director::getInstance().settings().getInt(game::kCoinsKey, 0);
    auto label = LabelTTF::create(std::to_string(coins), kFont, 20);
    label->setColor(Color3B::white());
    label->setPosition({centreX + 13, top - 33});
    addChild(label, 40);
    bankLabel = label;

    auto coin = Sprite::create("bk_ui_coin.png");
    // Placed from the label's measured width, so the label must exist first. A label 40 wide
    // starts at centreX - 7 and the coin stands at centreX - 23; the 16 points between them hold
    // for other widths too.
    coin->setPosition({centreX - label->getContentSize().width / 2 - 3, top - 33});
    addChild(coin, 40);
    bankCoinIcon = coin;
}
