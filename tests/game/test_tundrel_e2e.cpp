// The line-following scene through the brakkel binary: a drag on the pad follows the start of
// the river, then leaves it; the dot turns red, "best" is saved, and the test button's message
// is answered by the desktop.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/RunHost.h"
#include "support/files_test_util.h"

#ifdef BK_HOST_BINARY

using bk::testing::Ended;
using bk::testing::hostLaunch;
using bk::testing::readFile;
using bk::testing::TempDir;
using bk::testing::writeFile;

TEST(TundrelEndToEnd, LeavingTheRiverTurnsTheDotRedAndSavesTheBest) {
    TempDir dir;
    // The pad's middle is at y 124; the river's first piece runs straight up from the pool.
    writeFile(dir / "touches.txt",
              "5 down 0 210 290\n"  // the test button (its menu sits at the window's centre)
              "6 up 0 210 290\n"
              "10 down 1 160 124\n"
              "20 move 1 164 124\n"
              "30 move 1 158 124\n"
              "40 move 1 20 124\n"  // onto the snow
              "60 up 1 20 124\n");
    const Ended host = bk::testing::run(
        hostLaunch({"--headless", "--scene", "tundrel", "--frames", "70", "--seed", "7", "--data",
                    dir / "data", "--input", dir / "touches.txt", "--log", dir / "log.txt",
                    "--messages", dir / "messages.jsonl", "--shot", "-1:" + (dir / "last.png")},
                   dir / "out.txt"));
    ASSERT_TRUE(host.ok()) << host << "\n" << readFile(dir / "out.txt");

    const std::string log = readFile(dir / "log.txt");
    EXPECT_NE(log.find("hey"), std::string::npos) << log;
    EXPECT_NE(readFile(dir / "messages.jsonl").find("\"message\": \"popWindow\""),
              std::string::npos);

    // 30 frames of play: five tenths, give or take the frames the dot took to be judged off.
    const auto settings = nlohmann::json::parse(readFile(dir / "data/settings.json"));
    ASSERT_TRUE(settings.contains("best")) << settings;
    EXPECT_GE(settings["best"].get<int>(), 4);
    EXPECT_LE(settings["best"].get<int>(), 6);

    SDL_Surface* shot = IMG_Load((dir / "last.png").c_str());
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->w, 640);
    ASSERT_EQ(shot->h, 960);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGBA32, 0);
    ASSERT_NE(rgba, nullptr);
    // The dot's middle: (20, 348) in points, 2 pixels a point, rows from the top.
    const auto* px = static_cast<const Uint8*>(rgba->pixels) + 264 * rgba->pitch + 40 * 4;
    EXPECT_GT(px[0], 120);
    EXPECT_LT(px[1], 40);
    EXPECT_LT(px[2], 40);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(shot);
}

#endif
