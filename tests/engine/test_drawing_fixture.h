/*
 * Draws small scenes offscreen and reads the pixels back. SetUp borrows the renderer for the
 * test's backend from a static map, hands it to the new stage's director and runs an empty scene;
 * a test adds nodes to that scene, calls drawFrame and looks at the result through at() or a
 * Snapshot. The renderers are shared by the tests of a suite, while stage and scene are made anew
 * for each. Positions are in design points with y upwards, whereas picture and frame rows run from
 * the top down.
 */
#pragma once
// An offscreen renderer of 640 x 960 pixels (2 pixels a design point) behind a fresh stage, run
// once for each backend, with helpers to make pictures and read the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "bk/Director.h"
#include "bk/Renderer.h"
#include "bk/Scene.h"
#include "bk/Texture.h"
#include "support/GlExpected.h"
#include "support/Stage.h"

namespace bk {
// Lives in the colour's own namespace so that argument-dependent lookup finds it from the test
// macros. The casts keep uint8_t from being printed as characters.
inline std::ostream& operator<<(std::ostream& os, Color4B c) {
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
}  // namespace bk

namespace bk::test {

constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4B kBlack{0, 0, 0, 255};
constexpr Color4B kWhite{255, 255, 255, 255};

// Compares each channel by itself, alpha too, and the limit is inclusive: with 10, a difference of
// 10 passes and 11 fails.
inline ::testing::AssertionResult near(Color4B got, Color4B want, int tolerance = 10) {
    auto off = [&](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) > tolerance; };
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b) || off(got.a, want.a)) {
        return ::testing::AssertionFailure() << "got " << got << ", want " << want;
    }
    return ::testing::AssertionSuccess();
}

// A w x h pixel picture filled by `fill(x, y)`.
template <class Fill>
Ref<Texture> makePicture(int w, int h, Fill fill) {
    std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Color4B c = fill(x, y);
            // Rows are packed without padding: with w = 40, pixel (3, 2) starts at byte (2 * 40 +
            // 3) * 4 = 332.
            uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    return Texture::fromPixels(px.data(), w, h);
}

inline Ref<Texture> solidPicture(int w, int h, Color4B c) {
    return makePicture(w, h, [c](int, int) { return c; });
}

// The whole of `t` on the w x h rectangle at (x, y), design points, tinted `c`.
inline void drawPicture(Renderer& r, const Texture* t, float x, float y, float w, float h,
                        BlendMode blend, Color4B c = kWhite) {
    // Corners go lower-left, lower-right, upper-left, upper-right. The lower ones take v = 1
    // because the picture's first row is its top.
    const Vertex v[4] = {{{x, y}, c, {0, 1}},
                         {{x + w, y}, c, {1, 1}},
                         {{x, y + h}, c, {0, 0}},
                         {{x + w, y + h}, c, {1, 0}}};
    r.drawQuad(t, v, blend);
}

// The whole last frame read back at once, for tests that look at many pixels.
class Snapshot {
public:
    explicit Snapshot(Renderer& r)
        : size_(r.pixelSize()), scale_(Director::getInstance().getCanvasScale()) {
        px_ = r.readFrame();
        // Pads a short or empty read with zeros, so that at() can index by the frame's size alone.
        px_.resize(static_cast<std::size_t>(size_.width * size_.height) * 4);
    }
    Color4B at(Vec2 p) const {
        // Turns points into a column and a row from the top: at scale 2, y = 10.25 gives 960 -
        // 20.5, so row 939. Rounding down sends a slightly negative x to -1, which is then
        // refused, and not to column 0.
        const int x = int(std::floor(p.x * scale_)),
                  y = int(std::floor(size_.height - p.y * scale_));
        if (x < 0 || y < 0 || x >= size_.width || y >= size_.height) return {0, 0, 0, 0};
        const uint8_t* c = &px_[(std::size_t(y) * std::size_t(size_.width) + x) * 4];
        return {c[0], c[1], c[2], c[3]};
    }

private:
    Size size_;
    float scale_;
    std::vector<uint8_t> px_;
};

class DrawingTest : public ::testing::TestWithParam<Renderer::Backend> {
protected:
    void SetUp() override {
        renderer_ = shared(GetParam());
        if (!renderer_) BK_SKIP_UNLESS_GL_EXPECTED("no renderer for this backend here");
        // The renderer outlives the test, so textures kept from an earlier one have to go before
        // this one loads its own.
        renderer_->textures().clear();
        stage_.director().setRenderer(renderer_);
        scene_ = Scene::create();
        stage_.director().runWithScene(scene_);
    }
    // Frees the renderers after the suite's last test; a later suite creates its own.
    static void TearDownTestSuite() { renderers().clear(); }

    Renderer& renderer() { return *renderer_; }
    Scene& scene() { return *scene_; }
    Stage& stage() { return stage_; }

    // Only draws: time stands still here and moves through the stage's step().
    void drawFrame(Color4B clear = kBlack) {
        renderer_->beginFrame(clear);
        stage_.director().drawScene(*renderer_);
        renderer_->endFrame();
    }
    Color4B at(Vec2 designPoint) { return renderer_->readPixel(designPoint); }

private:
    static std::map<Renderer::Backend, std::unique_ptr<Renderer>>& renderers() {
        static std::map<Renderer::Backend, std::unique_ptr<Renderer>> all;
        return all;
    }
    static Renderer* shared(Renderer::Backend b) {
        auto& all = renderers();
        // A null result is stored as well, so a backend that cannot be created is tried once and
        // not again for every test.
        if (!all.count(b)) all[b] = Renderer::createOffscreen({640, 960}, b);
        return all[b].get();
    }

    Stage stage_{{640, 960}};
    // Not owned; it belongs to the static map and stays valid until TearDownTestSuite.
    Renderer* renderer_ = nullptr;
    Ref<Scene> scene_;
};

inline std::string backendName(const ::testing::TestParamInfo<Renderer::Backend>& info) {
    return info.param == Renderer::Backend::OpenGL ? "OpenGL" : "Software";
}

// Names are fully qualified so that the macro works from any namespace.
#define BK_DRAWING_BACKENDS(Suite)                                                             \
    INSTANTIATE_TEST_SUITE_P(                                                                  \
        Backends, Suite,                                                                       \
        ::testing::Values(::bk::Renderer::Backend::OpenGL, ::bk::Renderer::Backend::Software), \
        ::bk::test::backendName)

}  // namespace bk::test
