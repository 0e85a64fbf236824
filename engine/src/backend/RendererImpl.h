#pragma once
// The SDL side of bk::Renderer, shared with the render texture.
#include <SDL2/SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/GlBatch.h"
#include "bk/Renderer.h"
#include "bk/Texture.h"

namespace bk {

struct Renderer::Impl {
    // One place drawing goes: the frame or a render texture's target.
    struct Target {
        SDL_Texture* texture = nullptr;  // null: the renderer's own output (software surface)
        int w = 0, h = 0;
        float scale = 1;  // pixels per design point
        std::vector<SDL_Rect> clips;
    };
    struct Gpu {
        std::weak_ptr<const Texture> owner;
        unsigned long version = 0;
        int w = 0, h = 0;
        SDL_Texture* texture = nullptr;
    };

    ~Impl();

    // --- set-up
    // ------------------------------------------------------------------------------------
    bool initWindow(const std::string& title, int w, int h, bool vsync);
    bool initOffscreenGl(int w, int h);
    bool initSoftware(int w, int h);
    bool makeFrame(int w, int h);
    void describe(const char* where);

    // --- drawing
    // -----------------------------------------------------------------------------------
    void begin(Color4B clear);
    void end();
    void pinLibraries();
    // Appends pixel-space triangles, batching with what came before when texture and blend match.
    // Batches wait until flush; an unblended quad covering the whole target (`covers`) drops
    // those waiting before it, which it hides.
    void append(SDL_Texture* texture, SDL_BlendMode blend, const SDL_Vertex* v, int nv,
                const int* idx, int ni, bool covers = false);
    // Whether two unblended triangles (a quad) cover every pixel of the current target with no
    // clip rectangle active.
    bool coversTarget(const SDL_Vertex* v, int nv, const int* idx, int ni) const;
    // How `blend` is drawn for these vertices: without blending where the result is the same
    // (an opaque picture at full opacity), which spares the driver reading the target back.
    SDL_BlendMode blendFor(const Texture* texture, BlendMode blend, const SDL_Vertex* v,
                           int nv) const;
    // Sends the waiting batches to SDL: before anything else reaches SDL (clears, clips,
    // targets, reads, texture updates) and at the end of the frame.
    void flush();
    SDL_Texture* upload(const Texture* texture);
    void sweepUploads();
    void forgetLastUpload();
    void applyClip();
    // The part of the current target drawing may touch, in pixels.
    SDL_Rect visibleRect() const;
    Target& top() { return targets.back(); }

    // --- targets (render textures)
    // -------------------------------------------------------------------
    SDL_Texture* createTarget(int w, int h);
    void destroyTarget(SDL_Texture* texture);
    void pushTarget(SDL_Texture* texture, int w, int h, float scale);
    void popTarget();
    // Copies `texture` over the whole current target, replacing what is there.
    void copyIn(const Texture* texture);
    void clearTarget(Color4B color);
    // Reads pixels of the current target into `out` (RGBA, rows top-down).
    bool readPixels(const SDL_Rect& r, uint8_t* out);

    std::string name;
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
    SDL_Surface* surface = nullptr;  // software offscreen: the frame itself
    SDL_Texture* frame = nullptr;    // otherwise: the frame's target texture, unless `direct`
    bool software = false;
    bool offscreen = true;
    bool videoInit = false;
    bool pinned = false;  // the loaded libraries kept to the end (pinLibraries)
    bool inFrame = false;
    // A window whose frame fills it exactly is drawn straight into its own framebuffer, sparing
    // a full-window copy a frame. Its pixels last only until the present: a frame asked to be
    // kept, or read after a present, is drawn into `frame` from then on.
    bool direct = false;
    bool keepFrame = false;
    bool readAfterPresent = false;
    bool saidHowDrawn = false;  // said once, then on each change
    bool frameIsWindow() const { return direct && targets.size() == 1; }
    int width = 0, height = 0;
    // A window's frame held through a resize (WindowFrame.cpp).
    struct HeldFrame {
        int w = 0, h = 0;
        float scale = 1;
        SDL_Rect shownAt{0, 0, 0, 0};
    };
    std::optional<HeldFrame> held;
    void windowFrameSize(int& w, int& h) const;  // the size the window's frame should have
    const SDL_Rect* shownRect() const;           // where it shows; null: the whole window
    std::unique_ptr<TextureCache> textures = std::make_unique<TextureCache>();
    std::vector<Target> targets;

    // The batches waiting to be sent, in drawing order, their vertices and indices in one
    // buffer each (indices count from the batch's first vertex), kept from frame to frame.
    using Batch = GlBatch::Run;
    std::vector<Batch> batches;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::vector<SDL_Vertex> scratch;
    // SDL's OpenGL renderer expands every indexed vertex to eight floats and draws from client
    // memory; batches into its target textures go through a GL program of our own instead.
    std::unique_ptr<GlBatch> glBatch;

    std::unordered_map<const Texture*, Gpu> uploads;
    // The texture uploaded last, held until the frame ends so its address stays its own: runs of
    // sprites of one picture skip the map and the owner checks.
    std::shared_ptr<const Texture> lastTexture;
    unsigned long lastVersion = 0;
    SDL_Texture* lastUpload = nullptr;
    std::size_t uploadsAtSweep = 0;
    std::vector<SDL_Texture*> transient;  // uploads of unshared textures, freed after a flush

    FrameStats stats, lastStats;

    // A frame's calls to SDL, kept for replaying them bare (Renderer::setRecording).
    struct Call {
        SDL_Texture* target = nullptr;
        bool clipped = false;
        SDL_Rect clip{};
        bool clear = false;  // a clear to `color`, else triangles
        SDL_Color color{};
        SDL_Texture* texture = nullptr;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };
    bool recording = false;
    std::vector<Call> recorded;
    void record(Call call);
    bool replay();
};

}  // namespace bk
