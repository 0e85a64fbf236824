// SDL2 renderer set-up, batching, targets and read-back.
#include <SDL2/SDL_image.h>

#include <algorithm>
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

SDL_BlendMode sdlBlend(BlendMode b) {
    return b == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

const char* glRendererString() {
    using GetString = const unsigned char* (*)(unsigned int);
    auto fn = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned int kGlRenderer = 0x1F01;
    const unsigned char* s = fn ? fn(kGlRenderer) : nullptr;
    return s ? reinterpret_cast<const char*>(s) : "unknown";
}

// A window's frame drawn straight into it: edges exactly through pixel centres may fall a row
// apart from a frame drawn aside, as GL's tie rule follows the framebuffer's way up. The page,
// whose frames must match its WebGL 1 ones drawn aside, keeps drawing aside.
#ifdef __EMSCRIPTEN__
constexpr bool kStraightIntoWindows = false;
#else
constexpr bool kStraightIntoWindows = true;
#endif

// Nothing presents an offscreen frame, so nothing waits for it: SDL keeps its command queue and
// llvmpipe its own until a read-back, both growing by a frame each frame (gigabytes within
// seconds) and a signal waits until they drain. Sending SDL's queue and waiting for the driver
// bounds the frame as a window's present does; an OpenGL renderer flushed without the wait
// still grows.
void finishOffscreenFrame(SDL_Renderer* sdl, bool software) {
    SDL_RenderFlush(sdl);
    if (software) return;  // drawn by the time SDL's queue is sent
    using Finish = void (*)();
    // Looked up each time: the GL library may be unloaded and loaded again between renderers.
    const auto finish = reinterpret_cast<Finish>(SDL_GL_GetProcAddress("glFinish"));
    if (finish) {
        finish();
        return;
    }
    uint8_t pixel[4];  // a read waits for the drawing just as well, only slower
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(sdl, &one, SDL_PIXELFORMAT_RGBA32, pixel, 4);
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

// --- handing commands over
// ---------------------------------------------------------------------------------

void Renderer::Impl::submit() {
    flush();
    thread->wait();
    std::swap(building, drawing);
    building.clear();
    waitingBatch = waitingVertex = waitingIndex = 0;
    thread->post([this] { runCommands(drawing); });
}

void Renderer::Impl::sync() {
    flush();
    thread->wait();
    thread->run([this] { runCommands(building); });
    building.clear();
    waitingBatch = waitingVertex = waitingIndex = 0;
}

void Renderer::Impl::runCommands(Commands& commands) {
    for (Command& c : commands.run) c(*this, commands);
    // What the commands hold (an upload's pixels) goes now, on this thread.
    commands.run.clear();
}

void Renderer::Impl::release(GpuTexture* gpu) {
    if (!gpu) return;
    if (gpu->texture) SDL_DestroyTexture(gpu->texture);
    delete gpu;
}

// --- the frame
// ---------------------------------------------------------------------------------------

void Renderer::Impl::begin(Color4B clear) {
    if (!offscreen) {
        int ow = width, oh = height;
        windowFrameSize(ow, oh);
        // Straight only where our GL program draws the batches (it flips them for the window);
        // a software window or SDL's fallback keeps drawing aside, as it always has.
        const bool straight = kStraightIntoWindows && hasGlBatch && !held && !keepFrame &&
                              !readAfterPresent && ow > 0 && oh > 0;
        if (straight) {
            if (frameMade) {
                send([](Impl& m, Commands&) {
                    if (m.frame.texture) SDL_DestroyTexture(m.frame.texture);
                    m.frame.texture = nullptr;
                });
            }
            frameMade = false;
            width = ow;
            height = oh;
            targets.assign(1, Target{&frame, ow, oh, 1, {}});
        } else if ((!frameMade || ow != width || oh != height) && ow > 0 && oh > 0) {
            makeFrame(ow, oh);
        }
        if (straight != direct || !saidHowDrawn) {
            log("renderer: the frame is drawn %s",
                straight ? "straight into the window" : "aside and copied into the window");
        }
        saidHowDrawn = true;
        direct = straight;
    }
    while (targets.size() > 1) popTarget();
    if (recording) recorded.clear();
    targets.front().clips.clear();
    setTarget(targets.front().gpu);
    applyClip();
    clearTarget(clear);
    stats = FrameStats{};
    inFrame = true;
}

void Renderer::Impl::end() {
    flush();
    lastStats = stats;
    inFrame = false;
    if (!offscreen && direct) {
        send([](Impl& m, Commands&) { SDL_RenderPresent(m.sdl); });
    } else if (!offscreen && frameMade) {
        const std::optional<SDL_Rect> shownAt =
            shownRect() ? std::optional<SDL_Rect>(*shownRect()) : std::nullopt;
        send([shownAt](Impl& m, Commands&) {
            SDL_SetRenderTarget(m.sdl, nullptr);
            SDL_RenderSetClipRect(m.sdl, nullptr);
            SDL_SetRenderDrawColor(m.sdl, 0, 0, 0, 255);
            SDL_RenderClear(m.sdl);
            if (m.frame.texture) {
                SDL_SetTextureBlendMode(m.frame.texture, SDL_BLENDMODE_NONE);
                SDL_RenderCopy(m.sdl, m.frame.texture, nullptr, shownAt ? &*shownAt : nullptr);
            }
            SDL_RenderPresent(m.sdl);
            SDL_SetRenderTarget(m.sdl, m.frame.texture);
        });
        applyClip();
    } else if (sdl) {
        const bool sw = software;
        send([sw](Impl& m, Commands&) { finishOffscreenFrame(m.sdl, sw); });
    }
    submit();
    forgetLastUpload();
    sweepUploads();
    pinLibraries();
}

// Once the first frame is shown (a hundred dlopen calls are a millisecond before it): by then
// the driver and everything it loads are there.
void Renderer::Impl::pinLibraries() {
    if (pinned || !sdl) return;
    pinned = true;
    pinLoadedLibraries();
}

void Renderer::Impl::clearTarget(Color4B c) {
    flush();
    send([c](Impl& m, Commands&) {
        SDL_SetRenderDrawColor(m.sdl, c.r, c.g, c.b, c.a);
        SDL_RenderClear(m.sdl);
    });
    if (recording) {
        Call call;
        call.clear = true;
        call.color = {c.r, c.g, c.b, c.a};
        record(std::move(call));
    }
}

void Renderer::Impl::record(Call call) {
    const Target& t = targets.back();
    call.target = t.gpu;
    call.clipped = !unclipped && !t.clips.empty();
    if (call.clipped) call.clip = t.clips.back();
    recorded.push_back(std::move(call));
}

bool Renderer::Impl::replay() {
    if (recorded.empty()) return false;
    flush();
    send([](Impl& m, Commands&) {
        for (const Call& c : m.recorded) {
            SDL_SetRenderTarget(m.sdl, c.target->texture);
            SDL_RenderSetClipRect(m.sdl, c.clipped ? &c.clip : nullptr);
            if (c.clear) {
                SDL_SetRenderDrawColor(m.sdl, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderClear(m.sdl);
                continue;
            }
            SDL_Texture* texture = c.texture ? c.texture->texture : nullptr;
            if (c.texture && !texture) continue;
            if (texture) {
                SDL_SetTextureBlendMode(texture, c.blend);
            } else {
                SDL_SetRenderDrawBlendMode(m.sdl, c.blend);
            }
            SDL_RenderGeometry(m.sdl, texture, c.vertices.data(),
                               static_cast<int>(c.vertices.size()), c.indices.data(),
                               static_cast<int>(c.indices.size()));
        }
    });
    setTarget(targets.front().gpu);
    applyClip();
    end();
    // Drawn as a program on SDL alone would: the frame finished before the call returns.
    thread->wait();
    return true;
}

// --- batching
// ----------------------------------------------------------------------------------------

SDL_BlendMode Renderer::Impl::blendFor(const Texture* texture, BlendMode blend, const SDL_Vertex* v,
                                       int nv) const {
    // The software renderer's blending of a full alpha is not exactly a copy; keep it blending.
    if (blend != BlendMode::Normal || software || !texture || !texture->isFullyOpaque())
        return sdlBlend(blend);
    for (int i = 0; i < nv; ++i)
        if (v[i].color.a != 255) return SDL_BLENDMODE_BLEND;
    return SDL_BLENDMODE_NONE;
}

void Renderer::Impl::append(GpuTexture* texture, SDL_BlendMode blend, const SDL_Vertex* v, int nv,
                            const int* idx, int ni, bool covers) {
    Commands& c = building;
    if (covers) {
        // Whatever waits is overwritten pixel for pixel: it need not be sent.
        stats.hiddenBatches += static_cast<int>(c.batches.size() - waitingBatch);
        c.batches.resize(waitingBatch);
        c.vertices.resize(waitingVertex);
        c.indices.resize(waitingIndex);
    }
    if (c.batches.size() == waitingBatch || c.batches.back().texture != texture ||
        c.batches.back().blend != blend) {
        c.batches.push_back({texture, blend, static_cast<int>(c.vertices.size()), 0,
                             static_cast<int>(c.indices.size()), 0});
    }
    Batch& b = c.batches.back();
    const int base = b.vertexCount;
    c.vertices.insert(c.vertices.end(), v, v + nv);
    for (int i = 0; i < ni; ++i) c.indices.push_back(base + idx[i]);
    b.vertexCount += nv;
    b.indexCount += ni;
}

namespace {

float side(SDL_FPoint a, SDL_FPoint b, SDL_FPoint p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

bool inTriangle(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_FPoint p) {
    const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

}  // namespace

bool Renderer::Impl::coversTarget(const SDL_Vertex* v, int nv, const int* idx, int ni) const {
    const Target& t = targets.back();
    if (ni != 6 || !t.clips.empty()) return false;
    for (int i = 0; i < ni; ++i)
        if (idx[i] < 0 || idx[i] >= nv) return false;
    // The two triangles must share one edge and make a convex quad: then the quad holds the
    // whole target exactly when it holds the target's four corners.
    const int* first = idx;
    const int* second = idx + 3;
    auto in = [](const int* tri, int k) { return tri[0] == k || tri[1] == k || tri[2] == k; };
    int apexA = -1, apexB = -1, shared[2] = {-1, -1}, nShared = 0;
    for (int i = 0; i < 3; ++i) {
        if (in(second, first[i])) {
            if (nShared < 2) shared[nShared] = first[i];
            ++nShared;
        } else {
            apexA = first[i];
        }
        if (!in(first, second[i])) apexB = second[i];
    }
    if (nShared != 2 || apexA < 0 || apexB < 0) return false;
    const SDL_FPoint p = v[apexA].position, q = v[apexB].position;
    const SDL_FPoint s0 = v[shared[0]].position, s1 = v[shared[1]].position;
    if (!(side(s0, s1, p) * side(s0, s1, q) < 0 && side(p, q, s0) * side(p, q, s1) < 0))
        return false;
    const float w = static_cast<float>(t.w), h = static_cast<float>(t.h);
    for (const SDL_FPoint corner :
         {SDL_FPoint{0, 0}, SDL_FPoint{w, 0}, SDL_FPoint{0, h}, SDL_FPoint{w, h}}) {
        if (!inTriangle(p, s0, s1, corner) && !inTriangle(q, s0, s1, corner)) return false;
    }
    return true;
}

void Renderer::Impl::flush() {
    Commands& c = building;
    if (c.batches.size() > waitingBatch) {
        const Target& t = targets.back();
        DrawRuns d;
        d.target = t.gpu;
        d.intoWindow = t.gpu == &frame && frameIsWindow();
        d.w = t.w;
        d.h = t.h;
        d.clipped = !unclipped && !t.clips.empty();
        if (d.clipped) d.clip = t.clips.back();
        d.firstBatch = static_cast<int>(waitingBatch);
        d.batches = static_cast<int>(c.batches.size() - waitingBatch);
        d.firstVertex = static_cast<int>(waitingVertex);
        d.vertexCount = static_cast<int>(c.vertices.size() - waitingVertex);
        d.firstIndex = static_cast<int>(waitingIndex);
        d.indexCount = static_cast<int>(c.indices.size() - waitingIndex);
        for (std::size_t i = waitingBatch; i < c.batches.size(); ++i) {
            const Batch& b = c.batches[i];
            ++stats.drawCalls;
            stats.triangles += b.indexCount / 3;
            // A transient upload is freed below; its calls cannot be replayed.
            if (recording &&
                std::find(transient.begin(), transient.end(), b.texture) == transient.end()) {
                Call call;
                call.texture = b.texture;
                call.blend = b.blend;
                const SDL_Vertex* v = c.vertices.data() + b.firstVertex;
                const int* idx = c.indices.data() + b.firstIndex;
                call.vertices.assign(v, v + b.vertexCount);
                call.indices.assign(idx, idx + b.indexCount);
                record(std::move(call));
            }
        }
        send([d](Impl& m, Commands& commands) { m.drawRuns(commands, d); });
        waitingBatch = c.batches.size();
        waitingVertex = c.vertices.size();
        waitingIndex = c.indices.size();
    }
    if (!transient.empty()) {
        send([gone = transient](Impl&, Commands&) {
            for (GpuTexture* t : gone) release(t);
        });
        transient.clear();
    }
}

void Renderer::Impl::drawRuns(const Commands& c, const DrawRuns& d) {
    runs.clear();
    for (int i = d.firstBatch; i < d.firstBatch + d.batches; ++i) {
        const Batch& b = c.batches[static_cast<std::size_t>(i)];
        if (b.texture && !b.texture->texture) continue;  // its upload failed (logged)
        runs.push_back({b.texture ? b.texture->texture : nullptr, b.blend,
                        b.firstVertex - d.firstVertex, b.vertexCount, b.firstIndex - d.firstIndex,
                        b.indexCount});
    }
    if (runs.empty()) return;
    const SDL_Vertex* vertices = c.vertices.data() + d.firstVertex;
    const int* indices = c.indices.data() + d.firstIndex;
    // The batches our GL program drew, from the first; SDL draws the rest.
    const std::size_t ours =
        glBatch && (d.target->texture || d.intoWindow)
            ? glBatch->draw(d.w, d.h, d.intoWindow, d.clipped ? &d.clip : nullptr, vertices,
                            d.vertexCount, indices, d.indexCount, runs)
            : 0;
    for (std::size_t i = ours; i < runs.size(); ++i) {
        const GlBatch::Run& b = runs[i];
        if (b.texture) {
            SDL_SetTextureBlendMode(b.texture, b.blend);
        } else {
            SDL_SetRenderDrawBlendMode(sdl, b.blend);
        }
        if (SDL_RenderGeometry(sdl, b.texture, vertices + b.firstVertex, b.vertexCount,
                               indices + b.firstIndex, b.indexCount) != 0) {
            static bool told = false;
            if (!told) log("renderer: drawing failed: %s", SDL_GetError());
            told = true;
        }
    }
}

namespace {

using Pixels = std::shared_ptr<const std::vector<uint8_t>>;

// A picture's pixels into `t`, on the render thread; let go once there.
void updateTexture(SDL_Texture* t, int w, int h, Pixels& pixels) {
    if (t && pixels && pixels->size() >= static_cast<std::size_t>(w) * h * 4)
        SDL_UpdateTexture(t, nullptr, pixels->data(), w * 4);
    pixels.reset();
}

Renderer::Impl::Command makeTexture(GpuTexture* gpu, int w, int h, Pixels pixels) {
    return [gpu, w, h, pixels = std::move(pixels)](Renderer::Impl& m,
                                                   Renderer::Impl::Commands&) mutable {
        SDL_Texture* t =
            SDL_CreateTexture(m.sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
        if (t) {
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        } else {
            log("renderer: cannot make a %d x %d texture: %s", w, h, SDL_GetError());
        }
        updateTexture(t, w, h, pixels);
        gpu->texture = t;
    };
}

}  // namespace

GpuTexture* Renderer::Impl::upload(const Texture* texture) {
    if (texture && texture == lastTexture.get() && texture->version() == lastVersion)
        return lastUpload;
    if (!texture || texture->pixelWidth() <= 0 || texture->pixelHeight() <= 0) return nullptr;
    const int w = texture->pixelWidth(), h = texture->pixelHeight();
    std::weak_ptr<const Texture> owner = texture->weak_from_this();
    if (owner.expired()) {
        // Not owned by a Ref: upload for this batch only.
        flush();
        auto* gpu = new GpuTexture;
        send(makeTexture(gpu, w, h, texture->sharePixels()));
        transient.push_back(gpu);
        return gpu;
    }
    Upload& up = uploads[texture];
    const bool same = !up.owner.expired() && up.owner.lock().get() == texture;
    // Up to date, or failed to upload (logged once): as it is.
    if (!(same && up.version == texture->version())) {
        bool updated = false;
        if (up.gpu) {
            flush();  // what waits was drawn with the old pixels
            if (same && up.w == w && up.h == h) {
                send([gpu = up.gpu, w, h, pixels = texture->sharePixels()](
                         Impl&, Commands&) mutable { updateTexture(gpu->texture, w, h, pixels); });
                up.version = texture->version();
                updated = true;
            } else {
                send([gone = up.gpu](Impl&, Commands&) { release(gone); });
            }
        }
        if (!updated) {
            auto* gpu = new GpuTexture;
            send(makeTexture(gpu, w, h, texture->sharePixels()));
            up = Upload{owner, texture->version(), w, h, gpu};
        }
    }
    lastTexture = owner.lock();
    lastVersion = up.version;
    lastUpload = up.gpu;
    return up.gpu;
}

void Renderer::Impl::forgetLastUpload() {
    lastTexture.reset();
    lastUpload = nullptr;
}

void Renderer::Impl::sweepUploads() {
    // Textures that died since the last sweep leave stale entries; drop them now and then.
    if (uploads.size() < uploadsAtSweep + 64) return;
    std::vector<GpuTexture*> gone;
    for (auto it = uploads.begin(); it != uploads.end();) {
        if (it->second.owner.expired()) {
            gone.push_back(it->second.gpu);
            it = uploads.erase(it);
        } else {
            ++it;
        }
    }
    if (!gone.empty()) {
        send([gone](Impl&, Commands&) {
            for (GpuTexture* t : gone) release(t);
        });
    }
    uploadsAtSweep = uploads.size();
}

// --- clipping and targets
// ------------------------------------------------------------------------------

SDL_Rect Renderer::Impl::visibleRect() const {
    const Target& t = targets.back();
    return t.clips.empty() ? SDL_Rect{0, 0, t.w, t.h} : t.clips.back();
}

void Renderer::Impl::applyClip() {
    const Target& t = targets.back();
    unclipped = false;
    const std::optional<SDL_Rect> clip =
        t.clips.empty() ? std::nullopt : std::optional<SDL_Rect>(t.clips.back());
    send([clip](Impl& m, Commands&) { SDL_RenderSetClipRect(m.sdl, clip ? &*clip : nullptr); });
}

void Renderer::Impl::clipOff() {
    unclipped = true;
    send([](Impl& m, Commands&) { SDL_RenderSetClipRect(m.sdl, nullptr); });
}

void Renderer::Impl::setTarget(GpuTexture* gpu) {
    send([gpu](Impl& m, Commands&) { SDL_SetRenderTarget(m.sdl, gpu->texture); });
}

GpuTexture* Renderer::Impl::createTarget(int w, int h) {
    auto* gpu = new GpuTexture;
    send([gpu, w, h](Impl& m, Commands&) { gpu->texture = makeTargetTexture(m.sdl, w, h); });
    sync();
    if (gpu->texture) return gpu;
    delete gpu;
    return nullptr;
}

void Renderer::Impl::destroyTarget(GpuTexture* gpu) {
    if (gpu) send([gpu](Impl&, Commands&) { release(gpu); });
}

void Renderer::Impl::pushTarget(GpuTexture* gpu, int w, int h, float scale) {
    flush();
    targets.push_back(Target{gpu, w, h, scale, {}});
    setTarget(gpu);
    applyClip();
}

void Renderer::Impl::popTarget() {
    if (targets.size() <= 1) return;
    flush();
    targets.pop_back();
    setTarget(targets.back().gpu);
    applyClip();
}

void Renderer::Impl::copyIn(const Texture* texture) {
    GpuTexture* gpu = upload(texture);
    if (!gpu) return;
    flush();
    send([gpu](Impl& m, Commands&) {
        if (!gpu->texture) return;
        SDL_SetTextureBlendMode(gpu->texture, SDL_BLENDMODE_NONE);
        SDL_RenderSetClipRect(m.sdl, nullptr);
        SDL_RenderCopy(m.sdl, gpu->texture, nullptr, nullptr);
    });
    applyClip();
}

bool Renderer::Impl::readPixels(const SDL_Rect& r, uint8_t* out) {
    flush();
    if (!inFrame && frameIsWindow() && !readAfterPresent) {
        // What the window's buffer holds after the present is up to the driver.
        log("renderer: a window's frame read after it was shown may be wrong; frames are kept "
            "from now on (Renderer::setFrameKept)");
        readAfterPresent = true;
    }
    bool ok = false;
    send([&ok, r, out](Impl& m, Commands&) {
        ok = SDL_RenderReadPixels(m.sdl, &r, SDL_PIXELFORMAT_RGBA32, out, r.w * 4) == 0;
        if (!ok) log("renderer: cannot read pixels: %s", SDL_GetError());
    });
    sync();
    return ok;
}

}  // namespace bk
