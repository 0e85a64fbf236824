#pragma once
// ZefShop: the shipyard. For now a holding screen with the way back to the main game.
#include "bk/ControlButton.h"
#include "bk/Scene.h"

class ZefShop : public bk::Layer {
public:
    static bk::Ref<ZefShop> create();
    static bk::Ref<bk::Scene> scene();
    ZefShop() = default;

    void backButtonTapped(bk::ControlButton* sender);

private:
    bool init();
};

bk::Ref<bk::Scene> createShopScene();
