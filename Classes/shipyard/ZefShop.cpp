#include "ZefShop.h"

#include "bk/Director.h"
#include "bk/Label.h"
#include "bk/Scale9Sprite.h"
#include "bk/Sprite.h"
#include "brakkel/BrakkelMain.h"
#include "shared/VisibleRect.h"
#include "shared/ZefHelper.h"

using namespace bk;

namespace {
constexpr float kFade = 0.3f;
}

Ref<ZefShop> ZefShop::create() {
    auto layer = std::make_shared<ZefShop>();
    if (!layer->init()) return nullptr;
    return layer;
}

Ref<Scene> ZefShop::scene() {
    auto scene = Scene::create();
    if (auto layer = create()) scene->addChild(layer);
    return scene;
}

Ref<Scene> createShopScene() {
    return ZefShop::scene();
}

bool ZefShop::init() {
    addChild(ColorLayer::create({24, 92, 150, 255}), 0);
    const bool chinese = ZefHelper::isChineseDevice();
    auto title =
        LabelTTF::create(ZefHelper::getInstance()->localizedString("The shipyard opens soon"),
                         chinese ? "yh.ttf" : "ws.ttf", 22, {280, 0});
    title->setPosition(VisibleRect::center() + Vec2{0, 40});
    addChild(title, 1);

    auto duck = Sprite::create("bk_ship_04_01.png");
    duck->setPosition(VisibleRect::center() + Vec2{0, 100});
    addChild(duck, 1);

    ZefHelper* helper = ZefHelper::getInstance();
    auto label =
        LabelTTF::create(helper->localizedString("Back"), chinese ? "yh.ttf" : "ws.ttf", 18);
    auto back =
        ControlButton::create(Scale9Sprite::create("bk_button_plain.png", {20, 18, 48, 4}), label);
    back->setPreferredSize({120, 42});
    back->setPosition(VisibleRect::center() + Vec2{0, -30});
    back->addTouchUpInside([this](ControlButton* sender) { backButtonTapped(sender); });
    addChild(back, 1);
    return true;
}

void ZefShop::backButtonTapped(ControlButton*) {
    Director::getInstance().replaceSceneWithFade(BrakkelMain::scene(), kFade);
}
