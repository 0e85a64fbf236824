#pragma once
// Batched, indexed triangles drawn with a GL program and buffers of their own, in between the
// drawing of SDL's OpenGL renderer. SDL keeps a cache of the GL state it set and does not set
// again what it believes is set, so every piece of state changed here is put back afterwards.
#include <SDL2/SDL.h>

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

    // Null (logged) unless `sdl` is SDL's OpenGL renderer and its context has what this needs.
    static std::unique_ptr<GlBatch> create(SDL_Renderer* sdl);
    ~GlBatch();
    GlBatch(const GlBatch&) = delete;
    GlBatch& operator=(const GlBatch&) = delete;

    // Draws the runs into SDL's current target, `w` x `h` pixels, scissored to `clip` when given:
    // a target texture, or with `window` the window's framebuffer, whose rows run bottom-up.
    // SDL's queued drawing is sent first. False: nothing was drawn.
    bool draw(int w, int h, bool window, const SDL_Rect* clip, const SDL_Vertex* v, int nv,
              const int* idx, int ni, const std::vector<Run>& runs);

private:
    struct Gl;
    struct Vertex {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 20, "vertices are packed for the GPU");

    explicit GlBatch(SDL_Renderer* sdl);
    bool build();
    bool makeCurrent();

    SDL_Renderer* sdl_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<Gl> gl_;
    unsigned program_ = 0, vbo_ = 0, ibo_ = 0;
    int uTarget_ = -1, uUvScale_ = -1, uTextured_ = -1, uTexture_ = -1;
    std::vector<Vertex> packed_;
};

}  // namespace bk
