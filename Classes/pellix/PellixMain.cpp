// Building the scene: the tables, the title state, the player's dot, the score display, the
// combo meter and the pause button. Everything of the run stays hidden until the first touch.
#include "PellixMain.h"

#include "PellixRules.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/NodeGraph.h"
#include "shared/ColourMarks.h"
#include "shared/GameRandom.h"
#include "shared/SceneByName.h"
#include "shared/VisibleRect.h"
#include "shared/ZefHelper.h"

using namespace bk;
using namespace pellix;

// Initialisation waits until make_shared has finished constructing the object, and a false result
// from init becomes a null Ref. scene() checks for that and then hands back a scene with no layer
// in it.
Ref<PellixMain> PellixMain::create() {
    auto layer = std::make_shared<PellixMain>();
    if (!layer->init()) return nullptr;
    return layer;
}

Ref<Scene> PellixMain::scene() {
    auto scene = Scene::create();
    if (auto layer = create()) scene->addChild(layer);
    return scene;
}

PellixMain::~PellixMain() = default;

// Puts the run's state at its starting values, then builds the node tree. The order matters in one
// place: buildPlayer reads the logo's position through logoSprite, so buildBackgroundAndTitle has
// to run before it.
bool PellixMain::init() {
    Director::getInstance().runs().sceneStarts(game::kPellixScene);
    enableTouches();
    canSteer = true;
    isStarted = isGameOver = isSkillActive = isPaused = false;
    score = nextSpeedUpIndex = blueHitCount = segmentCount = 0;
    scrollSpeed = comboPoints = 0;
    // This and lastSegmentHeight take their values from the rules header, replacing whatever the
    // member initialisers in the class gave them.
    collisionDistance = kHitDistance;
    lastSegmentHeight = kFirstSegmentHeight;

    fillGuideTexts();
    fillTables();
    buildBackgroundAndTitle();
    buildPlayer();
    buildHeadUpDisplay();
    setupPauseButton();
    buildColourMarks();
    scheduleUpdate();
    return true;
}

void PellixMain::enableTouches() {
    setTouchMode(TouchMode::OneByOne);
    setTouchEnabled(true);
}

void PellixMain::onTouchCancelled(Touch* touch) {
    onTouchEnded(touch);
}

// The variant is drawn once per scene, so the texts stay the same through a run, and a replay,
// being a new scene, draws again.
void PellixMain::fillGuideTexts() {
    const int variant = static_cast<int>(game::randomIndex(kGuideVariants));
    guideTexts = guideTextsFor(variant, Director::getInstance().device().language);
}

// modeFiles and modeHeights run in parallel: the entry at index i in one belongs to index i in the
// other. Both are cleared first, so filling them again cannot double the entries.
void PellixMain::fillTables() {
    speedUpScores.assign(kSpeedUpScores.begin(), kSpeedUpScores.end());
    modeFiles.clear();
    modeHeights.clear();
    for (const Mode& mode : kModes) {
        modeFiles.emplace_back(mode.file);
        modeHeights.push_back(modeHeight(mode));
    }
}

// Call it after create(), since init fills the tables itself. Three files with two heights, or no
// files, leave both tables as they were; the check comes before either move, so they are never
// half replaced.
void PellixMain::setModeTable(std::vector<std::string> files, std::vector<float> heights) {
    if (files.empty() || files.size() != heights.size()) {
        bk::log("pellix: a mode table needs one height per file; keeping the %zu modes",
                modeFiles.size());
        return;
    }
    modeFiles = std::move(files);
    modeHeights = std::move(heights);
}

void PellixMain::buildBackgroundAndTitle() {
    const Vec2 center = VisibleRect::center();
    auto background = Sprite::create("pelx_bg.png");
    background->setPosition(center);
    background->setScale(1.3f);
    addChild(background, kBackgroundZ);

    auto tapToStart = Sprite::create(ZefHelper::convertToLocalFile("pelx_taptostart.png"));
    tapToStart->setPosition({center.x, 100});
    addChild(tapToStart, kTitleZ);
    tapToStartSprite = tapToStart;

    auto logo = Sprite::create("pelx_logo.png");
    logo->setPosition({center.x, center.y - 20});
    addChild(logo, kTitleZ);
    logoSprite = logo;
}

// The player is a bare node carrying the dot, tail, halo and emitter, so moving that one node
// moves them all. Inside it the dot has the highest order (5), above the halo and emitter (2) and
// the tail (0).
void PellixMain::buildPlayer() {
    auto player = Node::create();
    // The handle does not own the node; the local Ref keeps it alive until addChild gives it to
    // the scene.
    playerNode = player;

    auto dot = Sprite::create("pelx_yellow_dot.png");
    dot->setScale(0.5f);
    player->addChild(dot, 5, kPlayerDotTag);

    addChild(player, kPlayerZ);
    const Vec2 logo = logoSprite->getPosition();
    player->setPosition({logo.x + 14, logo.y});

    auto tail = Sprite::create("pelx_yellow_dot_tail.png");
    // With the anchor at the middle of its top edge, the tail hangs down from the player's origin.
    tail->setAnchorPoint({0.5f, 1});
    tail->setPosition({0, 0});
    tail->setVisible(false);
    player->addChild(tail, 0, kTailTag);

    auto halo = loadNodeGraph("pelx_yellow_dot_halo.ccbi", this);
    halo->setVisible(false);
    player->addChild(halo, 2, kHaloTag);

    auto emitter = ParticleSystem::create("ab_par.plist");
    emitter->setPosition({0, 0});
    player->addChild(emitter, 2);
    playerEmitter = emitter;
}

// These pieces and the pause menu share kHudTag, so a lookup by tag could not tell them apart; the
// label and bars are therefore also kept in handles. The label waits at opacity 0 and the bars at
// a horizontal scale of 0.
void PellixMain::buildHeadUpDisplay() {
    const float centerX = VisibleRect::center().x, top = VisibleRect::top().y;
    auto title = Sprite::create("pelx_score.png");
    title->setPosition({centerX, top - 30});
    addChild(title, kHudZ, kHudTag);

    auto label = LabelTTF::create("0000", kBoldFont, 40);
    label->setPosition({centerX, title->getPositionY() - 35});
    label->setOpacity(0);
    addChild(label, kHudZ, kHudTag);
    scoreLabel = label;

    // A colour layer's position is its lower-left corner; the anchor is only its scaling pivot,
    // so the left bar grows rightwards from x 10 and the right one leftwards from x 311.
    const Color4B blue{kBlue.r, kBlue.g, kBlue.b, 255};
    auto left = ColorLayer::create(blue, 111, 4);
    left->setPosition({10, top - 38});
    left->setAnchorPoint({0, 0.5f});
    left->setScaleX(0);
    addChild(left, kHudZ, kHudTag);
    comboBarLeft = left;

    auto right = ColorLayer::create(blue, 114, 4);
    // At full scale this bar covers x 197 to 311 and the left one 10 to 121, which leaves 76
    // points between them.
    right->setPosition({197, top - 38});
    right->setAnchorPoint({1, 0.5f});
    right->setScaleX(0);
    addChild(right, kHudZ, kHudTag);
    comboBarRight = right;
}

// With marks switched off no node is made and colourMarks stays empty, so code using the handle
// has to allow for null.
void PellixMain::buildColourMarks() {
    if (!game::colourMarksOn()) return;
    auto marks = PellixMarks::create(*this);
    addChild(marks, kColourMarksZ);
    colourMarks = marks;
}

void PellixMain::setupPauseButton() {
    auto button = MenuItemImage::create("pelx_button_stop.png", "pelx_button_stop.png",
                                        [this](Node* sender) { showPauseLayer(sender); });
    auto menu = Menu::createWithItems({button});
    addChild(menu, kPauseButtonZ, kHudTag);
    const Vec2 corner{VisibleRect::right().x - 25, VisibleRect::top().y - 60};
    // The corner is in window points, while a button's position is in its menu's space. The menu
    // joins the scene first so that the conversion takes in its place there.
    button->setPosition(menu->convertToNodeSpace(corner));
    menu->setOpacity(0);
    pauseButtonMenu = menu;
}
