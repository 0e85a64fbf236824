/*
 * Turns a keycode into an action from its arguments alone, keeping no state, so the caller must
 * say on each call whether Alt is held and whether there is somewhere to go back to.
 */
#include "HostKeys.h"

#include <SDL_keycode.h>

namespace bk::host {

HostKey hostKeyFor(int keycode, bool alt, bool canGoBack) {
    switch (keycode) {
        case SDLK_ESCAPE:
            return canGoBack ? HostKey::Back : HostKey::Pause;
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK:  // a phone's back button, as SDL reports it
            // Unlike Escape, these do not fall back to pausing.
            return canGoBack ? HostKey::Back : HostKey::None;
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
