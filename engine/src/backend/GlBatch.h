#pragma once
// Batched, indexed triangles drawn with a GL program and buffers of their own, in between the
// drawing of SDL's renderer: its OpenGL one on the desktop, its OpenGL ES 2 one on an ES 3
// (WebGL 2) context in the browser. SDL keeps a cache of the GL state it set and does not set
// again what it believes is set, so every piece of state changed here is put back afterwards.
#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace bk {

class GlBatch {
public:
    // One run of triangles of one texture (or none) and blend mode; indices count from the
    // run's first vertex.
    struct Run {
        SDL_Texture* texture = nullptr;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
    };

    // Null (logged) unless `sdl` is SDL's OpenGL renderer, or its OpenGL ES 2 renderer on an
    // OpenGL ES 3 context, and the context has what this needs.
    static std::unique_ptr<GlBatch> create(SDL_Renderer* sdl);
    ~GlBatch();
    GlBatch(const GlBatch&) = delete;
    GlBatch& operator=(const GlBatch&) = delete;

    // Draws the runs into SDL's current target, `w` x `h` pixels, scissored to `clip` when given:
    // a target texture, or with `window` the window's own framebuffer, which GL holds flipped.
    // SDL's queued drawing is sent first. Returns how many runs, from the first, were drawn:
    // none when these runs cannot be drawn here, fewer than all when a run's texture cannot be
    // bound. The caller draws the rest itself, in order.
    std::size_t draw(int w, int h, bool window, const SDL_Rect* clip, const SDL_Vertex* v, int nv,
                     const int* idx, int ni, const std::vector<Run>& runs);

private:
    struct Gl;
    // Desktop: SDL's fixed-function arrays are on and generic attribute 0 aliases the
    // position. Es3: SDL draws with attributes 0 to 2 of the default vertex array; ours live in
    // a vertex array object of their own.
    enum class Flavour { Desktop, Es3 };

    class SavedState;

    GlBatch(SDL_Renderer* sdl, Flavour flavour);
    bool build();
    bool makeCurrent();
    bool drawable(const std::vector<Run>& runs) const;
    // Our program, buffers, viewport and clip in place of SDL's.
    void setUp(int w, int h, bool window, const SDL_Rect* clip, const SDL_Vertex* v, int nv,
               const int* idx, int ni, const std::vector<Run>& runs);
    void setBlend(SDL_BlendMode blend);
    // Draws the runs in order until one's texture cannot be bound; returns how many it drew.
    std::size_t drawRuns(const std::vector<Run>& runs);
    bool quadIndices(const int* idx, const std::vector<Run>& runs) const;
    void uploadVertices(const SDL_Vertex* v, int nv);
    void uploadIndices(const int* idx, int ni, const std::vector<Run>& runs);
    bool knownSdlBlend();
    bool sdlViewportAndClip(bool window, int h, int viewport[4], int scissorBox[4]) const;

    SDL_Renderer* sdl_;
    Flavour flavour_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<Gl> gl_;
    unsigned program_ = 0, vbo_ = 0, ibo_ = 0, quadIbo_ = 0, vao_ = 0;
    int uToClip_ = -1, uUvScale_ = -1, uTexture_ = -1;
    // Our program's uniforms as last set: nothing else uses the program.
    float toClip_[4] = {}, uvScale_[2] = {-1, -1};
    // Untextured runs sample one white pixel: a sampler must not read the target being drawn,
    // which SDL may have left bound, and a texture bound through SDL keeps SDL's cache right.
    SDL_Texture* white_ = nullptr;
    // Bytes the vertex buffer holds; quads the quad index buffer holds; true when the element
    // buffer bound in our vertex array is the quad one.
    std::size_t vboBytes_ = 0, quadCount_ = 0;
    bool quadBound_ = false;
};

}  // namespace bk
