// Building the scene, the touch pad, and the platform test button with its callback.
#include "TundrelMain.h"

#include <algorithm>
#include <cstdio>

#include "TundrelRules.h"
#include "bk/Actions.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/Settings.h"
#include "shared/PlatformMessages.h"
#include "shared/SettingsKeys.h"
#include "shared/VisibleRect.h"

using namespace bk;
using namespace tundrel;

namespace {
constexpr const char* kCallbackGroup = "tundrelMainGroup";
constexpr const char* kCallbackName = "callBackFromNative";
constexpr int kGrowActionTag = 7101;
// The scene whose callback the bridge holds: a scene replaced by a newer one must not remove
// the newer one's callback when it goes.
const TundrelMain* callbackOwner = nullptr;
}  // namespace

Ref<TundrelMain> TundrelMain::create() {
    auto layer = std::make_shared<TundrelMain>();
    if (!layer->init()) return nullptr;
    return layer;
}

Ref<Scene> TundrelMain::scene() {
    auto scene = Scene::create();
    if (auto layer = create()) scene->addChild(layer);
    return scene;
}

TundrelMain::~TundrelMain() {
    if (callbackOwner != this) return;
    callbackOwner = nullptr;
    if (Director* director = Director::instanceIfAlive()) {
        director->platform().removeGroup(kCallbackGroup);
    }
}

void TundrelMain::onEnter() {
    Layer::onEnter();
    Director::getInstance().setReadsFrames(true);
}

void TundrelMain::onExit() {
    if (Director* director = Director::instanceIfAlive()) director->setReadsFrames(false);
    Layer::onExit();
}

bool TundrelMain::init() {
    const Size size = VisibleRect::getVisibleRect().size;
    scrollSpeed = kScrollSpeed;
    offLineFrames = 0;
    listenForTouches();

    auto pad = Sprite::create("other/TouchPad.png");
    const float hPad = pad->getContentSize().height;
    pad->setPosition({size.width / 2, hPad / 2 + kPadLift});
    addChild(pad, 5);
    touchPad = pad;

    auto dot = Sprite::create("other/player_green_dot.png");
    dot->setPosition({size.width / 2, pad->getPositionY() + hPad / 2 + kDotAbovePad});
    addChild(dot, 5);
    playerDot = dot;

    addChild(ColorLayer::create({255, 255, 255, 255}, size.width, size.height), -1);
    Ref<ColorLayer> bar = buildScoreBar();
    scheduleUpdate();
    schedule(
        "updateLabel", [this](float dt) { updateLabel(dt); }, kScoreInterval);

    // Hides the path below and around the pad; the pad and the dot show over it.
    addChild(ColorLayer::create({0, 0, 0, 255}, size.width, kBandHeight), 4);

    buildBestText(*bar);
    buildTestButton();
    Handle<TundrelMain> self(this);
    Director::getInstance().platform().registerCallback(
        kCallbackGroup, kCallbackName, this, [self](const std::optional<MessageParams>& data) {
            if (TundrelMain* layer = self.get()) layer->callBackFromNativeResponse(nullptr, data);
        });
    callbackOwner = this;
    return true;
}

Ref<ColorLayer> TundrelMain::buildScoreBar() {
    const Size size = VisibleRect::getVisibleRect().size;
    auto bar = ColorLayer::create({0, 0, 0, 150}, size.width, kBarHeight);
    bar->setPosition({0, size.height - kBarHeight});
    addChild(bar, 5);

    auto label = LabelSystem::create("0", 30);
    label->setColor({255, 255, 255});
    label->setOpacity(200);
    label->setPosition({size.width / 2, kBarHeight / 2});
    bar->addChild(label, 6);
    label->setFontSize(60);
    scoreLabel = label;
    return bar;
}

// Read once: the text keeps the best the run started with.
void TundrelMain::buildBestText(ColorLayer& bar) {
    const Size size = VisibleRect::getVisibleRect().size;
    const int best = Director::getInstance().settings().getInt(game::kTundrelBestKey, 0);
    char text[32];
    std::snprintf(text, sizeof text, "BEST:%d", best);
    auto bestText = LabelSystem::create(text, 30);
    bestText->setColor({255, 255, 255});
    bestText->setOpacity(200);
    bestText->setPosition({size.width / 2, kBarHeight / 2 - 40});
    bar.addChild(bestText, 6);
    bestText->setFontSize(30);
    bestLabel = bestText;
}

void TundrelMain::buildTestButton() {
    auto item = MenuItemImage::create("Icon-40.png", "Icon-40.png",
                                      [this](Node* sender) { testButtonTapped(sender); });
    item->setPosition({50, 50});
    auto menu = Menu::createWithItems({item});
    addChild(menu, 99);
    testButton = item;
}

// --- touches -------------------------------------------------------------------------------------

// One touch at a time; the pad claims the touches that begin on it.
void TundrelMain::listenForTouches() {
    setTouchMode(TouchMode::OneByOne);
    setSwallowsTouches(true);
    setTouchEnabled(true);
}

bool TundrelMain::onTouchBegan(Touch* touch) {
    return touchBegan(touch);
}

void TundrelMain::onTouchMoved(Touch* touch) {
    touchMoved(touch);
}

void TundrelMain::onTouchEnded(Touch* touch) {
    touchEnded(touch);
}

bool TundrelMain::touchBegan(Touch* touch) {
    Sprite* pad = touchPad.get();
    Sprite* dot = playerDot.get();
    if (!pad || !dot) return false;
    const Vec2 point = convertToNodeSpace(touch->getLocation());
    if (!pad->getBoundingBox().containsPoint(point)) return false;
    dot->setPositionX(point.x);
    isStarted = true;
    return true;
}

void TundrelMain::touchMoved(Touch* touch) {
    Sprite* pad = touchPad.get();
    Sprite* dot = playerDot.get();
    if (!pad || !dot) return;
    const Vec2 point = convertToNodeSpace(touch->getLocation());
    if (pad->getBoundingBox().containsPoint(point)) dot->setPositionX(point.x);
}

void TundrelMain::touchEnded(Touch* touch) {
    (void)touch;
}

// --- the platform test button ------------------------------------------------------------------

void TundrelMain::testButtonTapped(Node* sender) {
    (void)sender;
    bk::log("hey");
    messages::popWindow();
}

void TundrelMain::callBackFromNativeResponse(Node* sender,
                                             const std::optional<MessageParams>& data) {
    (void)sender;
    (void)data;
    MenuItemImage* button = testButton.get();
    if (!button) return;
    // Growing stops where the button would no longer fit on the screen, or would cover the
    // pixels the probes read or the pad that steers: over them it would end the run.
    const Node* menu = button->getParent();
    const Vec2 centre = convertToNodeSpace(menu ? menu->convertToWorldSpace(button->getPosition())
                                                : button->getPosition());
    const Size size = button->getContentSize();
    const Rect screen = VisibleRect::getVisibleRect();
    float cap = largestScaleInside(centre, size, screen);
    if (const Sprite* dot = playerDot.get()) {
        const Rect band = dotBand(dot->getPosition(), dot->getBoundingBox(), screen);
        cap = std::min(cap, largestScaleClearOf(centre, size, band));
    }
    if (const Sprite* pad = touchPad.get())
        cap = std::min(cap, largestScaleClearOf(centre, size, pad->getBoundingBox()));
    // A callback during a growth starts from the scale reached so far.
    button->stopActionByTag(kGrowActionTag);
    auto grow = ScaleTo::create(kGrowSeconds, grownScale(button->getScale(), cap));
    grow->setTag(kGrowActionTag);
    button->runAction(grow);
}
