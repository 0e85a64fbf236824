// A window whose frame fills it is drawn straight into the window's own framebuffer, whose rows
// run the other way up from a target texture's: every kind of drawing must land where it does
// offscreen. The window is made on SDL's offscreen video driver, so no display is needed.
#include <SDL2/SDL.h>

#include <functional>

#include "bk/RenderTexture.h"
#include "bk/Sprite.h"
#include "engine/test_drawing_fixture.h"
#include "support/GlExpected.h"

namespace bk::test {
namespace {

// SDL reads the driver hint when its video part starts, so the hint is set before the window is
// made and cleared after, to leave later starts alone. The result may be null, which SetUp turns
// into a skip.
std::unique_ptr<Renderer> windowWithoutDisplay(Size pixels) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    auto window = Renderer::createWindow("window test", pixels, false);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    return window;
}

struct Pictures {
    // Asymmetric in both directions, so a flip anywhere shows.
    Ref<Texture> gradient = makePicture(40, 30, [](int x, int y) {
        // The largest values, 39 * 6 = 234 and 29 * 8 = 232, still fit a byte, so neither ramp
        // wraps round.
        return Color4B{uint8_t(x * 6), uint8_t(y * 8), 90, uint8_t(x < 20 ? 255 : 120)};
    });
    Ref<Texture> glow = solidPicture(64, 64, {255, 40, 0, 160});
};

// One way to fill a frame. WindowFrame::draw calls it between beginFrame and readFrame, so it must
// pop each clip it pushes and end each render texture it begins.
struct Content {
    const char* name;
    std::function<void(Renderer&, Scene&, const Pictures&)> draw;
};

// The tests below also pick entries 0 and 1 by index, so new contents belong at the end.
const Content kContents[] = {
    {"clipped additive, translucent fills and a picture",
     [](Renderer& r, Scene&, const Pictures& p) {
         // Both the fill and the glow reach past this clip, so a clip placed the wrong way up
         // would show at once.
         r.pushClip(AffineTransform::identity(), {20, 30, 100, 60});
         r.fillRect(AffineTransform::identity(), {0, 0, 320, 480}, {0, 0, 200, 255});
         drawPicture(r, p.glow.get(), 40, 40, 200, 120, BlendMode::Additive);
         r.popClip();
         r.fillRect(AffineTransform::identity(), {150, 20, 40, 70}, {255, 255, 255, 128});
         drawPicture(r, p.gradient.get(), 200, 300, 80, 60, BlendMode::Normal,
                     {255, 255, 255, 200});
     }},
    {"rotated, tinted sprites of the scene",
     [](Renderer& r, Scene& scene, const Pictures& p) {
         // The last sprite, i = 11, sits at (295, 403) with rotation 187, scale 1.7, green 220 and
         // opacity 230: still centred in the 320 by 480 point frame, and within a byte.
         for (int i = 0; i < 12; ++i) {
             auto s = Sprite::createWithTexture(p.gradient);
             s->setPosition({20.0f + 25 * i, 40.0f + 33 * i});
             s->setRotation(17.0f * i);
             s->setScale(0.6f + 0.1f * i);
             s->setColor({255, uint8_t(20 * i), 200});
             s->setOpacity(uint8_t(120 + 10 * i));
             scene.addChild(s);
         }
         Director::getInstance().drawScene(r);
     }},
    {"a render texture drawn into, then shown in the frame",
     [](Renderer& r, Scene&, const Pictures& p) {
         // Drawn before the target changes, so the frame must keep this while the render texture
         // is filled, and take more drawing afterwards.
         drawPicture(r, p.glow.get(), 0, 0, 320, 240, BlendMode::Normal);
         auto rt = RenderTexture::create(100, 80);
         rt->beginWithClear(0, 0.5f, 0, 1);
         drawPicture(r, p.gradient.get(), 10, 10, 60, 45, BlendMode::Normal);
         rt->end();
         drawPicture(r, rt->getTexture().get(), 150, 250, 100, 80, BlendMode::Normal);
         // A clip set after the return to the frame, against its top edge: turned over, it would
         // land at the bottom.
         r.pushClip(AffineTransform::identity(), {0, 400, 50, 80});
         r.fillRect(AffineTransform::identity(), {0, 300, 320, 180}, kWhite);
         r.popClip();
     }},
};

class WindowFrame : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef __EMSCRIPTEN__
        GTEST_SKIP() << "a page draws its window's frame aside, on its one canvas";
#endif
        offscreen_ = Renderer::createOffscreen({640, 960}, Renderer::Backend::OpenGL);
        window_ = windowWithoutDisplay({640, 960});
        if (!offscreen_ || !window_)
            BK_SKIP_UNLESS_GL_EXPECTED("no OpenGL window or offscreen frame here");
    }
    void TearDown() override {
        stage_.director().setRenderer(nullptr);
    }

    // The frame as drawn, read before it is shown.
    std::vector<uint8_t> draw(Renderer& r, const Content& content) {
        stage_.director().setRenderer(&r);
        // A new scene each time, so sprites added by an earlier content are not drawn again.
        auto scene = Scene::create();
        stage_.director().runWithScene(scene);
        stage_.step();
        r.beginFrame({30, 30, 60, 255});
        content.draw(r, *scene, pictures_);
        // Must come before endFrame: reading a frame already shown makes the window keep its
        // frames from then on, and drawsIntoWindow would turn false.
        std::vector<uint8_t> px = r.readFrame();
        r.endFrame();
        return px;
    }

    Stage stage_{{640, 960}};
    Pictures pictures_;
    std::unique_ptr<Renderer> offscreen_, window_;
};

// Counts pixels, not channels, that differ by more than 1 in some channel. Frames of unequal size
// give the sum of their sizes, which is never 0, so they cannot pass as equal.
std::size_t pixelsApart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return a.size() + b.size();
    std::size_t off = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        for (std::size_t c = 0; c < 4; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 1) {
                ++off;
                break;
            }
    return off;
}

TEST_F(WindowFrame, DrawnStraightIntoTheWindowEveryKindOfDrawingLandsAsOffscreen) {
    for (const Content& content : kContents) {
        const std::vector<uint8_t> want = draw(*offscreen_, content);
        const std::vector<uint8_t> got = draw(*window_, content);
        // Without this check a window that drew its frame aside would pass the comparison and
        // prove nothing.
        EXPECT_TRUE(window_->drawsIntoWindow()) << content.name;
        EXPECT_EQ(pixelsApart(got, want), 0u) << content.name;
    }
}

// GL decides a pixel whose centre lies exactly on an edge by the edge's side in the framebuffer,
// and a window's framebuffer is the other way up from a texture's: such rows may fall one pixel
// apart from the frame drawn aside, and only those.
TEST_F(WindowFrame, EdgesThroughPixelCentresAreTheOnlyRowsThatMayDiffer) {
    const Content ties{
        "edges through the middles of pixels", [](Renderer& r, Scene&, const Pictures& p) {
            // 2 pixels a point: x.25 and x.75 points are pixel centres.
            for (int i = 0; i < 8; ++i) {
                // For i = 0 the edge at 10.25 points is pixel 20.5, the centre of a row. The
                // heights, 10.5 and 15 points, are 21 and 30 whole pixels, so the top edges fall
                // on centres too.
                const float at = 10.25f + 30.5f * i;
                r.fillRect(AffineTransform::identity(), {at, at, 20.5f, 10.5f}, {200, 90, 40, 255});
                drawPicture(r, p.gradient.get(), at + 120.25f, at, 20.5f, 15, BlendMode::Normal);
            }
        }};
    std::vector<bool> edgeRow(960, false);
    for (int i = 0; i < 8; ++i) {
        const float at = 10.25f + 30.5f * i;
        // The three edges are the shared bottom, the fill's top and the picture's top. Rows of the
        // frame read back count from the top: y = 10.25 gives 939.5, cut to row 939, and the row
        // above it, 938, is allowed as well.
        for (float y : {at, at + 10.5f, at + 15})
            for (int row : {0, 1}) edgeRow[static_cast<std::size_t>(960 - 2 * y - row)] = true;
    }
    const std::vector<uint8_t> want = draw(*offscreen_, ties);
    const std::vector<uint8_t> got = draw(*window_, ties);
    ASSERT_EQ(got.size(), want.size());
    std::size_t offRows = 0, elsewhere = 0;
    for (std::size_t y = 0; y < 960; ++y) {
        bool off = false;
        for (std::size_t i = y * 640 * 4; i < (y + 1) * 640 * 4; ++i)
            off |= std::abs(int(got[i]) - int(want[i])) > 1;
        // Only put in the message; rows outside edgeRow alone decide the result.
        offRows += off;
        elsewhere += off && !edgeRow[y];
    }
    EXPECT_EQ(elsewhere, 0u) << offRows << " rows differ";
}

TEST_F(WindowFrame, AKeptFrameIsReadAfterItIsShownAsItWasDrawn) {
    window_->setFrameKept(true);
    const std::vector<uint8_t> drawn = draw(*window_, kContents[0]);
    EXPECT_FALSE(window_->drawsIntoWindow());
    // draw read the frame before endFrame and this reads it after, so the two match only if the
    // frame was kept.
    EXPECT_EQ(pixelsApart(window_->readFrame(), drawn), 0u);
    // What the scene asks the director for reaches the renderer, and goes with the scene.
    stage_.director().setReadsFrames(false);
    // The director's setting outweighs the setFrameKept(true) above.
    draw(*window_, kContents[0]);
    EXPECT_TRUE(window_->drawsIntoWindow());
    stage_.director().setReadsFrames(true);
    draw(*window_, kContents[0]);
    EXPECT_FALSE(window_->drawsIntoWindow());
}

TEST_F(WindowFrame, AFrameReadAfterItIsShownKeepsTheFramesFromThenOn) {
    draw(*window_, kContents[0]);
    ASSERT_TRUE(window_->drawsIntoWindow());
    // The value does not matter: the late read itself is what switches the window to keeping its
    // frames.
    window_->readPixelAt(10, 10);
    EXPECT_TRUE(stage_.logged("read after it was shown"));
    // Another content than the first frame's, so a stale picture could not match.
    const std::vector<uint8_t> drawn = draw(*window_, kContents[1]);
    EXPECT_FALSE(window_->drawsIntoWindow());
    EXPECT_EQ(pixelsApart(window_->readFrame(), drawn), 0u);
}

TEST_F(WindowFrame, AHeldFrameIsDrawnAsideAndShownScaled) {
    // The held frame is half the window each way, and the rectangle is centred in it: 160 + 320 +
    // 160 = 640 and 240 + 480 + 240 = 960.
    window_->holdWindowFrame({320, 480}, 1, {160, 240, 320, 480});
    const std::vector<uint8_t> drawn = draw(*window_, kContents[0]);
    EXPECT_FALSE(window_->drawsIntoWindow());
    EXPECT_EQ(window_->pixelSize().width, 320);
    EXPECT_EQ(drawn.size(), 320u * 480 * 4);
    window_->releaseWindowFrame();
    // The release shows in the next frame drawn, which is full size and straight into the window
    // again.
    draw(*window_, kContents[0]);
    EXPECT_TRUE(window_->drawsIntoWindow());
    EXPECT_EQ(window_->pixelSize().width, 640);
}

// The window's size changes while its last frame is still being drawn on the render thread
// (SDL's renderer hears of it on this one): each next frame follows the window.
TEST_F(WindowFrame, AWindowResizedWhileItsFramesAreDrawnFollowsItsSize) {
    const int sizes[][2] = {{480, 800}, {640, 960}, {360, 720}, {600, 900}};
    for (const auto& size : sizes) {
        stage_.director().setRenderer(window_.get());
        window_->beginFrame(kBlack);
        window_->fillRect(AffineTransform::identity(), {0, 0, 320, 480}, kGreen);
        window_->endFrame();
        SDL_SetWindowSize(window_->window(), size[0], size[1]);
        SDL_PumpEvents();
        window_->beginFrame(kBlack);
        EXPECT_EQ(window_->pixelSize().width, size[0]);
        EXPECT_EQ(window_->pixelSize().height, size[1]);
        window_->fillRect(AffineTransform::identity(), {0, 0, 320, 480}, kRed);
        const std::vector<uint8_t> px = window_->readFrame();
        window_->endFrame();
        ASSERT_EQ(px.size(), static_cast<std::size_t>(size[0]) * size[1] * 4);
        EXPECT_TRUE(near({px[0], px[1], px[2], px[3]}, kRed));
    }
}

}  // namespace
}  // namespace bk::test
