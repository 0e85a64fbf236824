// Our GL program's batches on SDL's OpenGL renderer, offscreen: runs are drawn in order up to
// one whose texture cannot be bound, and that one and those after it are left to the caller,
// which draws them through SDL: nothing is lost, drawn twice or drawn out of order.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

// The backend's own headers: no public header reaches GlBatch.
#include "../../engine/src/backend/GlBatch.h"
#include "../../engine/src/backend/PinLibraries.h"
#include "support/GlExpected.h"

namespace bk::test {
namespace {

constexpr int kSize = 64, kColumn = 16;

// SDL's OpenGL renderer on a hidden window of the offscreen video driver, drawing into a
// target texture; and a texture of a software renderer, which the GL renderer cannot bind.
class GlBatchOnSdl : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        videoInit_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
        if (videoInit_) {
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
            window_ = SDL_CreateWindow("gl batch", 0, 0, kSize, kSize,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (window_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
            // As the renderer does: the GL driver's allocations keep its name in leak reports.
            pinLoadedLibraries();
        }
        SDL_RendererInfo info;
        if (!sdl_ || SDL_GetRendererInfo(sdl_, &info) != 0 || std::strcmp(info.name, "opengl") != 0)
            BK_SKIP_UNLESS_GL_EXPECTED("no OpenGL renderer offscreen: " << SDL_GetError());
        target_ =
            SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, kSize, kSize);
        ASSERT_NE(target_, nullptr) << SDL_GetError();
        ASSERT_EQ(SDL_SetRenderTarget(sdl_, target_), 0) << SDL_GetError();
        batch_ = GlBatch::create(sdl_);
        ASSERT_NE(batch_, nullptr);
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface_) software_ = SDL_CreateSoftwareRenderer(surface_);
        if (software_)
            foreign_ = SDL_CreateTexture(software_, SDL_PIXELFORMAT_RGBA32,
                                         SDL_TEXTUREACCESS_STATIC, 4, 4);
        ASSERT_NE(foreign_, nullptr) << SDL_GetError();
    }

    void TearDown() override {
        if (foreign_) SDL_DestroyTexture(foreign_);
        if (software_) SDL_DestroyRenderer(software_);
        if (surface_) SDL_FreeSurface(surface_);
        batch_.reset();  // before the renderer whose context holds its program
        if (target_) SDL_DestroyTexture(target_);
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (window_) SDL_DestroyWindow(window_);
        if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The colour at the middle of column `i`.
    SDL_Color columnColour(int i) {
        Uint8 px[4] = {};
        const SDL_Rect at{i * kColumn + kColumn / 2, kSize / 2, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(sdl_, &at, SDL_PIXELFORMAT_RGBA32, px, 4), 0);
        return {px[0], px[1], px[2], px[3]};
    }

    bool videoInit_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    SDL_Texture* target_ = nullptr;
    std::unique_ptr<GlBatch> batch_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* software_ = nullptr;
    SDL_Texture* foreign_ = nullptr;
};

bool sameColour(SDL_Color a, SDL_Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST_F(GlBatchOnSdl, RunsAreDrawnInOrderUpToOneWhoseTextureCannotBeBound) {
    const SDL_Color black{0, 0, 0, 255};
    const SDL_Color colours[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    const struct {
        const char* name;
        int unbindable;  // the run whose texture cannot be bound; -1: none
        std::size_t drawn;
    } cases[] = {
        {"every run binds", -1, 3},
        {"the first run cannot be bound", 0, 0},
        {"the middle run cannot be bound", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Three opaque full-height columns, one run each, untextured but for the unbindable.
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
        std::vector<GlBatch::Run> runs;
        for (int i = 0; i < 3; ++i) {
            const float x0 = static_cast<float>(i * kColumn), x1 = x0 + kColumn, h = kSize;
            for (const SDL_FPoint p :
                 {SDL_FPoint{x0, 0}, SDL_FPoint{x1, 0}, SDL_FPoint{x0, h}, SDL_FPoint{x1, h}})
                vertices.push_back({p, colours[i], {0, 0}});
            for (int k : {0, 1, 2, 2, 1, 3}) indices.push_back(k);
            GlBatch::Run run;
            run.texture = i == c.unbindable ? foreign_ : nullptr;
            run.firstVertex = 4 * i;
            run.vertexCount = 4;
            run.firstIndex = 6 * i;
            run.indexCount = 6;
            runs.push_back(run);
        }
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
        SDL_RenderClear(sdl_);
        const std::size_t drawn = batch_->draw(kSize, kSize, false, nullptr, vertices.data(),
                                               static_cast<int>(vertices.size()), indices.data(),
                                               static_cast<int>(indices.size()), runs);
        EXPECT_EQ(drawn, c.drawn);
        for (int i = 0; i < 3; ++i) {
            const SDL_Color want = static_cast<std::size_t>(i) < c.drawn ? colours[i] : black;
            const SDL_Color got = columnColour(i);
            EXPECT_TRUE(sameColour(got, want))
                << "column " << i << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b)
                << " " << int(got.a);
        }
    }
}

}  // namespace
}  // namespace bk::test
