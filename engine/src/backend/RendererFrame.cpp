// The frame on the game's thread: its commands recorded and handed to the render thread, begun and
// ended, and its triangles batched.
#include <algorithm>

#include "backend/PinLibraries.h"
#include "backend/RendererImpl.h"
#include "bk/Log.h"

namespace bk {

namespace {

SDL_BlendMode sdlBlend(BlendMode b) {
    return b == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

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

}  // namespace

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

}  // namespace bk
