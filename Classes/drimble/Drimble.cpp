// Building the scene: the ring layouts, the backdrop and its effects, the point, the score, the
// tap-to-start caption and the pause button; then two upkeep passes so the first frame already
// shows the world.
#include "Drimble.h"

#include <algorithm>

#include "DrimbleRules.h"
#include "bk/Actions.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/NodeGraph.h"
#include "bk/Plist.h"
#include "shared/SceneByName.h"
#include "shared/VisibleRect.h"
#include "shared/ZefHelper.h"

using namespace bk;
using namespace drimble;

namespace {
// The caption keeps at least this much room under it at the bottom of the window.
constexpr float kCaptionBottomMargin = 12.0f;
}  // namespace

Ref<Drimble> Drimble::create() {
    auto layer = std::make_shared<Drimble>();
    if (!layer->init()) return nullptr;
    return layer;
}

Ref<Scene> Drimble::scene() {
    auto scene = Scene::create();
    if (auto layer = create()) scene->addChild(layer);
    return scene;
}

bool Drimble::init() {
    Director::getInstance().runs().sceneStarts(game::kDrimbleScene);
    readCircleLayouts();
    wireTouches();
    scrollSpeed = kScrollSpeed;
    buildBackdrop();
    buildPoint();
    buildScore();

    isRunning = isDead = isStarted = canReplay = isOverlayShown = false;
    score = scrollDistance = tileCount = 0;
    scheduleUpdate();

    buildTapToStart();
    buildPauseButton();

    update(0);
    update(0);
    return true;
}

void Drimble::readCircleLayouts() {
    const Value layouts = readPlistFile(Director::getInstance().files(), kLayoutsFile);
    circleLayouts = layouts.asArray();
    // Without layouts every group stays empty; the scene still runs. Said once, not per group.
    if (circleLayouts.empty())
        bk::log("%s holds no ring layouts; the ring groups stay empty", kLayoutsFile);
}

void Drimble::buildBackdrop() {
    const Vec2 centre = VisibleRect::center();
    auto backdrop = Sprite::create("dm_bg_02.png");
    backdrop->setAnchorPoint({0, 0});
    backdrop->setPosition(VisibleRect::leftBottom());
    addChild(backdrop, 0);
    backgroundSprite = backdrop;

    auto rising = ParticleSystem::create("bg_bottom_par.plist");
    rising->setPosition({centre.x, -100});
    rising->setScale(2.0f);
    addChild(rising, 1);

    auto smoke = loadNodeGraph("dm_smoke.ccbi", this);
    smoke->setPosition({centre.x, VisibleRect::top().y});
    smoke->setScale(2.0f);
    addChild(smoke, 0);
}

void Drimble::buildPoint() {
    const Vec2 centre = VisibleRect::center();
    auto point = ParticleSystem::create("point.plist");
    point->setPosition({centre.x, centre.y - kPointDrop});
    point->setScale(1.6f);
    point->setGravity({0, 0});
    addChild(point, 2, kFadeOutTag);
    pointEmitter = point;

    addChild(ColorLayer::create({255, 255, 255, 255}), -1);
}

void Drimble::buildScore() {
    const Vec2 centre = VisibleRect::center();
    auto caption = Sprite::create(ZefHelper::convertToLocalFile("dm_word_score.png"));
    caption->setPosition({centre.x, VisibleRect::top().y - 58});
    addChild(caption, 15, kFadeOutTag);

    auto label = LabelTTF::create("0", kFont, 88, {}, TextHAlignment::Center);
    label->setColor({200, 200, 200});
    label->setPosition({centre.x, caption->getPositionY() - 58});
    addChild(label, 8, kFadeOutTag);
    scoreLabel = label;
}

void Drimble::buildTapToStart() {
    const Vec2 centre = VisibleRect::center();
    auto caption = Sprite::create(ZefHelper::convertToLocalFile("dm_word_tap_to_start.png"));
    // 200 points under the point; on a window too short for that (480 points and less the
    // caption would sit below the bottom edge) it rests just inside the bottom instead.
    const float lowest =
        VisibleRect::bottom().y + caption->getContentSize().height / 2 + kCaptionBottomMargin;
    const float y = std::max(pointEmitter->getPositionY() - 200, lowest);
    caption->setPosition({centre.x - 400, y});
    caption->setOpacity(0);
    addChild(caption, 15);
    caption->runAction(Spawn::create(FadeIn::create(0.3f),
                                     EaseIn::create(MoveTo::create(0.3f, {centre.x, y}), 0.7f)));
    tapToStartSprite = caption;
}

void Drimble::buildPauseButton() {
    auto item = MenuItemImage::create("dm_button_stop.png", "dm_button_stop.png",
                                      [this](Node* sender) { showPauseLayer(sender); });
    auto menu = Menu::createWithItems({item});
    menu->setCascadeOpacityEnabled(true);  // so the end screen's fade reaches the button
    const Vec2 shown{VisibleRect::right().x - 50, VisibleRect::top().y - 50};
    item->setPosition(shown - menu->getPosition());
    addChild(menu, 21, kFadeOutTag);
}

void Drimble::onExit() {
    stopStartedEffects();
    Layer::onExit();
}

void Drimble::stopStartedEffects() {
    Audio& audio = Director::getInstance().audio();
    for (EffectId id : startedEffects) audio.stopEffect(id);
    startedEffects.clear();
}
