// The one-dot scene through the brakkel binary: a drag script that weaves across the screen
// scores, hits red and then taps share; the log, the saved best under "data", the messages and
// the screenshot show it all happened.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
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

namespace {

// Reads one JSON value per line, the form the host's message file takes here. Blank lines are
// skipped; a malformed line makes parse throw, which fails the calling test.
std::vector<nlohmann::json> jsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

}  // namespace

TEST(PellixEndToEnd, WeavingDragScoresHitsRedAndShares) {
    TempDir dir;
    std::ostringstream script;
    script << "# one finger weaves across the screen until the run ends\n30 down 0 170 150\n";
    // Moves fill frames 31 to 430, one per frame. x swings between 40 and 280, and a full sweep
    // takes about 157 frames (2π · 25), so the finger crosses the screen about two and a half
    // times.
    for (int i = 0; i < 400; ++i)
        script << 31 + i << " move 0 " << 160 + 120 * std::sin(i / 25.0) << " 150\n";
    // The tap comes 29 frames after the lift and leaves 18 frames before the host stops at 480, so
    // the red hit has to fall early enough for the end screen to be up by frame 460.
    script << "431 up 0 160 150\n"
           << "# the end screen's share button\n460 down 1 70 130\n462 up 1 70 130\n";
    writeFile(dir / "touches.txt", script.str());
    const Ended host =
        bk::testing::run(hostLaunch({"--headless", "--scene", "pellix", "--frames", "480", "--seed",
                                     "7", "--data", dir / "data", "--input", dir / "touches.txt",
                                     "--messages", dir / "messages.txt", "--log", dir / "log.txt"},
                                    dir / "out.txt"));
    ASSERT_TRUE(host.ok()) << host << "\n" << readFile(dir / "out.txt");

    const std::string log = readFile(dir / "log.txt");
    EXPECT_NE(log.find("pellix: run started"), std::string::npos) << log;
    EXPECT_NE(log.find("playEffect hit_blue_01.mp3"), std::string::npos) << log;
    EXPECT_NE(log.find("playEffect hit_red.mp3"), std::string::npos) << log;
    const std::size_t hit = log.find("pellix: red dot hit, score ");
    ASSERT_NE(hit, std::string::npos) << log;
    // atoi starts just past the matched text and stops at the first non-digit, so the rest of the
    // log does no harm.
    const int score =
        std::atoi(log.c_str() + hit + std::string("pellix: red dot hit, score ").size());
    EXPECT_GT(score, 0);

    const auto settings = nlohmann::json::parse(readFile(dir / "data/settings.json"));
    // The data folder belongs to this run alone, so with no earlier best to beat, the saved best
    // must equal the score.
    EXPECT_EQ(settings["data"], score);

    const auto messages = jsonLines(readFile(dir / "messages.txt"));
    // Stops here on a wrong count, since the checks below index both entries.
    ASSERT_EQ(messages.size(), 2u) << readFile(dir / "messages.txt");
    EXPECT_EQ(messages[0]["message"], "showFullScreenAds");
    EXPECT_EQ(messages[0]["params"]["best"], std::to_string(score));
    EXPECT_EQ(messages[1]["message"], "popShare");
    EXPECT_EQ(messages[1]["params"]["score"], std::to_string(score));
    const std::string shot = messages[1]["params"]["dir"];
    EXPECT_EQ(std::filesystem::path(shot).filename(), "share.jpg");
    // Must run while dir is in scope, as the picture is expected from this run's files.
    EXPECT_TRUE(std::filesystem::exists(shot));
}

#endif
