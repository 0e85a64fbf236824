/*
 * Builds a scene's pause overlay and takes it away again. show adds a backdrop and a four-button
 * menu and keeps a handle to each; hide removes both through those handles. They hold only the
 * latest pair, so hide has to come before another show.
 */
#include "PauseOverlay.h"

#include "AudioSwitches.h"
#include "VisibleRect.h"

using namespace bk;

namespace game {

void PauseOverlay::show(Node* scene, const PauseOverlayLook& look, MenuItem::Callback onReplay,
                        MenuItem::Callback onContinue) {
    const Vec2 centre = VisibleRect::center();
    auto backdrop = Sprite::create(look.backdrop);
    backdrop->setPosition(centre);
    backdrop->setScale(look.backdropScale);
    scene->addChild(backdrop, look.backdropZ);
    backdrop_ = backdrop;

    const float musicVolume = look.musicVolume;
    // The order must match look.buttons and look.offsets: music, sound, replay, continue. The
    // first two pass the tapped button on, so its opacity follows the switch.
    const MenuItem::Callback callbacks[4] = {
        [musicVolume](Node* sender) { flipAudioSwitch(AudioSwitch::Music, musicVolume, sender); },
        [](Node* sender) { flipAudioSwitch(AudioSwitch::Sound, kSoundOnVolume, sender); },
        std::move(onReplay), std::move(onContinue)};
    std::vector<Ref<MenuItem>> items;
    for (std::size_t i = 0; i < 4; ++i) {
        auto item = MenuItemImage::create(look.buttons[i], look.buttons[i], callbacks[i]);
        item->setPosition(look.offsets[i]);
        items.push_back(item);
    }
    auto menu = Menu::createWithItems(items);
    // The menu sits at the centre, which makes each offset a distance from the middle of the
    // window.
    menu->setPosition(centre);
    scene->addChild(menu, look.menuZ);
    menu_ = menu;

    if (look.divider) {
        auto line = Sprite::create(look.divider);
        backdrop->addChild(line);
        line->setScale(look.dividerScale);
        // Only the music button's y counts; the centre's x is taken as it is in the backdrop's
        // space.
        const Vec2 musicInBackdrop =
            backdrop->convertToNodeSpace(menu->convertToWorldSpace(items[0]->getPosition()));
        line->setPosition({centre.x, musicInBackdrop.y});
    }

    // Done last, because the buttons are created without regard to the stored values.
    showAudioSwitch(AudioSwitch::Music, items[0].get());
    showAudioSwitch(AudioSwitch::Sound, items[1].get());
}

void PauseOverlay::hide() {
    if (Sprite* backdrop = backdrop_.get()) backdrop->removeFromParent();
    if (Menu* menu = menu_.get()) menu->removeFromParent();
    // Clearing the handles makes a second hide do nothing.
    backdrop_.reset();
    menu_.reset();
}

}  // namespace game
