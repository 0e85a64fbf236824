// Drawing less: picture files decoded only once something needs their pixels, and nothing sent
// for what cannot change a pixel (wholly transparent sprites). Checked by the pixels of the
// frame and by what reaches the renderer.
#include <SDL2/SDL_image.h>

#include <fstream>
#include <string>

#include "bk/FileUtils.h"
#include "bk/Sprite.h"
#include "engine/files_test_util.h"
#include "engine/test_drawing_fixture.h"

namespace bk::test {
namespace {

class DrawingLess : public DrawingTest {
protected:
    // A PNG file of `picture` in the test's folder, found by its name.
    void writePng(const std::string& name, const Ref<Texture>& picture) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint8_t*>(picture->pixels().data()), picture->pixelWidth(),
            picture->pixelHeight(), 32, picture->pixelWidth() * 4, SDL_PIXELFORMAT_RGBA32);
        ASSERT_EQ(IMG_SavePNG(s, (dir / name).c_str()), 0);
        SDL_FreeSurface(s);
        stage().director().files().setDefaultRoot(dir.path());
    }
    int logLinesNaming(const std::string& what) {
        int n = 0;
        for (const auto& l : stage().logLines()) n += l.find(what) != std::string::npos;
        return n;
    }
    bk::testing::TempDir dir;
};

TEST_P(DrawingLess, PictureFilesAreDecodedWhenFirstShown) {
    writePng("sky.png", solidPicture(40, 20, kBlue));
    auto sky = Sprite::create("sky.png");
    EXPECT_EQ(sky->getContentSize(), Size(20, 10)) << "the size comes from the file's header";
    EXPECT_FALSE(sky->getTexture()->holdsPixels());

    // Wholly transparent, it is neither drawn nor decoded.
    sky->setPosition({100, 100});
    sky->setOpacity(0);
    scene().addChild(sky);
    drawFrame();
    EXPECT_EQ(renderer().lastFrameStats().triangles, 0);
    EXPECT_FALSE(sky->getTexture()->holdsPixels());
    EXPECT_TRUE(near(at({100, 100}), kBlack));

    sky->setOpacity(255);
    drawFrame();
    EXPECT_TRUE(near(at({100, 100}), kBlue));
    EXPECT_EQ(sky->getTexture()->pixelAt(0, 0), kBlue);
    EXPECT_TRUE(sky->getTexture()->isFullyOpaque());
}

TEST_P(DrawingLess, APictureWhoseBodyDoesNotDecodeStaysTransparent) {
    writePng("good.png", solidPicture(16, 16, kRed));
    std::string bytes;
    {
        std::ifstream in(dir / "good.png", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 40u);
    std::ofstream(dir / "cut.png", std::ios::binary) << bytes.substr(0, 40);  // header, then cut

    auto cut = Sprite::create("cut.png");
    EXPECT_EQ(cut->getContentSize(), Size(8, 8));
    cut->setPosition({50, 50});
    scene().addChild(cut);
    drawFrame();
    drawFrame();
    EXPECT_TRUE(near(at({50, 50}), kBlack));
    EXPECT_EQ(renderer().lastFrameStats().triangles, 0);
    EXPECT_EQ(logLinesNaming("cut.png"), 1);
    EXPECT_EQ(cut->getTexture()->pixelAt(4, 4), (Color4B{0, 0, 0, 0}));
}

TEST_P(DrawingLess, WhollyTransparentDrawsAreNotSent) {
    // A transparent colour layer and a transparent additive sprite change nothing.
    auto layer = ColorLayer::create({255, 0, 0, 0}, 320, 480);
    scene().addChild(layer);
    auto glow = Sprite::createWithTexture(solidPicture(8, 8, kWhite));
    glow->setBlendMode(BlendMode::Additive);
    glow->setOpacity(0);
    glow->setPosition({20, 20});
    scene().addChild(glow);
    drawFrame();
    EXPECT_EQ(renderer().lastFrameStats().triangles, 0);
    EXPECT_EQ(renderer().lastFrameStats().drawCalls, 0);
    EXPECT_TRUE(near(at({20, 20}), kBlack));

    glow->setOpacity(255);
    drawFrame();
    EXPECT_EQ(renderer().lastFrameStats().triangles, 2);
    EXPECT_TRUE(near(at({20, 20}), kWhite));
}

BK_DRAWING_BACKENDS(DrawingLess);

}  // namespace
}  // namespace bk::test
