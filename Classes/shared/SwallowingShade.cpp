/*
 * Covers the window with a colour layer that claims touches and runs an optional callback when one
 * is lifted.
 */
#include "SwallowingShade.h"

#include "bk/Director.h"
#include "bk/Log.h"

using namespace bk;

Ref<SwallowingShade> SwallowingShade::create(uint8_t opacity) {
    auto shade = std::make_shared<SwallowingShade>();
    shade->initWithColor({0, 0, 0, opacity}, Director::getInstance().getWinSize());
    return shade;
}

SwallowingShade::SwallowingShade() {
    setTouchMode(TouchMode::OneByOne);
    setSwallowsTouches(true);
    setTouchEnabled(true);
}

bool SwallowingShade::onTouchBegan(Touch*) {
    bk::log("touch menu");
    return true;
}

void SwallowingShade::onTouchEnded(Touch*) {
    if (!onTap_) return;
    // The local copy keeps the function alive while it runs, even if the shade is destroyed along
    // with onTap_.
    auto onTap = onTap_;  // it may remove the shade
    onTap();
}
