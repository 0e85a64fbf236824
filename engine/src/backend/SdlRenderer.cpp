// SDL2 renderer set-up: the window, offscreen GL or software target, the frame texture and the
// render thread that owns them (the frame: RendererFrame.cpp; textures and targets:
// RendererTextures.cpp).
#include <SDL2/SDL_image.h>

#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>

// clang-format off
EM_JS(int, bk_page_asks_for_webgl1, (), {
    return typeof location !== 'undefined' && new URLSearchParams(location.search).get('webgl') === '1';
});
// SDL's ES 2 renderer sends its vertices with each queue it runs, also a queue of state changes
// alone (a read-back or a target switch before anything is drawn): glBufferSubData of 0 bytes,
// which GL takes as nothing to do. The glue hands WebGL 2 that size as the source's length, and
// there 0 means "to the end of the heap": an overflow, refused with a warning. Nothing is sent
// for nothing.
EM_JS(void, bk_webgl_sends_nothing_for_nothing, (), {
    if (typeof GLctx === 'undefined' || !GLctx || GLctx.bkSendsNothingForNothing) return;
    var send = GLctx.bufferSubData;
    GLctx.bufferSubData = function(target, offset, source, at, length) {
        if (arguments.length === 5 && length === 0) return;
        return send.apply(this, arguments);
    };
    GLctx.bkSendsNothingForNothing = true;
});
// clang-format on
#endif

#include "backend/PinLibraries.h"
#include "backend/RendererImpl.h"
#include "bk/Log.h"

namespace bk {

namespace {

const char* glRendererString() {
    using GetString = const unsigned char* (*)(unsigned int);
    auto fn = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned int kGlRenderer = 0x1F01;
    const unsigned char* s = fn ? fn(kGlRenderer) : nullptr;
    return s ? reinterpret_cast<const char*>(s) : "unknown";
}

// The driver allocates and frees megabytes every frame (llvmpipe: the frame's vertices and its
// bins). By default glibc hands the freed top of the heap back to the system each time and the
// next frame faults every page in again: 670,000 faults in 260 frames of 20,000 small sprites, a
// quarter of the main thread's time. Kept in the heap, the memory is reused; the peak is the
// same.
void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    static bool done = false;
    if (done) return;
    done = true;
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

#ifdef __EMSCRIPTEN__
// WebGL 2 unless WebGL 1 is asked for: the hint (or environment variable) BK_WEBGL=1, or the
// page's address (`?webgl=1`).
int webGlVersionWanted() {
    const char* hint = SDL_GetHint("BK_WEBGL");
    if (hint && *hint) return std::atoi(hint) == 1 ? 1 : 2;
    return bk_page_asks_for_webgl1() ? 1 : 2;
}

// SDL's OpenGL ES 2 renderer on the canvas: on an ES 3 context (WebGL 2), where our batches
// draw, else on ES 2 (WebGL 1). The window must be made with SDL_WINDOW_OPENGL, or SDL makes it
// again for ES 2.
SDL_Renderer* createWebGlRenderer(SDL_Window* window, Uint32 flags) {
    for (int webgl = webGlVersionWanted(); webgl >= 1; --webgl) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, webgl + 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, flags);
        if (sdl) {
            using GetString = const unsigned char* (*)(unsigned int);
            auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
            const unsigned char* version = get ? get(0x1F02) : nullptr;  // GL_VERSION
            log("renderer: WebGL %d asked for, %s", webgl,
                version ? reinterpret_cast<const char*>(version) : "no GL version");
            bk_webgl_sends_nothing_for_nothing();
            return sdl;
        }
        log("renderer: no WebGL %d: %s", webgl, SDL_GetError());
    }
    return nullptr;
}

// The GL attributes a window on the canvas is made with, before it is made.
void askForWebGl() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, webGlVersionWanted() + 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
}
#endif

// The page has one thread: its commands run in place.
#ifdef __EMSCRIPTEN__
constexpr bool kRenderThread = false;
#else
constexpr bool kRenderThread = true;
#endif

// SDL's renderer follows its window's changes (a new size, a move, shown or hidden) from the
// thread that receives the window's events, adjusting its viewport and queueing commands there.
// While one is on its way, the render thread is let finish and no frame is handed over (the
// game's thread, which hands frames over, is the one receiving it). Added before SDL's renderer
// adds its own watch, so it runs first.
int waitForDrawing(void* userdata, SDL_Event* event) {
    if (event->type != SDL_WINDOWEVENT) return 0;
    auto* thread = static_cast<RenderThread*>(userdata);
    if (!thread->onThread()) thread->wait();
    return 0;
}

}  // namespace

Renderer::Impl::Impl() : thread(std::make_unique<RenderThread>(kRenderThread)) {}

Renderer::Impl::~Impl() {
    pinLibraries();  // before SDL closes the driver
    forgetLastUpload();
    if (sdl) sync();
    thread->run([this] {
        for (auto& [key, upload] : uploads) release(upload.gpu);
        for (GpuTexture* t : transient) release(t);
        if (frame.texture) SDL_DestroyTexture(frame.texture);
        frame.texture = nullptr;
        glBatch.reset();  // its buffers and program live in the renderer's context
        if (sdl) SDL_DestroyRenderer(sdl);
        sdl = nullptr;
        // SDL keeps data for each thread that calls it (its error text); the render thread is
        // not one SDL made, so SDL would not free it when the thread ends.
        if (thread->threaded()) SDL_TLSCleanup();
    });
    if (window) SDL_DelEventWatch(waitForDrawing, thread.get());
    thread.reset();
    if (surface) SDL_FreeSurface(surface);
    if (window) SDL_DestroyWindow(window);
    if (videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// --- set-up
// ----------------------------------------------------------------------------------------

bool Renderer::Impl::initWindow(const std::string& title, int w, int h, bool vsync) {
    keepFreedMemoryForReuse();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("renderer: no video: %s", SDL_GetError());
        return false;
    }
    videoInit = true;
    offscreen = false;
#ifdef __EMSCRIPTEN__
    // A page's size is in CSS pixels; the canvas holds devicePixelRatio times as many.
    const Uint32 windowFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL;
    askForWebGl();
#else
    const Uint32 windowFlags = SDL_WINDOW_RESIZABLE;
#endif
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                              windowFlags);
    if (!window) {
        log("renderer: cannot open a window: %s", SDL_GetError());
        return false;
    }
    SDL_AddEventWatch(waitForDrawing, thread.get());
    const Uint32 flags = SDL_RENDERER_TARGETTEXTURE | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    int ow = w, oh = h;
    std::string why;
    thread->run([&] {
#ifdef __EMSCRIPTEN__
        sdl = createWebGlRenderer(window, flags | SDL_RENDERER_ACCELERATED);
#else
        sdl = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_ACCELERATED);
        if (!sdl && SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE)) {
            // A host may ask for EGL on X; where it cannot be loaded, GLX.
            log("renderer: no GL through EGL (%s); trying GLX", SDL_GetError());
            SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_FORCE_EGL, "0", SDL_HINT_OVERRIDE);
            sdl = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_ACCELERATED);
        }
#endif
        if (!sdl) sdl = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_SOFTWARE);
        if (!sdl) {
            why = SDL_GetError();
            return;
        }
        SDL_RendererInfo info;
        SDL_GetRendererInfo(sdl, &info);
        software = std::strcmp(info.name, "software") == 0;
        glBatch = GlBatch::create(sdl);
        SDL_GetRendererOutputSize(sdl, &ow, &oh);
    });
    if (!sdl) {
        log("renderer: cannot draw into the window: %s", why.c_str());
        return false;
    }
    hasGlBatch = glBatch != nullptr;
    if (kStraightIntoWindows && hasGlBatch) {
        // Drawn straight into the window until a frame must be kept (begin decides).
        width = ow;
        height = oh;
        targets.assign(1, Target{&frame, ow, oh, 1, {}});
        setTarget(&frame);
    } else {
        makeFrame(ow, oh);
        sync();
        if (!frame.texture) return false;
    }
    describe("window");
    return true;
}

bool Renderer::Impl::initOffscreenGl(int w, int h) {
    keepFreedMemoryForReuse();
    std::string why;
#ifdef __EMSCRIPTEN__
    // No offscreen GL on a page: SDL's one window draws into the canvas's WebGL context and
    // nothing is presented. The canvas has one context; a second renderer cannot have its own.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GL_GetCurrentContext()) {
        log("renderer: the page's canvas already has a GL renderer");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("renderer: no video: %s", SDL_GetError());
        return false;
    }
    videoInit = true;
    askForWebGl();
    window = SDL_CreateWindow("brakkel", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window) {
        thread->run([&] {
            sdl =
                createWebGlRenderer(window, SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_ACCELERATED);
            if (!sdl) why = SDL_GetError();
        });
    }
#else
    // The offscreen driver gives EGL contexts with no display; an explicit SDL_VIDEODRIVER wins.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    const int failed = SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    if (failed != 0) {
        log("renderer: no offscreen video driver: %s", SDL_GetError());
        return false;
    }
    videoInit = true;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    // Naming a driver turns SDL's own command batching off unless asked for.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    window = SDL_CreateWindow("brakkel", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window) {
        thread->run([&] {
            sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
            if (!sdl) why = SDL_GetError();
            SDL_RendererInfo info;
            if (sdl &&
                (SDL_GetRendererInfo(sdl, &info) != 0 || std::strcmp(info.name, "opengl") != 0)) {
                SDL_DestroyRenderer(sdl);
                sdl = nullptr;
                why = std::string("SDL gave the ") + info.name + " renderer";
            }
        });
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
#endif
    if (!sdl) {
        if (why.empty()) why = SDL_GetError();
        log("renderer: no OpenGL offscreen (%s)", why.c_str());
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoInit = false;
        return false;
    }
    thread->run([&] { glBatch = GlBatch::create(sdl); });
    hasGlBatch = glBatch != nullptr;
    makeFrame(w, h);
    sync();
    if (!frame.texture) return false;
    describe(SDL_GetCurrentVideoDriver());
    return true;
}

bool Renderer::Impl::initSoftware(int w, int h) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    std::string why = surface ? "" : SDL_GetError();
    if (surface) {
        thread->run([&] {
            sdl = SDL_CreateSoftwareRenderer(surface);
            if (!sdl) why = SDL_GetError();
        });
    }
    if (!sdl) {
        log("renderer: no software renderer: %s", why.c_str());
        return false;
    }
    software = true;
    width = w;
    height = h;
    targets.assign(1, Target{&frame, w, h, 1, {}});
    name = "software (offscreen surface)";
    log("renderer: %s, %d x %d", name.c_str(), w, h);
    return true;
}

SDL_Texture* Renderer::Impl::makeTargetTexture(SDL_Renderer* sdl, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    if (t) {
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    } else {
        log("renderer: cannot make a %d x %d target: %s", w, h, SDL_GetError());
    }
    return t;
}

void Renderer::Impl::makeFrame(int w, int h) {
    width = w;
    height = h;
    frameMade = true;
    targets.assign(1, Target{&frame, w, h, 1, {}});
    send([w, h](Impl& m, Commands&) {
        if (m.frame.texture) SDL_DestroyTexture(m.frame.texture);
        m.frame.texture = makeTargetTexture(m.sdl, w, h);
        SDL_SetRenderTarget(m.sdl, m.frame.texture);
    });
}

void Renderer::Impl::describe(const char* where) {
    thread->run([&] {
        SDL_RendererInfo info;
        SDL_GetRendererInfo(sdl, &info);
        name = std::string(info.name) + " (" + where;
        if (std::strcmp(info.name, "opengl") == 0) {
            if (std::strcmp(where, "offscreen") == 0) name += " EGL";
            name += ", ";
            name += glRendererString();
        }
        name += ")";
    });
    log("renderer: %s, %d x %d", name.c_str(), width, height);
}

}  // namespace bk
