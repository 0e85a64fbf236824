// The real game through the brakkel binary: a touch script starts the intro and steers; the
// log, the saved "out" counter and the last picture show it happened.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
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

// Each test runs the host as a process of its own in a fresh TempDir and then judges it by the
// files it leaves there: settings, log and picture. The exit is asserted first, with the captured
// output as the message, because those files mean little after a failed run. Seed and frame count
// are fixed, so a scripted touch meets the same game state on each run.
TEST(GameEndToEnd, ScriptStartsTheIntroAndSteers) {
    TempDir dir;
    writeFile(dir / "data/settings.json", R"({"out": 3})");  // the guide, not the cut-scene
    // The fields are frame, action, finger and position. Finger 1 goes down at 130 and up at 190,
    // both within the 200 frames, so the log can hold its beginning and its end.
    writeFile(dir / "touches.txt",
              "# first touch: the intro; then hold the left half after the guide\n"
              "10 down 0 200 200\n"
              "11 up 0 200 200\n"
              "130 down 1 40 240\n"
              "190 up 1 40 240\n");
    const Ended host = bk::testing::run(hostLaunch(
        {"--headless", "--frames", "200", "--seed", "7", "--data", dir / "data", "--input",
         dir / "touches.txt", "--log", dir / "log.txt", "--shot", "-1:" + (dir / "last.png")},
        dir / "out.txt"));
    ASSERT_TRUE(host.ok()) << host << "\n" << readFile(dir / "out.txt");

    const std::string log = readFile(dir / "log.txt");
    EXPECT_NE(log.find("touch began 1"), std::string::npos);
    EXPECT_NE(log.find("touch ended 1"), std::string::npos);
    EXPECT_NE(log.find("playEffect sailing.mp3 loop=1"), std::string::npos) << log;

    const auto settings = nlohmann::json::parse(readFile(dir / "data/settings.json"));
    // The script starts one intro, so the saved 3 becomes 4.
    EXPECT_EQ(settings["out"], 4);
    EXPECT_EQ(settings["sU:0"], true);

    SDL_Surface* shot = IMG_Load((dir / "last.png").c_str());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 640);
    EXPECT_EQ(shot->h, 960);
    SDL_FreeSurface(shot);
}

// Each argument reaches the host whole: folders named with spaces and quotes work.
TEST(GameEndToEnd, FolderNamesWithSpacesAndQuotesReachTheHostWhole) {
    TempDir dir;
    const std::string data = dir / "it's a \"data\" folder", log = dir / "the log.txt",
                      shot = dir / "last shot.png";
    const Ended host =
        bk::testing::run(hostLaunch({"--headless", "--frames", "5", "--seed", "7", "--data", data,
                                     "--log", log, "--shot", "-1:" + shot},
                                    dir / "out.txt"));
    ASSERT_TRUE(host.ok()) << host << "\n" << readFile(dir / "out.txt");
    // The test creates neither this folder nor a settings file, so what is read here was written
    // by the host under the exact name.
    const auto settings = nlohmann::json::parse(readFile(data + "/settings.json"));
    EXPECT_EQ(settings["sU:0"], true);
    EXPECT_NE(readFile(log).find("written to " + shot), std::string::npos) << readFile(log);
    EXPECT_TRUE(std::filesystem::exists(shot));
}

#endif
