// The circle-avoiding scene through the brakkel binary: a finger held from the start runs the
// point into a ring; the end screen stores the best score, asks for the advertisement, and the
// share button saves a real screenshot and hands its path to the platform part.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunHost.h"
#include "support/files_test_util.h"

#ifdef BK_HOST_BINARY

using bk::testing::Ended;
using bk::testing::hostLaunch;
using bk::testing::readFile;
using bk::testing::TempDir;
using bk::testing::writeFile;

TEST(DrimbleEndToEnd, AHeldRunEndsOnARingAndTheScreenshotIsShared) {
    TempDir dir;
    // Frames are not drawn (the screenshot draws its own). Held until long after the hit; the share
    // button of the end screen (98, 480 - 406) once it has faded in.
    writeFile(dir / "touches.txt",
              "30 down 0 160 100\n"
              "700 up 0 160 100\n"
              "800 down 1 98 74\n"
              "804 up 1 98 74\n");
    auto launch = hostLaunch({"--headless", "--scene", "drimble", "--frames", "820", "--seed", "7",
                              "--data", dir / "data", "--input", dir / "touches.txt", "--log",
                              dir / "log.txt", "--messages", dir / "messages.txt"},
                             dir / "out.txt");
    launch.env["BRAKKEL_DRAW"] = "shots";
    const Ended host = bk::testing::run(launch);
    ASSERT_TRUE(host.ok()) << host << "\n" << readFile(dir / "out.txt");

    const std::string log = readFile(dir / "log.txt");
    EXPECT_NE(log.find("playEffect running.mp3 loop=1"), std::string::npos) << log;
    EXPECT_NE(log.find("playEffect boom.mp3 loop=0"), std::string::npos) << log;

    std::vector<nlohmann::json> messages;
    std::istringstream lines(readFile(dir / "messages.txt"));
    for (std::string line; std::getline(lines, line);)
        messages.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(messages.size(), 2u) << readFile(dir / "messages.txt");
    EXPECT_EQ(messages[0]["message"], "showFullScreenAds");
    const std::string best = messages[0]["params"]["best"];
    EXPECT_GT(std::stoi(best), 0);
    EXPECT_EQ(messages[1]["message"], "popShare");
    EXPECT_EQ(messages[1]["params"]["score"], best);
    const std::string shot = messages[1]["params"]["dir"];
    EXPECT_EQ(shot, dir / "data/share.jpg");

    const auto settings = nlohmann::json::parse(readFile(dir / "data/settings.json"));
    EXPECT_EQ(settings["data"], std::stoi(best));

    SDL_Surface* picture = IMG_Load(shot.c_str());
    ASSERT_NE(picture, nullptr) << IMG_GetError();
    EXPECT_EQ(picture->w, 640);
    EXPECT_EQ(picture->h, 960);
    SDL_FreeSurface(picture);
}

#endif
