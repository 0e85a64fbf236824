#include "DesktopWindow.h"

#include <cstdlib>

#include "bk/Log.h"

namespace bk::host {

namespace {
constexpr long kFramesToFitWindow = 120;

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] != '\0';
}
}  // namespace

std::string DesktopWindow::openDisplay() {
    const bool driverChosen = isSet("SDL_VIDEODRIVER");
    if (!driverChosen && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        return "no display (DISPLAY and WAYLAND_DISPLAY are unset); use --headless to run "
               "without a window";
    }
    // Touch screens give finger events; mouse events made from them would be a second finger.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Events first: that is where SDL loads its session-bus library, after which the video
    // opens without the dynamic loader and the GL driver can load alongside it.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        return std::string("no display (") + SDL_GetError() +
               "); use --headless to run without a window";
    }
    eventsInit_ = true;
    useEglOnX();
    driverWarmUp_.start();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return std::string("no display (") + SDL_GetError() +
               "); use --headless to run without a window";
    }
    videoInit_ = true;
    return {};
}

void DesktopWindow::closeDisplay() {
    driverWarmUp_.finish();
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (eventsInit_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    videoInit_ = eventsInit_ = false;
}

PixelSize DesktopWindow::plan(const std::string& dataDir) {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
    PixelSize planned = chooseWindowSize(options_, usable.w, usable.h);
    if (!options_.sizeGiven) {
        remembered_ =
            placeOnScreen(readWindowPlace(dataDir), {usable.x, usable.y, usable.w, usable.h}, {});
        if (remembered_) planned = {remembered_->width, remembered_->height};
    }
    usable_ = usable;
    return planned;
}

void DesktopWindow::placeOpened(SDL_Window* window) const {
    if (remembered_) SDL_SetWindowPosition(window, remembered_->x, remembered_->y);
}

void DesktopWindow::fitDecorations(SDL_Window* window, long frame) {
    if (decorationsFitted_) return;
    if (options_.sizeGiven || usable_.w <= 0 || usable_.h <= 0 || frame > kFramesToFitWindow) {
        decorationsFitted_ = true;
        return;
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
        decorationsFitted_ = true;  // not supported here
        return;
    }
    if (top + left + bottom + right == 0) return;  // not framed yet
    decorationsFitted_ = true;
    if (remembered_) {
        // Wholly on the screen with its frame; too big with it, the default fit below.
        const auto place = placeOnScreen(remembered_, {usable_.x, usable_.y, usable_.w, usable_.h},
                                         {top, left, bottom, right});
        if (place) {
            // Set again once framed: some window managers put the frame, not the inside, where
            // the window first asked to be.
            int x = 0, y = 0;
            SDL_GetWindowPosition(window, &x, &y);
            if (x != place->x || y != place->y) SDL_SetWindowPosition(window, place->x, place->y);
            return;
        }
    }
    const PixelSize fit =
        chooseWindowSize(options_, usable_.w - left - right, usable_.h - top - bottom);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (fit.width >= w && fit.height >= h) return;
    bk::log("host: window %d x %d to fit the screen with its frame", fit.width, fit.height);
    SDL_SetWindowSize(window, fit.width, fit.height);
    // Centred with its frame, which SDL's own centring leaves out.
    SDL_SetWindowPosition(window, usable_.x + left + (usable_.w - left - right - fit.width) / 2,
                          usable_.y + top + (usable_.h - top - bottom - fit.height) / 2);
}

void DesktopWindow::toggleFullscreen(SDL_Window* window) {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        bk::log("host: cannot change fullscreen (%s)", SDL_GetError());
        return;
    }
    bk::log("host: %s", full ? "windowed" : "fullscreen");
}

void DesktopWindow::remember(SDL_Window* window, const std::string& dataDir) const {
    if (options_.sizeGiven || dataDir.empty()) return;
    const Uint32 flags = SDL_GetWindowFlags(window);
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED |
                 SDL_WINDOW_MINIMIZED))
        return;
    WindowPlace place;
    SDL_GetWindowPosition(window, &place.x, &place.y);
    SDL_GetWindowSize(window, &place.width, &place.height);
    if (place.width <= 0 || place.height <= 0) return;
    std::string why;
    if (!writeWindowPlace(dataDir, place, why)) {
        bk::log("host: cannot write %s in %s (%s); the window's place is not remembered",
                kWindowPlaceFile, dataDir.c_str(), why.c_str());
    }
}

}  // namespace bk::host
