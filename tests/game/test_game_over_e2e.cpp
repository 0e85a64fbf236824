// The end of a run through the brakkel binary: a seeded run that scores a little and ends, the
// panel on screen, the saved best score and balance, the platform messages; replay leads back to
// a title screen that starts a new run. And the audio switches kept across a restart.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/RunHost.h"
#include "support/files_test_util.h"

#ifdef BK_HOST_BINARY

using bk::testing::readFile;
using bk::testing::TempDir;
using bk::testing::writeFile;

namespace {

// Runs the host headless at 640 x 960 with seed 10; the output goes to `dir`/out.txt.
void runHost(const TempDir& dir, const std::string& data, const std::vector<std::string>& options) {
    std::vector<std::string> args = {"--headless", "--seed", "10",           "--data",
                                     data,         "--log",  dir / "log.txt"};
    args.insert(args.end(), options.begin(), options.end());
    const bk::testing::Ended host =
        bk::testing::run(bk::testing::hostLaunch(std::move(args), dir / "out.txt"));
    ASSERT_TRUE(host.ok()) << host << "\n" << readFile(dir / "out.txt");
}

bool holds(const std::string& json, const std::string& key, const std::string& value) {
    return std::regex_search(json, std::regex("\"" + key + "\": " + value + "\\b"));
}

struct Rgb {
    int r, g, b;
};

// The colour of a design point (320 x 480, origin lower-left) in a 640 x 960 shot.
Rgb pixelAt(SDL_Surface* shot, int x, int y) {
    const int px = 2 * x, py = shot->h - 1 - 2 * y;
    const auto* row = static_cast<const Uint8*>(shot->pixels) + py * shot->pitch;
    Uint8 r, g, b;
    SDL_GetRGB(*reinterpret_cast<const Uint32*>(row + px * 4), shot->format, &r, &g, &b);
    return {r, g, b};
}

}  // namespace

TEST(GameOverEndToEnd, ARunEndsOnThePanelSavesItsPointsAndReplayReachesTheTitle) {
    TempDir dir;
    const std::string data = dir / "data";
    writeFile(data + "/settings.json", R"({"out": 3, "mKey": 120, "bKey": 1})");
    writeFile(dir / "touches.txt",
              "10 down 0 200 200    # the intro\n"
              "11 up 0 200 200\n"
              "120 down 1 60 240    # sail left: two coins, then a rock ends the run\n"
              "400 up 1 60 240\n"
              "440 down 2 226 128   # replay\n"
              "442 up 2 226 128\n"
              "500 down 3 160 240   # the new title screen's first touch\n"
              "502 up 3 160 240\n");
    runHost(dir, data,
            {"--frames", "520", "--input", dir / "touches.txt", "--messages", dir / "messages.txt",
             "--shot", "420:" + (dir / "panel.png")});

    const std::string settings = readFile(data + "/settings.json");
    EXPECT_TRUE(holds(settings, "bKey", "2")) << settings;
    EXPECT_TRUE(holds(settings, "mKey", "122")) << settings;
    EXPECT_TRUE(holds(settings, "out", "5")) << "the replayed title started a run: " << settings;
    const std::string messages = readFile(dir / "messages.txt");
    EXPECT_NE(messages.find(R"("message": "showFullScreenAds", "params": {"best": "2"}})"),
              std::string::npos)
        << messages;

    SDL_Surface* loaded = IMG_Load((dir / "panel.png").c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->w, 640);
    ASSERT_EQ(shot->h, 960);
    const Rgb plate = pixelAt(shot, 80, 314);    // the white plate of the run's points
    const Rgb card = pixelAt(shot, 40, 250);     // the blue card
    const Rgb replay = pixelAt(shot, 260, 128);  // the orange replay button
    const Rgb shade = pixelAt(shot, 10, 20);     // the darkened scene
    EXPECT_GT(plate.r + plate.g + plate.b, 3 * 220);
    EXPECT_GT(card.b, card.r + 60);
    EXPECT_GT(replay.r, replay.b + 120);
    EXPECT_LT(shade.r + shade.g + shade.b, 3 * 160);
    SDL_FreeSurface(shot);
}

TEST(GameOverEndToEnd, TheAudioSwitchesSurviveARestart) {
    TempDir dir;
    const std::string data = dir / "data";
    writeFile(data + "/settings.json", R"({"out": 3})");
    writeFile(dir / "touches.txt",
              "10 down 0 30 450    # settings\n"
              "12 up 0 30 450\n"
              "20 down 0 112 280   # music off\n"
              "22 up 0 112 280\n"
              "30 down 0 208 280   # sound off\n"
              "32 up 0 208 280\n");
    runHost(dir, data, {"--frames", "40", "--input", dir / "touches.txt"});
    const std::string settings = readFile(data + "/settings.json");
    EXPECT_TRUE(holds(settings, "musicOn", "false")) << settings;
    EXPECT_TRUE(holds(settings, "soundOn", "false")) << settings;

    runHost(dir, data, {"--frames", "2"});
    const std::string log = readFile(dir / "log.txt");
    EXPECT_NE(log.find("audio: setEffectsVolume 0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("audio: setMusicVolume 0\n"), std::string::npos) << log;
}

#endif
