#pragma once
// Loads the GL driver's libraries on a thread of their own while SDL's video opens: the X
// connection and the input method's compose table are 10 to 15 ms the main thread spends away
// from the dynamic loader, and the driver (llvmpipe's LLVM above all) is 20 to 25 ms of loading
// that the window would otherwise wait for when it opens. Only for an X display: on Wayland and
// the offscreen driver SDL opens GL its own way.
//
// SDL's own library loading at start (the session bus's) must be over before the thread starts,
// or the two wait for each other on the loader's lock: SDL_INIT_EVENTS does it.
#include <string>
#include <thread>
#include <vector>

namespace bk::host {

// How the window's GL context is made on X: through EGL (the host's choice, see
// useEglOnX) or GLX.
enum class GlInterface { Egl, Glx };

// The host's choice for windows on X, made before the video opens: EGL, unless
// SDL_VIDEO_X11_FORCE_EGL says otherwise. SDL's GLX path makes a throwaway context to probe the
// driver's extensions before the real one; on a software driver that is a tenth of the time to
// the first frame. Where EGL cannot be loaded the renderer falls back to GLX.
void useEglOnX();

// The files to load after the GL library SDL opens: Mesa's library for `api` in `libDir` (where
// the loader found it), and Mesa's driver file when it is the one file every Mesa driver name
// links to (so whichever one the X server names, it is this). `driversPath` is
// LIBGL_DRIVERS_PATH or empty.
std::vector<std::string> glDriverFiles(GlInterface api, const std::string& libDir,
                                       const std::string& driversPath);

class GlDriverWarmUp {
public:
    GlDriverWarmUp() = default;
    ~GlDriverWarmUp() { finish(); }
    GlDriverWarmUp(const GlDriverWarmUp&) = delete;
    GlDriverWarmUp& operator=(const GlDriverWarmUp&) = delete;

    // Starts loading unless the display is not X or SDL is told to load another GL library.
    void start();
    // Waits for the loading to end (the window needs the libraries next; a failed start must not
    // exit while a library is half loaded).
    void finish();

private:
    std::thread thread_;
};

}  // namespace bk::host
