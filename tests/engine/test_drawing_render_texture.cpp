// The render texture and the frame saved as files, opened again with SDL_image.
#include <SDL2/SDL_image.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>

#include "bk/FileUtils.h"
#include "bk/RenderTexture.h"
#include "engine/test_drawing_fixture.h"
#include "support/files_test_util.h"

namespace bk::test {
namespace {

using RenderTextures = DrawingTest;

// A full disk for this process while it lives: no file grows past `bytes`.
class FullDisk {
public:
    // Only the soft limit is lowered and the hard one is kept, because a process without
    // privileges may raise its soft limit back up to the hard limit but can't raise the hard limit
    // again.
    explicit FullDisk(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        // Ignored before the limit drops: by default SIGXFSZ ends the process, while ignored it
        // lets the write fail with an error that the saving code can report.
        oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, before_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse order, so the signal stays ignored for as long as the small limit holds.
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        ::signal(SIGXFSZ, oldSignal_);
    }
    // A copy would put the old limit and signal handler back a second time, possibly while another
    // instance still needs its own.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit before_{};
    void (*oldSignal_)(int) = nullptr;
};

Color4B pixelOf(SDL_Surface* s, int x, int y) {
    Uint8 r = 0, g = 0, b = 0, a = 0;
    Uint32 v = 0;
    const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    // Pixels may take fewer than four bytes, as in a 24-bit JPEG surface, so just that many are
    // copied and the rest of v stays 0. For formats without alpha SDL_GetRGBA gives 255.
    std::memcpy(&v, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
    SDL_GetRGBA(v, s->format, &r, &g, &b, &a);
    return {r, g, b, a};
}

TEST_P(RenderTextures, SceneSavedAsJpegInTheWritableFolder) {
    bk::testing::TempDir dir;
    ASSERT_TRUE(stage().director().files().setWritablePath(dir.path()));
    auto red = ColorLayer::create(kRed, 20, 30);
    scene().addChild(red);
    auto blue = ColorLayer::create(kBlue, 20, 30);
    blue->setPosition({20, 0});
    scene().addChild(blue);

    auto rt = RenderTexture::create(40, 30);
    EXPECT_EQ(rt->pixelWidth(), 80);
    EXPECT_EQ(rt->pixelHeight(), 60);
    rt->beginWithClear(0, 0, 0, 1);
    rt->drawScene();
    rt->end();
    ASSERT_TRUE(rt->saveToFile("share.jpg"));

    SDL_Surface* jpeg = IMG_Load((dir / "share.jpg").c_str());
    ASSERT_NE(jpeg, nullptr) << IMG_GetError();
    EXPECT_EQ(jpeg->w, 80);
    EXPECT_EQ(jpeg->h, 60);
    // At 2 pixels a point, pixel x 20 is point 10, inside the red layer (0 to 20), and pixel x 60
    // is point 30, inside the blue one (20 to 40). The tolerance of 30 allows for JPEG's loss.
    EXPECT_TRUE(near(pixelOf(jpeg, 20, 30), kRed, 30));  // y counts from the top
    EXPECT_TRUE(near(pixelOf(jpeg, 60, 30), kBlue, 30));
    SDL_FreeSurface(jpeg);

    // A save cut short by a full disk fails and keeps the picture saved before, whole. (A
    // page's file system in memory has no size limit to set.)
#ifndef __EMSCRIPTEN__
    const std::string saved = bk::testing::readFile(dir / "share.jpg");
    {
        // 64 bytes is less than a JPEG's headers and tables take, so the save can't complete. The
        // block ends before the file is read back, which restores the limit.
        FullDisk full(64);
        EXPECT_FALSE(rt->saveToFile("share.jpg"));
    }
    EXPECT_EQ(bk::testing::readFile(dir / "share.jpg"), saved);
#endif
    // The failed save must leave no partial or temporary file beside the picture.
    EXPECT_EQ(bk::testing::listFolder(dir.path()), std::vector<std::string>{"share.jpg"});

    // Only plain names, inside the writable folder.
    for (const char* bad : {"../escape.jpg", "sub/dir.jpg", "/tmp/abs.jpg", ""}) {
        EXPECT_FALSE(rt->saveToFile(bad)) << bad;
    }
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(dir.path()).parent_path() / "escape.jpg"));
    EXPECT_TRUE(stage().logged("refusing"));
}

TEST_P(RenderTextures, DrawsANodeAndShowsThePictureAsANode) {
    auto half = ColorLayer::create(kBlue, 10, 20);
    auto rt = RenderTexture::create(20, 20);
    rt->beginWithClear(0, 0, 0, 0);
    rt->drawNode(*half);
    rt->end();
    ASSERT_TRUE(rt->getTexture());
    EXPECT_TRUE(near(rt->getTexture()->pixelAt(5, 20), kBlue));
    EXPECT_EQ(rt->getTexture()->pixelAt(35, 20).a, 0);

    // Keeps what is there when begun without a clear.
    auto bar = ColorLayer::create(kRed, 20, 5);
    rt->begin();
    rt->drawNode(*bar);
    rt->end();
    // The bar fills the lowest 5 of 20 points, rows 30 to 39 of 40 counted from the top: row 20
    // keeps its blue and row 38 turns red.
    EXPECT_TRUE(near(rt->getTexture()->pixelAt(5, 20), kBlue));
    EXPECT_TRUE(near(rt->getTexture()->pixelAt(35, 38), kRed));

    rt->setPosition({100, 100});
    scene().addChild(rt);
    drawFrame();
    // Centred on (100, 100), the picture spans 90 to 110, so (95, 102) is its own point (5, 12),
    // in the blue half. (105, 102) falls on the transparent half and shows the black frame.
    EXPECT_TRUE(near(at({95, 102}), kBlue));
    EXPECT_TRUE(near(at({105, 102}), kBlack));
    EXPECT_TRUE(near(at({105, 92}), kRed));
}

TEST_P(RenderTextures, WithoutARendererNothingIsSaved) {
    stage().director().setRenderer(nullptr);
    auto rt = RenderTexture::create(10, 10);
    rt->beginWithClear(1, 1, 1, 1);
    rt->drawScene();
    rt->end();
    EXPECT_FALSE(rt->saveToFile("share.jpg"));
    EXPECT_TRUE(stage().logged("no renderer"));
}

TEST_P(RenderTextures, FrameShotAsPng) {
    bk::testing::TempDir dir;
    scene().addChild(ColorLayer::create(kGreen, 160, 480));
    drawFrame(kBlue);
    ASSERT_TRUE(renderer().savePng(dir / "shot.png"));
    SDL_Surface* png = IMG_Load((dir / "shot.png").c_str());
    ASSERT_NE(png, nullptr) << IMG_GetError();
    EXPECT_EQ(png->w, 640);
    EXPECT_EQ(png->h, 960);
    // The layer's 160 points cover pixels 0 to 319, so x 100 is green and x 500 shows the clear
    // colour. PNG is lossless, hence no tolerance.
    EXPECT_TRUE(near(pixelOf(png, 100, 10), kGreen, 0));
    EXPECT_TRUE(near(pixelOf(png, 500, 900), kBlue, 0));
    SDL_FreeSurface(png);
    EXPECT_FALSE(renderer().savePng(dir / "missing-folder/shot.png"));
}

BK_DRAWING_BACKENDS(RenderTextures);

}  // namespace
}  // namespace bk::test
