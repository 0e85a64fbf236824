// Drawing less: picture files decoded only once something needs their pixels, and nothing sent
// for what cannot change a pixel (wholly transparent sprites, batches hidden behind an opaque
// picture over the whole frame). Checked by the pixels of the frame and by what is sent.
#include <SDL2/SDL_image.h>

#include <fstream>
#include <functional>
#include <string>

#include "bk/FileUtils.h"
#include "bk/RenderTexture.h"
#include "bk/ScrollView.h"
#include "bk/Sprite.h"
#include "engine/test_drawing_fixture.h"
#include "support/files_test_util.h"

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

TEST_P(DrawingLess, PictureFilesAreDecodedWhenFirstShownAndLetGoOnceUploaded) {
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
    EXPECT_TRUE(sky->getTexture()->isFullyOpaque());
    // Uploaded, its pixels are let go; asked for, they come back from the file.
    EXPECT_FALSE(sky->getTexture()->holdsPixels());
    EXPECT_EQ(sky->getTexture()->pixelAt(0, 0), kBlue);
    EXPECT_TRUE(sky->getTexture()->holdsPixels());
    drawFrame();
    EXPECT_TRUE(near(at({100, 100}), kBlue));

    // Pictures made in code have no file to come back from: they keep their pixels.
    auto made = Sprite::createWithTexture(solidPicture(8, 8, kRed));
    made->setPosition({200, 200});
    scene().addChild(made);
    drawFrame();
    EXPECT_TRUE(made->getTexture()->holdsPixels());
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

// A crowd of sprites in two batches, then `cover` (added by the caller), then a white sprite on
// top at (20, 20).
struct Crowd {
    std::vector<Ref<Sprite>> hidden;
    Ref<Sprite> top;
};
Crowd addCrowd(Scene& scene, const std::function<void()>& addCover) {
    Crowd crowd;
    auto red = solidPicture(8, 8, kRed), green = makePicture(8, 8, [](int x, int) {
                                             return x < 4 ? kGreen : Color4B{0, 255, 0, 128};
                                         });
    for (int i = 0; i < 30; ++i) {
        auto s = Sprite::createWithTexture(i < 20 ? red : green);
        s->setPosition({10.0f + i * 10, 100});
        scene.addChild(s);
        crowd.hidden.push_back(s);
    }
    addCover();
    crowd.top = Sprite::createWithTexture(solidPicture(8, 8, kWhite));
    crowd.top->setPosition({20, 20});
    scene.addChild(crowd.top);
    return crowd;
}

TEST_P(DrawingLess, BatchesHiddenBehindAFullFramePictureAreNotSent) {
    // Only OpenGL draws opaque pictures unblended, and SDL's software renderer reads past the
    // end of a frame-sized picture (valgrind shows it; it can crash).
    if (renderer().isSoftware()) GTEST_SKIP() << "nothing is hidden on the software renderer";
    auto sky = Sprite::createWithTexture(solidPicture(640, 960, kBlue));  // 320 x 480 points
    sky->setPosition({160, 240});
    Crowd crowd = addCrowd(scene(), [&] { scene().addChild(sky); });
    drawFrame();
    const std::vector<uint8_t> withHidden = renderer().readFrame();
    const Renderer::FrameStats stats = renderer().lastFrameStats();
    EXPECT_TRUE(near(at({10, 100}), kBlue));
    EXPECT_TRUE(near(at({20, 20}), kWhite));
    EXPECT_EQ(stats.hiddenBatches, 2);
    EXPECT_EQ(stats.drawCalls, 2) << "the sky and the sprite on top";

    // The same frame without the hidden sprites, pixel for pixel.
    for (auto& s : crowd.hidden) s->removeFromParent();
    drawFrame();
    EXPECT_EQ(renderer().readFrame(), withHidden);
    EXPECT_EQ(renderer().lastFrameStats().hiddenBatches, 0);
}

// Pictures that leave some pixel of the frame to what is behind them hide nothing.
TEST_P(DrawingLess, WhatDoesNotCoverTheWholeFrameOpaquelyHidesNothing) {
    // Only OpenGL draws opaque pictures unblended, and SDL's software renderer reads past the
    // end of a frame-sized picture (valgrind shows it; it can crash).
    if (renderer().isSoftware()) GTEST_SKIP() << "nothing is hidden on the software renderer";
    struct Case {
        const char* name;
        std::function<Ref<Node>()> cover;
        int hidden;
    };
    auto sky = [](float rotation, Vec2 at, uint8_t opacity = 255, int w = 640, int h = 960) {
        auto s = Sprite::createWithTexture(solidPicture(w, h, kBlue));
        s->setPosition(at);
        s->setRotation(rotation);
        s->setOpacity(opacity);
        return s;
    };
    const Case cases[] = {
        {"exactly the frame",
         [&] {
             return sky(0, {160, 240});
         },
         2},
        {"turned, still over every corner",
         [&] {
             return sky(45, {160, 240}, 255, 1200, 1200);
         },
         2},
        {"one point short",
         [&] {
             return sky(0, {161, 240});
         },
         0},
        {"turned, a corner uncovered",
         [&] {
             return sky(10, {160, 240});
         },
         0},
        {"faded",
         [&] {
             return sky(0, {160, 240}, 254);
         },
         0},
        {"with a transparent pixel",
         [&] {
             auto s = Sprite::createWithTexture(makePicture(640, 960, [](int x, int y) {
                 return x == 300 && y == 300 ? Color4B{0, 0, 255, 0} : kBlue;
             }));
             s->setPosition({160, 240});
             return s;
         },
         0},
        {"inside a clip",
         [&] {
             auto view = ScrollView::create({320, 480}, nullptr);
             view->getContainer()->addChild(sky(0, {160, 240}));
             return view;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene().removeAllChildren();
        Ref<Node> cover = c.cover();
        addCrowd(scene(), [&] { scene().addChild(cover); });
        drawFrame();
        EXPECT_EQ(renderer().lastFrameStats().hiddenBatches, c.hidden);
        EXPECT_TRUE(near(at({20, 20}), kWhite));
    }
}

// A picture covering a render texture's target hides only what was drawn into that target.
TEST_P(DrawingLess, ACoverInARenderTextureHidesNothingOfTheFrame) {
    auto red = Sprite::createWithTexture(solidPicture(8, 8, kRed));
    red->setPosition({10, 100});
    scene().addChild(red);
    auto cover = Sprite::createWithTexture(solidPicture(64, 64, kBlue));
    cover->setPosition({16, 16});
    auto rt = RenderTexture::create(32, 32);

    renderer().beginFrame(kBlack);
    stage().director().drawScene(renderer());
    rt->begin();
    rt->drawNode(*cover);
    rt->end();
    renderer().endFrame();
    EXPECT_TRUE(near(at({10, 100}), kRed));
    ASSERT_NE(rt->getTexture(), nullptr);
    EXPECT_TRUE(near(rt->getTexture()->pixelAt(30, 30), kBlue));
}

BK_DRAWING_BACKENDS(DrawingLess);

}  // namespace
}  // namespace bk::test
