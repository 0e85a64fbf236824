// The game's steps in a window, through the brakkel binary on SDL's offscreen video driver with
// display frames the test chooses (BRAKKEL_FRAME_INTERVALS): at 30 Hz, 144 Hz or an irregular
// rate with a stall, a window run plays the same steps as a headless one, and what it recorded
// replays headless to the same game.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/GlExpected.h"
#include "support/RunHost.h"
#include "support/files_test_util.h"

#ifdef BK_HOST_BINARY

namespace {

using bk::testing::readFile;
using bk::testing::TempDir;

constexpr int kSteps = 1500;  // past the title, and the bot steering for a while

struct Played {
    int exitCode = -1;
    std::string output, script, log, settings;
};

// brakkel --seed 5 for kSteps with `extra`, recording to NAME.txt; `intervals` set: in a window.
Played play(const TempDir& dir, const std::string& name, std::vector<std::string> extra,
            const std::optional<std::string>& intervals = std::nullopt) {
    std::vector<std::string> args = {"--seed",   "5",
                                     "--size",   "160x240",
                                     "--frames", std::to_string(kSteps),
                                     "--data",   dir / (name + "-data"),
                                     "--record", dir / (name + ".txt"),
                                     "--log",    dir / (name + ".log")};
    args.insert(args.end(), extra.begin(), extra.end());
    bk::testing::Launch launch = bk::testing::hostLaunch(std::move(args), dir / (name + ".out"));
    if (intervals) {
        launch.env["SDL_VIDEODRIVER"] = "offscreen";
        launch.env["SDL_AUDIODRIVER"] = "dummy";
        launch.env["DISPLAY"] = std::nullopt;
        launch.env["WAYLAND_DISPLAY"] = std::nullopt;
        launch.env["BRAKKEL_FRAME_INTERVALS"] = *intervals;
    }
    const bk::testing::Ended ended = bk::testing::run(launch);
    Played played;
    if (ended.started && ended.exited) played.exitCode = ended.code;
    played.output = readFile(dir / (name + ".out"));
    played.script = readFile(dir / (name + ".txt"));
    played.log = readFile(dir / (name + ".log"));
    played.settings = readFile(dir / (name + "-data/settings.json"));
    return played;
}

// The log's lines that start with one of `starts`: what the game saw and played.
std::vector<std::string> linesOf(const std::string& log, std::vector<std::string> starts) {
    std::vector<std::string> out;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        for (const std::string& start : starts)
            if (line.rfind(start, 0) == 0) out.push_back(line);
    }
    return out;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct Rate {
    const char* name;
    const char* intervals;  // milliseconds
};

TEST(HostStepsEndToEnd, AWindowPlaysTheHeadlessStepsAtAnyRateAndItsRecordReplays) {
    TempDir dir;
    const Played headless = play(dir, "headless", {"--headless", "--autoplay"});
    ASSERT_EQ(headless.exitCode, 0) << headless.output;
    const auto touches = linesOf(headless.log, {"touch "});
    const auto touchesAndSounds = linesOf(headless.log, {"touch ", "audio: "});
    ASSERT_GE(touches.size(), 6u) << "the bot taps past the title and steers:\n" << headless.log;
    ASSERT_FALSE(headless.settings.empty());
    const std::string lastStep = "host: stopped after frame " + std::to_string(kSteps - 1);

    const Rate rates[] = {
        {"30 Hz: two steps a frame", "33.333"},
        {"144 Hz: frames with no step", "6.944"},
        {"irregular, with a stall past the cap", "10,25,5,500,16.7,3"},
    };
    for (const Rate& rate : rates) {
        SCOPED_TRACE(rate.name);
        const std::string name = "window" + std::to_string(&rate - rates);
        const Played window = play(dir, name, {"--autoplay"}, std::string(rate.intervals));
        if (window.exitCode == 2)
            BK_SKIP_UNLESS_GL_EXPECTED("no offscreen window here: " << window.output);
        ASSERT_EQ(window.exitCode, 0) << window.output;
        EXPECT_TRUE(has(window.log, "host: display frames at the intervals")) << window.log;
        EXPECT_TRUE(has(window.log, lastStep)) << window.log;
        EXPECT_EQ(window.script, headless.script) << "the bot played another game";
        EXPECT_EQ(linesOf(window.log, {"touch "}), touches);
        EXPECT_EQ(window.settings, headless.settings);

        const Played replay =
            play(dir, name + "-replay", {"--headless", "--input", dir / (name + ".txt")});
        ASSERT_EQ(replay.exitCode, 0) << replay.output;
        EXPECT_TRUE(has(replay.log, lastStep)) << replay.log;
        EXPECT_EQ(linesOf(replay.log, {"touch ", "audio: "}), touchesAndSounds);
        EXPECT_EQ(replay.settings, window.settings);
    }
    EXPECT_TRUE(has(readFile(dir / "window2.log"), "steps behind the clock; the game slows"))
        << "the stall ran into the cap";
}

// Frames counted as steps: at three steps a display frame, a shot of a step in the middle of one
// is taken all the same, and the run stops after exactly --frames steps.
TEST(HostStepsEndToEnd, ShotsAndTheLastFrameAreSteps) {
    TempDir dir;
    const Played window =
        play(dir, "window", {"--scene", "demo", "--frames", "7", "--shot", "2:" + (dir / "2.png")},
             std::string("50"));  // three steps a frame: 0 | 1 2 3 | 4 5 6
    if (window.exitCode == 2)
        BK_SKIP_UNLESS_GL_EXPECTED("no offscreen window here: " << window.output);
    ASSERT_EQ(window.exitCode, 0) << window.output;
    EXPECT_TRUE(has(window.log, "host: frame 2 written to")) << window.log;
    EXPECT_TRUE(has(window.log, "host: stopped after frame 6")) << window.log;
}

// A window run stopped by a signal at whatever step it had reached: its record ends with that
// step's quit, and the replay stops at the same step with the same game.
TEST(HostStepsEndToEnd, AStoppedWindowRunReplaysToTheSameLastStep) {
    TempDir dir;
    bk::testing::Launch launch = bk::testing::hostLaunch(
        {"--autoplay", "--seed", "5", "--size", "160x240", "--data", dir / "window-data",
         "--record", dir / "window.txt", "--log", dir / "window.log"},
        dir / "window.out");
    launch.env = {{"SDL_VIDEODRIVER", "offscreen"},
                  {"SDL_AUDIODRIVER", "dummy"},
                  {"DISPLAY", std::nullopt},
                  {"WAYLAND_DISPLAY", std::nullopt},
                  {"BRAKKEL_FRAME_INTERVALS", "40,10"}};
    bk::testing::Process window(launch);
    // Past the bot's first tap, then stopped wherever it is.
    const bool tapped = window.waitUntil(
        [&] { return has(readFile(dir / "window.log"), "touch ended"); }, std::chrono::seconds(60));
    window.kill(SIGTERM);
    const bk::testing::Ended ended = window.wait();
    if (ended.exited && ended.code == 2)
        BK_SKIP_UNLESS_GL_EXPECTED("no offscreen window here: " << readFile(dir / "window.out"));
    ASSERT_TRUE(tapped) << readFile(dir / "window.out");
    ASSERT_TRUE(ended.ok()) << ended << "\n" << readFile(dir / "window.out");

    const std::string log = readFile(dir / "window.log");
    const std::size_t at = log.find("host: stopped after frame ");
    ASSERT_NE(at, std::string::npos) << log;
    const long last = std::stol(log.substr(at + std::strlen("host: stopped after frame ")));
    const std::string script = readFile(dir / "window.txt");
    EXPECT_TRUE(has(script, "\n" + std::to_string(last) + " quit\n")) << last << "\n" << script;

    const Played replay =
        play(dir, "replay", {"--headless", "--frames", "100000", "--input", dir / "window.txt"});
    ASSERT_EQ(replay.exitCode, 0) << replay.output;
    EXPECT_TRUE(has(replay.log, "host: stopped after frame " + std::to_string(last))) << replay.log;
    EXPECT_EQ(linesOf(replay.log, {"touch "}), linesOf(log, {"touch "}));
    EXPECT_EQ(replay.settings, readFile(dir / "window-data/settings.json"));
}

}  // namespace

#endif  // BK_HOST_BINARY
