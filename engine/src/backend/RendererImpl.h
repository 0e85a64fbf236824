#pragma once
// The SDL side of bk::Renderer, shared with the render texture.
#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/GlBatch.h"
#include "backend/RenderThread.h"
#include "bk/Renderer.h"
#include "bk/Texture.h"

namespace bk {

// A texture the renderer made (a picture's upload, a render texture's target, the frame): made
// and freed on the render thread, named by this slot on the game's. `texture` is set when the
// command making it has run; null then means it could not be made.
struct GpuTexture {
    SDL_Texture* texture = nullptr;
};

// The game's thread records what a frame sends to SDL (the tree walk's batches, targets, clips,
// clears, uploads, copies, reads, the present) as commands; the render thread, which owns SDL's
// renderer and its GL context, runs them in order (RenderThread.h). The two sides share nothing
// else: what the game's side knows of the frame (its size, targets, clips) it keeps itself.
// A window's frame drawn straight into it: edges exactly through pixel centres may fall a row
// apart from a frame drawn aside, as GL's tie rule follows the framebuffer's way up. The page,
// whose frames must match its WebGL 1 ones drawn aside, keeps drawing aside.
#ifdef __EMSCRIPTEN__
inline constexpr bool kStraightIntoWindows = false;
#else
inline constexpr bool kStraightIntoWindows = true;
#endif

struct Renderer::Impl {
    // One place drawing goes: the frame or a render texture's target.
    struct Target {
        GpuTexture* gpu = nullptr;
        int w = 0, h = 0;
        float scale = 1;  // pixels per design point
        std::vector<SDL_Rect> clips;
    };
    struct Upload {
        std::weak_ptr<const Texture> owner;
        unsigned long version = 0;
        int w = 0, h = 0;
        GpuTexture* gpu = nullptr;
    };
    // A run of triangles of one texture and blend mode; its indices count from its first vertex.
    struct Batch {
        GpuTexture* texture = nullptr;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
    };
    struct Commands;
    using Command = std::function<void(Impl&, Commands&)>;
    // What the render thread runs: the commands in order, and the frame's vertices, indices and
    // batches they draw from. Kept from frame to frame (two of them: one built, one drawn).
    struct Commands {
        std::vector<Command> run;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
        std::vector<Batch> batches;
        void clear() {
            run.clear();
            vertices.clear();
            indices.clear();
            batches.clear();
        }
    };

    Impl();
    ~Impl();

    // --- set-up (the game's thread; SDL's parts run on the render thread)
    // ----------------------------------------------------------------------------------
    bool initWindow(const std::string& title, int w, int h, bool vsync);
    bool initOffscreenGl(int w, int h);
    bool initSoftware(int w, int h);
    // The frame as a target texture of w x h: made by the commands sent next.
    void makeFrame(int w, int h);
    void describe(const char* where);

    // --- drawing (the game's thread)
    // -----------------------------------------------------------------------------------
    void begin(Color4B clear);
    void end();
    void pinLibraries();
    // Appends pixel-space triangles, batching with what came before when texture and blend match.
    // Batches wait until flush; an unblended quad covering the whole target (`covers`) drops
    // those waiting before it, which it hides.
    void append(GpuTexture* texture, SDL_BlendMode blend, const SDL_Vertex* v, int nv,
                const int* idx, int ni, bool covers = false);
    // Whether two unblended triangles (a quad) cover every pixel of the current target with no
    // clip rectangle active.
    bool coversTarget(const SDL_Vertex* v, int nv, const int* idx, int ni) const;
    // How `blend` is drawn for these vertices: without blending where the result is the same
    // (an opaque picture at full opacity), which spares the driver reading the target back.
    SDL_BlendMode blendFor(const Texture* texture, BlendMode blend, const SDL_Vertex* v,
                           int nv) const;
    // Turns the waiting batches into a command: before anything else is sent (clears, clips,
    // targets, reads, texture updates) and at the end of the frame.
    void flush();
    // The texture's upload, made or brought up to date by the commands sent next.
    GpuTexture* upload(const Texture* texture);
    void sweepUploads();
    void forgetLastUpload();
    void applyClip();
    // The current target's clip turned off until applyClip (the fade over the whole frame).
    void clipOff();
    void setTarget(GpuTexture* gpu);
    // The part of the current target drawing may touch, in pixels.
    SDL_Rect visibleRect() const;
    Target& top() { return targets.back(); }
    // Adds a command to the frame being built.
    void send(Command command) { building.run.push_back(std::move(command)); }
    // Hands the frame built so far to the render thread (once the one before it is drawn) and
    // starts building the next.
    void submit();
    // Runs what is built so far on the render thread and waits until it has run.
    void sync();

    // --- targets (render textures)
    // -------------------------------------------------------------------
    // A target texture, made at once: null (logged) when it cannot be made.
    GpuTexture* createTarget(int w, int h);
    void destroyTarget(GpuTexture* gpu);
    void pushTarget(GpuTexture* gpu, int w, int h, float scale);
    void popTarget();
    // Copies `texture` over the whole current target, replacing what is there.
    void copyIn(const Texture* texture);
    void clearTarget(Color4B color);
    // Reads pixels of the current target into `out` (RGBA, rows top-down), once what was sent
    // before is drawn.
    bool readPixels(const SDL_Rect& r, uint8_t* out);

    // --- the render thread's side
    // ------------------------------------------------------------------------------------
    void runCommands(Commands& commands);
    struct DrawRuns {
        GpuTexture* target = nullptr;
        bool intoWindow = false;
        int w = 0, h = 0;
        bool clipped = false;
        SDL_Rect clip{};
        int firstBatch = 0, batches = 0;
        int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
    };
    void drawRuns(const Commands& commands, const DrawRuns& draw);
    static SDL_Texture* makeTargetTexture(SDL_Renderer* sdl, int w, int h);
    static void release(GpuTexture* gpu);

    std::string name;
    SDL_Window* window = nullptr;
    // The render thread's own: SDL's renderer, its software surface and our GL program.
    SDL_Renderer* sdl = nullptr;
    SDL_Surface* surface = nullptr;  // software offscreen: the frame itself
    std::unique_ptr<GlBatch> glBatch;
    std::vector<GlBatch::Run> runs;  // a draw's batches as SDL textures

    // The game's thread's own, from here on.
    bool hasGlBatch = false;
    GpuTexture frame;  // the frame's target texture; null: the window itself or the surface
    bool frameMade = false;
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
    bool unclipped = false;     // clipOff holds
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

    // The frame being built and the one the render thread draws; the batches since the last
    // flush start at these.
    Commands building, drawing;
    std::size_t waitingBatch = 0, waitingVertex = 0, waitingIndex = 0;
    std::vector<SDL_Vertex> scratch;

    std::unordered_map<const Texture*, Upload> uploads;
    // The texture uploaded last, held until the frame ends so its address stays its own: runs of
    // sprites of one picture skip the map and the owner checks.
    std::shared_ptr<const Texture> lastTexture;
    unsigned long lastVersion = 0;
    GpuTexture* lastUpload = nullptr;
    std::size_t uploadsAtSweep = 0;
    std::vector<GpuTexture*> transient;  // uploads of unshared textures, freed after a flush

    FrameStats stats, lastStats;

    // A frame's calls to SDL, kept for replaying them bare (Renderer::setRecording).
    struct Call {
        GpuTexture* target = nullptr;
        bool clipped = false;
        SDL_Rect clip{};
        bool clear = false;  // a clear to `color`, else triangles
        SDL_Color color{};
        GpuTexture* texture = nullptr;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };
    bool recording = false;
    std::vector<Call> recorded;
    void record(Call call);
    bool replay();

    // Last, so that it stops before what its commands touch goes.
    std::unique_ptr<RenderThread> thread;
};

}  // namespace bk
