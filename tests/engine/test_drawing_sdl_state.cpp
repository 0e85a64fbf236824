// Our batches drawn between SDL's own drawing: the frame replayed through SDL alone must give
// the same pixels, and SDL's clears and copies after our batches must see the state SDL set.
#include "bk/RenderTexture.h"
#include "bk/Sprite.h"
#include "engine/test_drawing_fixture.h"

namespace bk::test {
namespace {

using SdlState = DrawingTest;

void quad(Renderer& r, const Texture* t, float x, float y, float size, BlendMode blend,
          Color4B c = kWhite) {
    drawPicture(r, t, x, y, size, size, blend, c);
}

// Clipped, additive, half-transparent, untextured and render-texture drawing in one frame.
void drawMixedFrame(Renderer& r, const Ref<Texture>& picture, const Ref<Texture>& glow) {
    r.beginFrame(kBlack);
    r.pushClip(AffineTransform::identity(), {20, 20, 100, 100});
    r.fillRect(AffineTransform::identity(), {0, 0, 320, 480}, {0, 0, 200, 255});
    quad(r, glow.get(), 40, 40, 200, BlendMode::Additive);
    r.popClip();
    r.fillRect(AffineTransform::identity(), {150, 20, 40, 40}, {255, 255, 255, 128});
    quad(r, picture.get(), 200, 200, 40, BlendMode::Normal, {255, 255, 255, 200});
    r.endFrame();
}

TEST_P(SdlState, ReplayedThroughSdlAloneGivesTheSamePixels) {
    auto picture = makePicture(40, 40, [](int x, int y) {
        return Color4B{uint8_t(x * 6), uint8_t(y * 6), 90, uint8_t(x < 20 ? 255 : 100)};
    });
    auto glow = solidPicture(200, 200, {255, 0, 0, 160});
    renderer().setRecording(true);
    drawMixedFrame(renderer(), picture, glow);
    renderer().setRecording(false);
    const std::vector<uint8_t> ours = renderer().readFrame();
    ASSERT_TRUE(renderer().replayRecording());
    const std::vector<uint8_t> sdl = renderer().readFrame();
    ASSERT_EQ(ours.size(), sdl.size());
    std::size_t off = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
        if (std::abs(int(ours[i]) - int(sdl[i])) > 2) ++off;
    EXPECT_EQ(off, 0u);
    EXPECT_TRUE(near(at({30, 30}), {0, 0, 200, 255}));
    EXPECT_TRUE(near(at({60, 60}), {160, 0, 200, 255}));
    EXPECT_TRUE(near(at({150, 150}), kBlack));  // the glow outside the clip
    EXPECT_TRUE(near(at({170, 40}), {128, 128, 128, 255}));
}

TEST_P(SdlState, ClearsAndRenderTexturesAfterOurBatchesCoverWhatTheyShould) {
    auto picture = solidPicture(20, 20, kRed);
    auto sprite = Sprite::createWithTexture(picture);
    sprite->setPosition({100, 100});
    scene().addChild(sprite);
    // A clipped additive batch, then a render texture cleared and drawn into by SDL.
    renderer().beginFrame(kBlack);
    renderer().pushClip(AffineTransform::identity(), {0, 0, 50, 50});
    quad(renderer(), picture.get(), 10, 10, 100, BlendMode::Additive);
    renderer().popClip();
    auto rt = RenderTexture::create(40, 40);
    rt->beginWithClear(0, 1, 0, 1);
    rt->end();
    renderer().endFrame();
    // The next frame's clear must reach every pixel, not only the last clip's.
    for (int frame = 0; frame < 2; ++frame) drawFrame(kBlue);
    EXPECT_TRUE(near(at({5, 5}), kBlue));
    EXPECT_TRUE(near(at({300, 460}), kBlue));
    EXPECT_TRUE(near(at({100, 100}), kRed));
    auto shown = Sprite::createWithTexture(rt->getTexture());
    shown->setPosition({250, 250});
    scene().addChild(shown);
    drawFrame(kBlue);
    EXPECT_TRUE(near(at({250, 250}), kGreen));
}

// Each begin copies the picture so far back in through SDL, between our batches: SDL believes
// its copying program is still the current one.
TEST_P(SdlState, ARenderTextureDrawnIntoAgainKeepsWhatItHad) {
    auto red = solidPicture(8, 8, kRed);
    auto rt = RenderTexture::create(60, 20);
    renderer().beginFrame(kBlack);
    for (int i = 0; i < 3; ++i) {
        if (i == 0)
            rt->beginWithClear(0, 0, 0, 1);
        else
            rt->begin();
        quad(renderer(), red.get(), 20.0f * i, 0, 20, BlendMode::Normal);
        rt->end();
    }
    renderer().endFrame();
    auto shown = Sprite::createWithTexture(rt->getTexture());
    shown->setAnchorPoint({0, 0});
    scene().addChild(shown);
    drawFrame(kBlue);
    for (float x : {10.0f, 30.0f, 50.0f}) EXPECT_TRUE(near(at({x, 10}), kRed)) << x;
}

// Two renderers, each with its own GL context: a frame of one must not draw into the other's
// (pixels from the bottom: its frame is one pixel a point).
TEST_P(SdlState, TwoRenderersDrawEachIntoItsOwnFrame) {
#ifdef __EMSCRIPTEN__
    if (GetParam() == Renderer::Backend::OpenGL)
        GTEST_SKIP() << "a page's GL renderers draw on its one canvas, one at a time";
#endif
    auto other = Renderer::createOffscreen({64, 64}, GetParam());
    ASSERT_NE(other, nullptr);
    auto red = solidPicture(8, 8, kRed);
    auto blue = solidPicture(8, 8, kBlue);
    // The other's frame comes in between, when nothing of this one waits in SDL.
    renderer().beginFrame(kBlack);
    quad(renderer(), red.get(), 0, 0, 40, BlendMode::Normal);
    renderer().readPixel({20, 20});
    other->beginFrame(kBlack);
    quad(*other, blue.get(), 0, 0, 10, BlendMode::Normal);
    other->endFrame();
    quad(renderer(), red.get(), 100, 0, 40, BlendMode::Normal);
    renderer().endFrame();
    EXPECT_TRUE(near(at({20, 20}), kRed));
    EXPECT_TRUE(near(at({120, 20}), kRed));
    EXPECT_TRUE(near(other->readPixelAt(2, 61), kBlue));
    EXPECT_TRUE(near(other->readPixelAt(60, 61), kBlack));
}

}  // namespace

BK_DRAWING_BACKENDS(SdlState);

}  // namespace bk::test
