// Picture files as they come: their size read from the header before anything is decoded, and
// damaged or oversized ones treated as missing (logged once, a placeholder, the game goes on).
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bk/FileUtils.h"
#include "bk/PictureHeader.h"
#include "bk/Sprite.h"
#include "bk/Texture.h"
#include "support/Processes.h"
#include "support/Stage.h"
#include "support/files_test_util.h"

namespace {

using bk::PictureHeader;
using Bytes = std::vector<std::uint8_t>;

Bytes pngHead(unsigned w, unsigned h) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (unsigned v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back((v >> shift) & 0xff);
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

// A JPEG start, an APP0 segment of `appBytes`, then a baseline frame header of w x h.
Bytes jpegHead(unsigned w, unsigned h, unsigned appBytes = 16) {
    Bytes b = {0xFF,
               0xD8,
               0xFF,
               0xE0,
               static_cast<std::uint8_t>((appBytes + 2) >> 8),
               static_cast<std::uint8_t>((appBytes + 2) & 0xff)};
    b.resize(b.size() + appBytes,
             0);  // (an insert of a count trips GCC 12's bounds warning at -O3)
    b.insert(b.end(), {0xFF, 0xFF, 0xC0, 0, 11, 8, static_cast<std::uint8_t>(h >> 8),
                       static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(w >> 8),
                       static_cast<std::uint8_t>(w), 1, 1, 0x11, 0});
    return b;
}

TEST(PictureHeaders, SizesComeFromTheHeaderAlone) {
    struct Case {
        const char* name;
        Bytes bytes;
        PictureHeader::Kind kind;
        long w, h;
        bool fits;
    };
    Bytes shortPng = pngHead(10, 10);
    shortPng.resize(20);
    Bytes jpegWithoutSize = jpegHead(0, 0);
    Bytes pixelsFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0, 2};
    const std::vector<Case> cases = {
        {"png", pngHead(640, 960), PictureHeader::Kind::Png, 640, 960, true},
        {"png at the limit", pngHead(16384, 1), PictureHeader::Kind::Png, 16384, 1, true},
        {"png too wide", pngHead(20000, 20000), PictureHeader::Kind::Png, 20000, 20000, false},
        {"png of no size", pngHead(0, 5), PictureHeader::Kind::Unknown, 0, 0, false},
        {"png of 2^32 - 1", pngHead(0xffffffffu, 1), PictureHeader::Kind::Unknown, 0, 0, false},
        {"png cut short", shortPng, PictureHeader::Kind::Unknown, 0, 0, false},
        {"jpeg", jpegHead(300, 200), PictureHeader::Kind::Jpeg, 300, 200, true},
        {"jpeg after metadata", jpegHead(65535, 2, 40000), PictureHeader::Kind::Jpeg, 65535, 2,
         false},
        {"jpeg with its height later", jpegWithoutSize, PictureHeader::Kind::Unknown, 0, 0, false},
        {"jpeg pixels before a size", pixelsFirst, PictureHeader::Kind::Unknown, 0, 0, false},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, PictureHeader::Kind::Unknown, 0, 0, false},
        {"nothing", Bytes{}, PictureHeader::Kind::Unknown, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureHeader head = bk::readPictureHeader(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(head.kind, c.kind);
        EXPECT_EQ(head.width, c.w);
        EXPECT_EQ(head.height, c.h);
        EXPECT_EQ(head.fits(), c.fits);
    }
}

std::size_t linesNaming(const bk::test::Stage& stage, const std::string& name) {
    std::size_t n = 0;
    for (const std::string& line : stage.logLines()) n += line.find(name) != std::string::npos;
    return n;
}

// 20000 x 20000 pixels in 48 KB: decoded, it would take gigabytes. Refused before decoding, it
// is a missing picture; a file cut in half and one that is not a picture are too. Run in a
// child watched for memory, so today's decode would be caught, not endured.
TEST(PictureHeaders, DamagedAndOversizedPicturesAreMissingOnes) {
    bk::testing::TempDir dir;
    std::filesystem::copy_file(std::string(BK_FIXTURES_DIR) + "/pictures/huge.png",
                               dir / "huge.png");
    {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < 64 * 64; ++i) static_cast<Uint32*>(s->pixels)[i] = 0x9e3779b9u * i;
        ASSERT_EQ(IMG_SavePNG(s, (dir / "half.png").c_str()), 0);
        SDL_FreeSurface(s);
        const auto size = std::filesystem::file_size(dir / "half.png");
        std::filesystem::resize_file(dir / "half.png", size / 2);
    }
    bk::testing::writeFile(dir / "text.png", "not a picture at all");
    const bk::testing::Finished done = bk::testing::runInChild(
        [&] {
            bk::test::Stage stage;
            stage.director().files().setDefaultRoot(dir.path());
            bk::TextureCache cache;  // the renderer's, as every load in the game goes
            int fault = 0;
            for (const char* name : {"huge.png", "text.png"}) {
                if (cache.addImage(name) || cache.addImage(name)) fault |= 1;
                if (linesNaming(stage, name) != 1) fault |= 2;  // logged once
                // A sprite of it shows the placeholder.
                auto sprite = bk::Sprite::create(name);
                if (!sprite || !sprite->getTexture() || !sprite->getTexture()->isPlaceholder())
                    fault |= 4;
            }
            if (!stage.logged("20000 x 20000 pixels, larger than 16384 on a side")) fault |= 8;
            // Cut in half: its size is known, so it is decoded when drawn, and fails there.
            auto half = cache.addImage("half.png");
            if (!half) {
                fault |= 16;
            } else {
                half->pixels();
                if (linesNaming(stage, "half.png") != 1) fault |= 32;
            }
            return fault;
        },
        {std::chrono::seconds(60), 1024 * 1024});
    ASSERT_FALSE(done.killedByWatch) << done.why;
    ASSERT_TRUE(done.exited);
    EXPECT_EQ(done.code, 0) << "1: loaded, 2: not logged once, 4: no placeholder, 8: the size "
                               "not named, 16: no texture of a known size, 32: its failure not "
                               "logged once";
}

// Decoded ahead on other threads, pictures come out as decoded when drawn: the same pixels and
// bounds; a damaged one logged once, when its pixels are asked for, and transparent. Loads go
// through the stand-in cache while there is no renderer, and a cache taken over keeps them.
TEST(PictureHeaders, PicturesDecodedAheadAreThoseDecodedWhenDrawn) {
    bk::testing::TempDir dir;
    const std::vector<std::string> names = {"a.png", "b.png", "c.png", "d.png"};
    for (std::size_t k = 0; k < names.size(); ++k) {
        const int w = 16 + 40 * static_cast<int>(k), h = 9 + 13 * static_cast<int>(k);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        auto* px = static_cast<Uint32*>(s->pixels);
        for (int y = 0; y < h; ++y)  // a transparent border around noise
            for (int x = 0; x < w; ++x)
                px[y * s->pitch / 4 + x] =
                    x < 3 || y < 2 ? 0 : 0x9e3779b9u * static_cast<Uint32>(y * w + x + k);
        ASSERT_EQ(IMG_SavePNG(s, (dir / names[k]).c_str()), 0);
        SDL_FreeSurface(s);
    }
    std::filesystem::copy_file(dir / "d.png", dir / "cut.png");
    std::filesystem::resize_file(dir / "cut.png", std::filesystem::file_size(dir / "cut.png") / 2);

    bk::test::Stage stage;
    stage.director().files().setDefaultRoot(dir.path());
    std::vector<bk::Ref<bk::Texture>> drawn;  // decoded when first used
    {
        bk::TextureCache lazy;
        for (const std::string& name : names) drawn.push_back(lazy.addImage(name));
        for (const auto& t : drawn) ASSERT_TRUE(t && t->pixels().size() > 0);
    }

    bk::TextureCache early, later;
    bk::TextureCache::setStandIn(&early);
    std::vector<bk::Ref<bk::Texture>> ahead;
    for (const std::string& name : names) ahead.push_back(bk::Texture::load(name));
    ahead.push_back(bk::Texture::load("cut.png"));
    bk::TextureCache::setStandIn(nullptr);
    EXPECT_EQ(early.size(), names.size() + 1);
    for (const auto& t : ahead) ASSERT_TRUE(t && !t->holdsPixels());
    early.decodeAhead(ahead, 3);
    later.takeFrom(early);
    EXPECT_EQ(early.size(), 0u);
    EXPECT_EQ(later.find("b.png"), ahead[1]);

    for (std::size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k]);
        EXPECT_EQ(ahead[k]->pixels(), drawn[k]->pixels());
        EXPECT_EQ(ahead[k]->opaqueBounds(), drawn[k]->opaqueBounds());
        EXPECT_EQ(ahead[k]->isFullyOpaque(), drawn[k]->isFullyOpaque());
        EXPECT_EQ(ahead[k]->opaqueHull().size(), drawn[k]->opaqueHull().size());
    }
    EXPECT_EQ(linesNaming(stage, "cut.png"), 0u);  // nothing told from the other threads
    const bk::Ref<bk::Texture>& cut = ahead.back();
    EXPECT_TRUE(cut->opaqueBounds().empty());
    EXPECT_EQ(cut->pixels(), std::vector<std::uint8_t>(cut->pixels().size(), 0));
    EXPECT_EQ(linesNaming(stage, "cut.png"), 1u);
    // Dropped after an upload, a picture decoded ahead decodes again on its own.
    ahead[0]->dropPixels();
    EXPECT_EQ(ahead[0]->pixels(), drawn[0]->pixels());
}

}  // namespace
