// Frames are drawn on the renderer's own thread after endFrame, from what they were given: a
// picture changed or let go after its frame is handed over, or between two of its draws in one
// frame, shows in the frame as it was when drawn.
#include "engine/test_drawing_fixture.h"

namespace bk::test {
namespace {

using HandedOver = DrawingTest;

void fill(Texture& t, Color4B c) {
    std::vector<uint8_t> px(static_cast<std::size_t>(t.pixelWidth()) * t.pixelHeight() * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r;
        px[i + 1] = c.g;
        px[i + 2] = c.b;
        px[i + 3] = c.a;
    }
    t.setPixels(px.data(), t.pixelWidth(), t.pixelHeight());
}

TEST_P(HandedOver, APictureChangedAfterItsFrameIsHandedOverIsDrawnAsItWas) {
    auto picture = solidPicture(16, 16, kRed);
    const Color4B colours[] = {kRed, kGreen, kBlue};
    for (int frame = 0; frame < 9; ++frame) {
        const Color4B drawn = colours[frame % 3];
        renderer().beginFrame(kBlack);
        drawPicture(renderer(), picture.get(), 100, 100, 40, 40, BlendMode::Normal);
        renderer().endFrame();
        fill(*picture, colours[(frame + 1) % 3]);  // while the frame may still be drawn
        ASSERT_TRUE(near(at({120, 120}), drawn)) << "frame " << frame;
    }
}

TEST_P(HandedOver, ChangesBetweenDrawsOfOneFrameKeepTheirPlaceInIt) {
    auto picture = solidPicture(16, 16, kRed);
    renderer().beginFrame(kBlack);
    drawPicture(renderer(), picture.get(), 20, 20, 40, 40, BlendMode::Normal);
    fill(*picture, kGreen);
    drawPicture(renderer(), picture.get(), 120, 20, 40, 40, BlendMode::Normal);
    fill(*picture, Color4B{0, 0, 255, 255});
    // A picture of another size is a new upload; the old one goes after what drew with it.
    auto bigger = std::vector<uint8_t>(32 * 32 * 4, 255);
    picture->setPixels(bigger.data(), 32, 32);
    drawPicture(renderer(), picture.get(), 220, 20, 40, 40, BlendMode::Normal);
    renderer().endFrame();
    EXPECT_TRUE(near(at({40, 40}), kRed));
    EXPECT_TRUE(near(at({140, 40}), kGreen));
    EXPECT_TRUE(near(at({240, 40}), kWhite));
}

TEST_P(HandedOver, PicturesLetGoWhileTheirFramesAreDrawnAreFreedAfterThem) {
    // More than the renderer keeps before it sweeps what died.
    for (int i = 0; i < 150; ++i) {
        const uint8_t v = static_cast<uint8_t>(i);
        auto picture = solidPicture(8 + i % 5, 8, {v, 255, 0, 255});
        renderer().beginFrame(kBlack);
        drawPicture(renderer(), picture.get(), 50, 50, 30, 30, BlendMode::Normal);
        // Drawn through a picture no Ref holds, too: uploaded for its frame alone.
        Texture loose;
        std::vector<uint8_t> px(4 * 4 * 4, 200);
        for (std::size_t p = 3; p < px.size(); p += 4) px[p] = 255;
        loose.setPixels(px.data(), 4, 4);
        drawPicture(renderer(), &loose, 150, 50, 30, 30, BlendMode::Normal);
        renderer().endFrame();
    }
    EXPECT_TRUE(near(at({60, 60}), {149, 255, 0, 255}));
    EXPECT_TRUE(near(at({160, 60}), {200, 200, 200, 255}));
}

}  // namespace

BK_DRAWING_BACKENDS(HandedOver);

}  // namespace bk::test
