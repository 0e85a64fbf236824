// Pictures uploaded to the render thread, clips and render targets, and reading pixels back.
#include "backend/RendererImpl.h"
#include "bk/Log.h"

namespace bk {

namespace {

using Pixels = std::shared_ptr<const std::vector<uint8_t>>;

// A picture's pixels into `t`, on the render thread; let go once there.
void updateTexture(SDL_Texture* t, int w, int h, Pixels& pixels) {
    // Needs w * h * 4 bytes, so 8192 for 64 x 32 with rows of 256; a shorter buffer is skipped, as
    // SDL would read past its end. The cast comes first so the product is not worked out in int.
    if (t && pixels && pixels->size() >= static_cast<std::size_t>(w) * h * 4)
        SDL_UpdateTexture(t, nullptr, pixels->data(), w * 4);
    pixels.reset();
}

// Only builds the command: `gpu->texture` is filled when the render thread runs it and stays null
// if SDL fails. The command holds its own share of the pixels until then.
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

// The handle comes back before its texture exists, so its `texture` may be read only in later
// commands or after a sync. Null means no picture or an empty one.
GpuTexture* Renderer::Impl::upload(const Texture* texture) {
    if (texture && texture == lastTexture.get() && texture->version() == lastVersion)
        return lastUpload;
    if (!texture || texture->pixelWidth() <= 0 || texture->pixelHeight() <= 0) return nullptr;
    const int w = texture->pixelWidth(), h = texture->pixelHeight();
    std::weak_ptr<const Texture> owner = texture->weak_from_this();
    // With no shared owner there is nothing to tell when the picture dies, so it gets no entry in
    // `uploads`.
    if (owner.expired()) {
        // Not owned by a Ref: upload for this batch only.
        flush();
        auto* gpu = new GpuTexture;
        send(makeTexture(gpu, w, h, texture->sharePixels()));
        transient.push_back(gpu);
        return gpu;
    }
    Upload& up = uploads[texture];
    // The key is a bare address, which a new picture can take over from a dead one; the owner
    // tells them apart. A fresh entry has no owner, so it counts as different too.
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
                // Queued behind the flushed draws, which still use the old texture.
                send([gone = up.gpu](Impl&, Commands&) { release(gone); });
            }
        }
        if (!updated) {
            auto* gpu = new GpuTexture;
            send(makeTexture(gpu, w, h, texture->sharePixels()));
            up = Upload{owner, texture->version(), w, h, gpu};
        }
    }
    // A strong reference: while it is held no other picture can have this address, so the shortcut
    // at the top may compare pointers. It also keeps the picture alive until another takes its
    // place or forgetLastUpload runs.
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

// The clip is copied into the command, since the target stack may have changed by the time it
// runs.
void Renderer::Impl::applyClip() {
    const Target& t = targets.back();
    unclipped = false;
    const std::optional<SDL_Rect> clip =
        t.clips.empty() ? std::nullopt : std::optional<SDL_Rect>(t.clips.back());
    send([clip](Impl& m, Commands&) { SDL_RenderSetClipRect(m.sdl, clip ? &*clip : nullptr); });
}

// Leaves the target's clip stack alone, so applyClip can bring the clip back.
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
    // The render thread writes `gpu->texture`; only after this wait can it be read here, or `gpu`
    // be deleted.
    sync();
    if (gpu->texture) return gpu;
    delete gpu;
    return nullptr;
}

void Renderer::Impl::destroyTarget(GpuTexture* gpu) {
    if (gpu) send([gpu](Impl&, Commands&) { release(gpu); });
}

void Renderer::Impl::pushTarget(GpuTexture* gpu, int w, int h, float scale) {
    // What waits was drawn for the old target and must go out before the switch. The clip follows
    // the switch because SDL keeps a separate one for the window and for textures.
    flush();
    targets.push_back(Target{gpu, w, h, scale, {}});
    setTarget(gpu);
    applyClip();
}

void Renderer::Impl::popTarget() {
    // The bottom entry is the frame itself and stays, so `targets.back()` remains valid.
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
        // A handle can be there without a texture if making it failed, which shows only on this
        // thread.
        if (!gpu->texture) return;
        // Replaces the target's pixels, alpha included, instead of blending over them; the picture
        // is stretched to the whole target.
        SDL_SetTextureBlendMode(gpu->texture, SDL_BLENDMODE_NONE);
        SDL_RenderSetClipRect(m.sdl, nullptr);
        SDL_RenderCopy(m.sdl, gpu->texture, nullptr, nullptr);
    });
    // The command above took the clip off behind the target's back.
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
    // `ok` and `out` are written from the render thread, which is sound only because of the sync
    // below. `out` must hold r.w * r.h * 4 bytes, rows packed.
    send([&ok, r, out](Impl& m, Commands&) {
        ok = SDL_RenderReadPixels(m.sdl, &r, SDL_PIXELFORMAT_RGBA32, out, r.w * 4) == 0;
        if (!ok) log("renderer: cannot read pixels: %s", SDL_GetError());
    });
    sync();
    return ok;
}

}  // namespace bk
