// A whole run through the brakkel binary: a seeded touch script starts the intro, steers a
// little and leaves the ship to its fate. Patterns come, the ship is struck, the run ends; the
// same seed and script give the same log and the same pictures twice.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <string>

#include "support/RunHost.h"
#include "support/files_test_util.h"

#ifdef BK_HOST_BINARY

using bk::testing::readFile;
using bk::testing::TempDir;
using bk::testing::writeFile;

namespace {

struct HostRun {
    std::string log, midShot, lastShot;
};

// The log with the run's own folder written as "DIR/", so two runs compare line for line.
std::string withoutFolder(std::string log, const std::string& folder) {
    for (std::size_t at = log.find(folder); at != std::string::npos; at = log.find(folder, at))
        log.replace(at, folder.size(), "DIR/");
    return log;
}

// Plays the script with `dir` as the writable folder and the place of the log and the shots.
HostRun playOnce(const TempDir& dir, const std::string& script) {
    const std::string name = "run";
    const std::string data = dir / (name + "-data");
    writeFile(data + "/settings.json", R"({"out": 3})");  // the guide, not the cut-scene
    const bk::testing::Ended host = bk::testing::run(bk::testing::hostLaunch(
        {"--headless", "--frames", "720", "--seed", "7", "--data", data, "--input", script, "--log",
         dir / (name + ".log"), "--shot", "400:" + (dir / (name + "-mid.png")), "--shot",
         "-1:" + (dir / (name + "-last.png"))},
        dir / (name + ".out")));
    EXPECT_TRUE(host.ok()) << host << "\n" << readFile(dir / (name + ".out"));
    return {withoutFolder(readFile(dir / (name + ".log")), dir / ""),
            readFile(dir / (name + "-mid.png")), readFile(dir / (name + "-last.png"))};
}

}  // namespace

TEST(RoundsEndToEnd, ARunPlaysUntilTheShipIsLostAndRepeatsExactly) {
    TempDir scripts, firstDir, secondDir;
    const std::string script = scripts / "touches.txt";
    writeFile(script,
              "10 down 0 200 200   # the intro\n"
              "11 up 0 200 200\n"
              "150 down 1 60 240   # sail left, then a little right\n"
              "200 up 1 60 240\n"
              "300 down 2 260 240\n"
              "330 up 2 260 240\n");
    const HostRun first = playOnce(firstDir, script);
    const HostRun second = playOnce(secondDir, script);

    // Patterns reached the globe, the ship was struck and the run ended with the big bang.
    const std::string& log = first.log;
    EXPECT_NE(log.find("playEffect drop"), std::string::npos) << log;
    const std::string ending = "audio: stopAllEffects\naudio: playEffect boom.mp3 loop=0";
    const std::size_t end = log.find(ending);
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_EQ(log.find("boom.mp3", end + ending.size()), std::string::npos) << "ends once";

    EXPECT_EQ(first.log, second.log);
    EXPECT_FALSE(first.midShot.empty());
    EXPECT_EQ(first.midShot, second.midShot) << "the same frame 400";
    EXPECT_EQ(first.lastShot, second.lastShot) << "the same end of the run";
    EXPECT_NE(first.midShot, first.lastShot);

    SDL_Surface* shot = IMG_Load((firstDir / "run-last.png").c_str());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 640);
    EXPECT_EQ(shot->h, 960);
    SDL_FreeSurface(shot);
}

#endif
