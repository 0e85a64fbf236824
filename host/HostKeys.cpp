#include "HostKeys.h"

#include <SDL_keycode.h>

namespace bk::host {

HostKey hostKeyFor(int keycode, bool alt) {
    switch (keycode) {
        case SDLK_ESCAPE:
        case SDLK_p:
            return HostKey::Pause;
        case SDLK_F11:
            return HostKey::Fullscreen;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return alt ? HostKey::Fullscreen : HostKey::None;
        case SDLK_m:
            return HostKey::Mute;
        case SDLK_F3:
            return HostKey::Overlay;
        default:
            return HostKey::None;
    }
}

}  // namespace bk::host
