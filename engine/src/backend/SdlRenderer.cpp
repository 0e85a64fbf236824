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

}  // namespace

Renderer::Impl::~Impl() {
    pinLibraries();  // before SDL closes the driver
    forgetLastUpload();
    for (auto& [key, gpu] : uploads)
        if (gpu.texture) SDL_DestroyTexture(gpu.texture);
    for (SDL_Texture* t : transient) SDL_DestroyTexture(t);
    if (frame) SDL_DestroyTexture(frame);
    glBatch.reset();  // its buffers and program live in the renderer's context
    if (sdl) SDL_DestroyRenderer(sdl);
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
    const Uint32 flags = SDL_RENDERER_TARGETTEXTURE | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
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
        log("renderer: cannot draw into the window: %s", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(sdl, &info);
    software = std::strcmp(info.name, "software") == 0;
    glBatch = GlBatch::create(sdl);
    int ow = w, oh = h;
    SDL_GetRendererOutputSize(sdl, &ow, &oh);
    if (kStraightIntoWindows && glBatch) {
        // Drawn straight into the window until a frame must be kept (begin decides).
        width = ow;
        height = oh;
        targets.assign(1, Target{nullptr, ow, oh, 1, {}});
        SDL_SetRenderTarget(sdl, nullptr);
    } else if (!makeFrame(ow, oh)) {
        return false;
    }
    describe("window");
    return true;
}

bool Renderer::Impl::initOffscreenGl(int w, int h) {
    keepFreedMemoryForReuse();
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
    if (window)
        sdl = createWebGlRenderer(window, SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_ACCELERATED);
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
    if (window) sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
    SDL_RendererInfo info;
    if (sdl && (SDL_GetRendererInfo(sdl, &info) != 0 || std::strcmp(info.name, "opengl") != 0)) {
        SDL_DestroyRenderer(sdl);
        sdl = nullptr;
    }
#endif
    if (!sdl) {
        log("renderer: no OpenGL offscreen (%s)", SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoInit = false;
        return false;
    }
    glBatch = GlBatch::create(sdl);
    if (!makeFrame(w, h)) return false;
    describe(SDL_GetCurrentVideoDriver());
    return true;
}

bool Renderer::Impl::initSoftware(int w, int h) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface) sdl = SDL_CreateSoftwareRenderer(surface);
    if (!sdl) {
        log("renderer: no software renderer: %s", SDL_GetError());
        return false;
    }
    software = true;
    width = w;
    height = h;
    targets.assign(1, Target{nullptr, w, h, 1, {}});
    name = "software (offscreen surface)";
    log("renderer: %s, %d x %d", name.c_str(), w, h);
    return true;
}

bool Renderer::Impl::makeFrame(int w, int h) {
    if (frame) SDL_DestroyTexture(frame);
    frame = createTarget(w, h);
    if (!frame) {
        log("renderer: cannot make a %d x %d frame target: %s", w, h, SDL_GetError());
        return false;
    }
    width = w;
    height = h;
    SDL_SetRenderTarget(sdl, frame);
    targets.assign(1, Target{frame, w, h, 1, {}});
    return true;
}

void Renderer::Impl::describe(const char* where) {
    SDL_RendererInfo info;
    SDL_GetRendererInfo(sdl, &info);
    name = std::string(info.name) + " (" + where;
    if (std::strcmp(info.name, "opengl") == 0) {
        if (std::strcmp(where, "offscreen") == 0) name += " EGL";
        name += ", ";
        name += glRendererString();
    }
    name += ")";
    log("renderer: %s, %d x %d", name.c_str(), width, height);
}

// --- the frame
// ---------------------------------------------------------------------------------------

void Renderer::Impl::begin(Color4B clear) {
    if (!offscreen) {
        int ow = width, oh = height;
        windowFrameSize(ow, oh);
        // Straight only where our GL program draws the batches (it flips them for the window);
        // a software window or SDL's fallback keeps drawing aside, as it always has.
        const bool straight = kStraightIntoWindows && glBatch && !held && !keepFrame &&
                              !readAfterPresent && ow > 0 && oh > 0;
        if (straight) {
            if (frame) SDL_DestroyTexture(frame);
            frame = nullptr;
            width = ow;
            height = oh;
            targets.assign(1, Target{nullptr, ow, oh, 1, {}});
        } else if ((!frame || ow != width || oh != height) && ow > 0 && oh > 0) {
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
    SDL_SetRenderTarget(sdl, targets.front().texture);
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
        SDL_RenderPresent(sdl);
    } else if (!offscreen && frame) {
        SDL_SetRenderTarget(sdl, nullptr);
        SDL_RenderSetClipRect(sdl, nullptr);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(sdl, frame, nullptr, shownRect());
        SDL_RenderPresent(sdl);
        SDL_SetRenderTarget(sdl, frame);
        applyClip();
    } else if (sdl) {
        finishOffscreenFrame(sdl, software);
    }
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
    SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, c.a);
    SDL_RenderClear(sdl);
    if (recording) {
        Call call;
        call.clear = true;
        call.color = {c.r, c.g, c.b, c.a};
        record(std::move(call));
    }
}

void Renderer::Impl::record(Call call) {
    call.target = SDL_GetRenderTarget(sdl);
    call.clipped = SDL_RenderIsClipEnabled(sdl) == SDL_TRUE;
    if (call.clipped) SDL_RenderGetClipRect(sdl, &call.clip);
    recorded.push_back(std::move(call));
}

bool Renderer::Impl::replay() {
    if (recorded.empty()) return false;
    for (const Call& c : recorded) {
        SDL_SetRenderTarget(sdl, c.target);
        SDL_RenderSetClipRect(sdl, c.clipped ? &c.clip : nullptr);
        if (c.clear) {
            SDL_SetRenderDrawColor(sdl, c.color.r, c.color.g, c.color.b, c.color.a);
            SDL_RenderClear(sdl);
            continue;
        }
        if (c.texture) {
            SDL_SetTextureBlendMode(c.texture, c.blend);
        } else {
            SDL_SetRenderDrawBlendMode(sdl, c.blend);
        }
        SDL_RenderGeometry(sdl, c.texture, c.vertices.data(), static_cast<int>(c.vertices.size()),
                           c.indices.data(), static_cast<int>(c.indices.size()));
    }
    SDL_SetRenderTarget(sdl, targets.front().texture);
    applyClip();
    end();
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

void Renderer::Impl::append(SDL_Texture* texture, SDL_BlendMode blend, const SDL_Vertex* v, int nv,
                            const int* idx, int ni, bool covers) {
    if (covers) {
        // Whatever waits is overwritten pixel for pixel: it need not be sent.
        stats.hiddenBatches += static_cast<int>(batches.size());
        batches.clear();
        vertices.clear();
        indices.clear();
    }
    if (batches.empty() || batches.back().texture != texture || batches.back().blend != blend) {
        batches.push_back({texture, blend, static_cast<int>(vertices.size()), 0,
                           static_cast<int>(indices.size()), 0});
    }
    Batch& b = batches.back();
    const int base = b.vertexCount;
    vertices.insert(vertices.end(), v, v + nv);
    for (int i = 0; i < ni; ++i) indices.push_back(base + idx[i]);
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
    const Target* t = targets.empty() ? nullptr : &targets.back();
    const bool intoWindow = t && !t->texture && frameIsWindow();
    // The batches our GL program drew, from the first; SDL draws the rest.
    const std::size_t ours =
        glBatch && t && (t->texture || intoWindow) && !batches.empty()
            ? glBatch->draw(t->w, t->h, intoWindow, t->clips.empty() ? nullptr : &t->clips.back(),
                            vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                            static_cast<int>(indices.size()), batches)
            : 0;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        const Batch& b = batches[i];
        const SDL_Vertex* v = vertices.data() + b.firstVertex;
        const int* idx = indices.data() + b.firstIndex;
        if (i >= ours) {
            if (b.texture) {
                SDL_SetTextureBlendMode(b.texture, b.blend);
            } else {
                SDL_SetRenderDrawBlendMode(sdl, b.blend);
            }
            if (SDL_RenderGeometry(sdl, b.texture, v, b.vertexCount, idx, b.indexCount) != 0) {
                static bool told = false;
                if (!told) log("renderer: drawing failed: %s", SDL_GetError());
                told = true;
            }
        }
        ++stats.drawCalls;
        stats.triangles += b.indexCount / 3;
        // A transient upload is freed below; its calls cannot be replayed.
        if (recording &&
            std::find(transient.begin(), transient.end(), b.texture) == transient.end()) {
            Call call;
            call.texture = b.texture;
            call.blend = b.blend;
            call.vertices.assign(v, v + b.vertexCount);
            call.indices.assign(idx, idx + b.indexCount);
            record(std::move(call));
        }
    }
    batches.clear();
    vertices.clear();
    indices.clear();
    for (SDL_Texture* tx : transient) SDL_DestroyTexture(tx);
    transient.clear();
}

SDL_Texture* Renderer::Impl::upload(const Texture* texture) {
    if (texture && texture == lastTexture.get() && texture->version() == lastVersion)
        return lastUpload;
    if (!texture || texture->pixelWidth() <= 0 || texture->pixelHeight() <= 0) return nullptr;
    auto make = [&]() -> SDL_Texture* {
        SDL_Texture* t = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                           texture->pixelWidth(), texture->pixelHeight());
        if (!t) {
            log("renderer: cannot make a %d x %d texture: %s", texture->pixelWidth(),
                texture->pixelHeight(), SDL_GetError());
            return nullptr;
        }
        SDL_UpdateTexture(t, nullptr, texture->pixels().data(), texture->pixelWidth() * 4);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        texture->dropPixels();  // the driver has its copy; a file's pixels can be decoded again
        return t;
    };
    std::weak_ptr<const Texture> owner = texture->weak_from_this();
    if (owner.expired()) {
        // Not owned by a Ref: upload for this batch only.
        flush();
        SDL_Texture* t = make();
        if (t) transient.push_back(t);
        return t;
    }
    Gpu& gpu = uploads[texture];
    const bool same = !gpu.owner.expired() && gpu.owner.lock().get() == texture;
    // Up to date, or failed to upload (logged once): as it is.
    if (!(same && gpu.version == texture->version())) {
        bool updated = false;
        if (gpu.texture) {
            flush();  // what waits was drawn with the old pixels
            if (same && gpu.w == texture->pixelWidth() && gpu.h == texture->pixelHeight()) {
                SDL_UpdateTexture(gpu.texture, nullptr, texture->pixels().data(), gpu.w * 4);
                texture->dropPixels();
                gpu.version = texture->version();
                updated = true;
            } else {
                SDL_DestroyTexture(gpu.texture);
            }
        }
        if (!updated)
            gpu = Gpu{owner, texture->version(), texture->pixelWidth(), texture->pixelHeight(),
                      make()};
    }
    lastTexture = owner.lock();
    lastVersion = gpu.version;
    lastUpload = gpu.texture;
    return gpu.texture;
}

void Renderer::Impl::forgetLastUpload() {
    lastTexture.reset();
    lastUpload = nullptr;
}

void Renderer::Impl::sweepUploads() {
    // Textures that died since the last sweep leave stale entries; drop them now and then.
    if (uploads.size() < uploadsAtSweep + 64) return;
    for (auto it = uploads.begin(); it != uploads.end();) {
        if (it->second.owner.expired()) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = uploads.erase(it);
        } else {
            ++it;
        }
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
    if (t.clips.empty()) {
        SDL_RenderSetClipRect(sdl, nullptr);
    } else {
        SDL_Rect r = t.clips.back();
        SDL_RenderSetClipRect(sdl, &r);
    }
}

SDL_Texture* Renderer::Impl::createTarget(int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

void Renderer::Impl::destroyTarget(SDL_Texture* texture) {
    if (texture) SDL_DestroyTexture(texture);
}

void Renderer::Impl::pushTarget(SDL_Texture* texture, int w, int h, float scale) {
    flush();
    targets.push_back(Target{texture, w, h, scale, {}});
    SDL_SetRenderTarget(sdl, texture);
    applyClip();
}

void Renderer::Impl::popTarget() {
    if (targets.size() <= 1) return;
    flush();
    targets.pop_back();
    SDL_SetRenderTarget(sdl, targets.back().texture);
    applyClip();
}

void Renderer::Impl::copyIn(const Texture* texture) {
    SDL_Texture* t = upload(texture);
    if (!t) return;
    flush();
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_RenderCopy(sdl, t, nullptr, nullptr);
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
    if (SDL_RenderReadPixels(sdl, &r, SDL_PIXELFORMAT_RGBA32, out, r.w * 4) != 0) {
        log("renderer: cannot read pixels: %s", SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace bk
