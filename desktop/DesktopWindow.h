#pragma once
// The desktop's window as SDL gives it: the display, the size and place the window opens at
// (--size, the screen's usable area, window.json), the frame the window manager adds fitted onto
// the screen once it is known, fullscreen, and the place kept when the run ends.
#include <SDL.h>

#include <optional>
#include <string>

#include "CommandLine.h"
#include "GlDriverWarmUp.h"
#include "WindowPlace.h"
#include "WindowSize.h"

namespace bk::host {

class DesktopWindow {
public:
    explicit DesktopWindow(const HostOptions& options) : options_(options) {}

    // Opens SDL's video; "" when it opened, else the line that says why not. The GL driver
    // loads meanwhile on another thread (GlDriverWarmUp).
    std::string openDisplay();
    // Before the window opens: the GL driver's loading is over.
    void driverLoaded() { driverWarmUp_.finish(); }
    void closeDisplay();  // once the window is gone
    // The size the window opens at, and where (window.json in `dataDir`), before it exists.
    PixelSize plan(const std::string& dataDir);
    // The window just opened goes to the place planned, if any.
    void placeOpened(SDL_Window* window) const;
    // The usable area includes the window's title bar and frame, which are known only once the
    // window manager has framed the window: until then (a few frames) this is tried again.
    void fitDecorations(SDL_Window* window, long frame);
    static void toggleFullscreen(SDL_Window* window);
    // The window's place as the player left it; a fullscreen, maximised or minimised window
    // keeps the place it had before. A window sized with --size is a one-off and leaves the file
    // alone.
    void remember(SDL_Window* window, const std::string& dataDir) const;

private:
    const HostOptions& options_;
    bool videoInit_ = false, eventsInit_ = false;
    GlDriverWarmUp driverWarmUp_;
    SDL_Rect usable_{0, 0, 0, 0};  // the screen's usable area, for the window size
    bool decorationsFitted_ = false;
    std::optional<WindowPlace> remembered_;  // where the window opened from window.json
};

}  // namespace bk::host
