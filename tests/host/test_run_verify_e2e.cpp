// Run records end to end through the brakkel binary: a headless run of each scored scene, the
// bot playing until the player's touch takes over and ends the run, leaves a record in the data
// folder that --verify replays to the same score and end step; a record changed in its score or
// in one touch is refused with exit 1, and one it will not replay with exit 2 and its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/RecordText.h"
#include "support/RunHost.h"
#include "support/files_test_util.h"

#ifdef BK_HOST_BINARY

namespace {

using bk::testing::fieldOf;
using bk::testing::readFile;
using bk::testing::replacedLine;
using bk::testing::TempDir;
using bk::testing::writeFile;

// The bot plays to frame 600 (in pellix, the app away for a second in between); then the player
// holds a finger down the middle, which ends a run of each scene within a few seconds. In the main
// game the player then replays from the game-over panel (the button's place at 320 x 480) and loses
// a second run, one that starts in the middle of the process, behind the scene fade.
constexpr const char* kTakeOver = "600 down 0 160 100\n";
constexpr const char* kSecondMainRun =
    "1100 up 0 160 100\n1150 down 0 225 132\n1152 up 0 225 132\n1160 down 0 225 132\n"
    "1161 up 0 225 132\n1250 down 0 60 240\n1251 up 0 60 240\n1300 down 0 160 100\n";

// The records a seeded autoplay run of `scene` left, oldest first.
std::vector<std::string> playScene(const TempDir& dir, const std::string& scene,
                                   const std::string& script, long frames) {
    writeFile(dir / (scene + ".txt"), script);
    const std::string data = dir / (scene + "-data");
    bk::testing::Launch launch = bk::testing::hostLaunch(
        {"--headless", "--autoplay", "--seed", "3", "--scene", scene, "--size", "320x480",
         "--frames", std::to_string(frames), "--input", dir / (scene + ".txt"), "--data", data,
         "--log", dir / (scene + ".log")},
        dir / (scene + ".out"));
    launch.env["BRAKKEL_DRAW"] = "shots";  // these scenes read nothing back from the screen
    const bk::testing::Ended host = bk::testing::run(launch);
    EXPECT_TRUE(host.ok()) << host << "\n" << readFile(dir / (scene + ".out"));
    std::vector<std::string> records;
    if (!std::filesystem::is_directory(data + "/runs")) return records;
    for (const std::string& name : bk::testing::listFolder(data + "/runs"))
        records.push_back(data + "/runs/" + name);
    return records;
}

struct Verdict {
    int code = -1;
    std::string out;
};

Verdict verify(const TempDir& dir, const std::string& record) {
    const std::string out = dir / "verify.out";
    const bk::testing::Ended ended =
        bk::testing::run(bk::testing::hostLaunch({"--verify", record}, out));
    EXPECT_TRUE(ended.exited) << ended;
    return {ended.code, readFile(out)};
}

TEST(RunVerifyEndToEnd, EveryScoredSceneLeavesRecordsThatReplayToTheirClaim) {
    TempDir dir;
    struct Case {
        std::string scene, script;
        long frames;
        std::size_t records;
    };
    const std::vector<Case> cases = {
        {"drimble", kTakeOver, 1200, 1},
        {"pellix", std::string("300 background\n360 foreground\n") + kTakeOver, 1200, 1},
        {"main", std::string(kTakeOver) + kSecondMainRun, 2400, 2},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> records = playScene(dir, c.scene, c.script, c.frames);
        ASSERT_EQ(records.size(), c.records) << c.scene << "\n"
                                             << readFile(dir / (c.scene + ".log"));
        for (const std::string& record : records) {
            const std::string text = readFile(record);
            EXPECT_EQ(fieldOf(text, "scene"), c.scene);
            const Verdict v = verify(dir, record);
            EXPECT_EQ(v.code, 0) << v.out << text.substr(0, 400);
            EXPECT_EQ(v.out, record + ": score " + fieldOf(text, "score") + ", end step " +
                                 fieldOf(text, "end") + ", as the record claims\n");
        }
        EXPECT_NE(readFile(dir / (c.scene + ".log")).find("runs: kept " + records.back()),
                  std::string::npos);
    }
}

// A window's run keeps the game's steps whatever the display's rate: a bot's run in a window
// (SDL's offscreen driver, display frames at 30 Hz, 144 Hz and with a stall) leaves a record
// that replays headless to its claim, the same record as a headless run's.
TEST(RunVerifyEndToEnd, AWindowRunAtAnyDisplayRateLeavesTheHeadlessRecord) {
    TempDir dir;
    writeFile(dir / "take.txt", kTakeOver);
    const auto play = [&](const std::string& name, const char* intervals) {
        const std::string data = dir / (name + "-data");
        std::vector<std::string> args = {
            "--autoplay",     "--seed",  "3",        "--scene", "pellix",
            "--size",         "320x480", "--frames", "1500",    "--input",
            dir / "take.txt", "--data",  data,       "--log",   dir / (name + ".log")};
        if (!intervals) args.insert(args.begin(), "--headless");
        bk::testing::Launch launch = bk::testing::hostLaunch(args, dir / (name + ".out"));
        if (intervals) {
            launch.env["SDL_VIDEODRIVER"] = "offscreen";
            launch.env["BRAKKEL_FRAME_INTERVALS"] = intervals;
        }
        const bk::testing::Ended host = bk::testing::run(launch);
        EXPECT_TRUE(host.ok()) << name << " " << host << "\n" << readFile(dir / (name + ".out"));
        const std::vector<std::string> names = std::filesystem::is_directory(data + "/runs")
                                                   ? bk::testing::listFolder(data + "/runs")
                                                   : std::vector<std::string>{};
        EXPECT_EQ(names.size(), 1u) << name << "\n" << readFile(dir / (name + ".log"));
        return names.empty() ? std::string() : data + "/runs/" + names.front();
    };
    const std::string headless = play("headless", nullptr);
    ASSERT_FALSE(headless.empty());
    for (const char* intervals : {"33.333", "6.944", "16,17,16,400,3"}) {
        const std::string record = play("window", intervals);
        if (record.empty()) continue;
        EXPECT_EQ(readFile(record), readFile(headless)) << intervals;
        const Verdict v = verify(dir, record);
        EXPECT_EQ(v.code, 0) << intervals << ": " << v.out;
        std::filesystem::remove_all(dir / "window-data");
    }
}

// The record with one finger lifted `later` steps later: the first lift with room for it
// before the next event.
std::string liftedLater(const std::string& text, long later) {
    std::size_t at = text.find("\nevents ");
    while ((at = text.find('\n', at + 1)) != std::string::npos && at + 1 < text.size()) {
        const std::size_t end = text.find('\n', at + 1);
        const std::string line = text.substr(at + 1, end - at - 1);
        const std::size_t space = line.find(' ');
        if (line.compare(space, 4, " up ") != 0 || end + 1 >= text.size()) continue;
        const long step = std::stol(line.substr(0, space));
        if (std::stol(text.substr(end + 1)) <= step + later) continue;
        return text.substr(0, at + 1) + std::to_string(step + later) + line.substr(space) +
               text.substr(end);
    }
    ADD_FAILURE() << "no lift to move in\n" << text;
    return text;
}

TEST(RunVerifyEndToEnd, AChangedScoreOrTouchIsRefused) {
    TempDir dir;
    const std::vector<std::string> records = playScene(dir, "drimble", kTakeOver, 1200);
    ASSERT_EQ(records.size(), 1u);
    const std::string text = readFile(records[0]);
    const std::string score = fieldOf(text, "score");
    const std::string end = fieldOf(text, "end");
    const std::string claimed = "(the record claims score " + score + ", end step " + end + ")";

    const std::string higher = dir / "higher.txt";
    const std::string more = std::to_string(std::stoi(score) + 1);
    writeFile(higher, replacedLine(text, "score ", "score " + more));
    Verdict v = verify(dir, higher);
    EXPECT_EQ(v.code, 1) << v.out;
    EXPECT_EQ(v.out, higher + ": score " + score + ", end step " + end +
                         " (the record claims score " + more + ", end step " + end + ")\n");

    // Held a little longer, the point runs on into a ring.
    const std::string held = dir / "held.txt";
    writeFile(held, liftedLater(text, 4));
    v = verify(dir, held);
    EXPECT_EQ(v.code, 1) << v.out;
    EXPECT_NE(v.out.find(claimed), std::string::npos) << v.out;
    EXPECT_EQ(v.out.find("as the record claims"), std::string::npos) << v.out;
}

TEST(RunVerifyEndToEnd, ARecordItWillNotReplayExitsTwoWithItsLine) {
    TempDir dir;
    const std::vector<std::string> records = playScene(dir, "pellix", kTakeOver, 1200);
    ASSERT_EQ(records.size(), 1u);
    const std::string text = readFile(records[0]);
    struct Case {
        std::string name, text, says;
    };
    const std::vector<Case> cases = {
        {"damaged", text.substr(0, text.size() / 2 + 3), "cut short"},
        {"large", text + std::string(16 * 1024 * 1024, '\n'), "larger than 16 MiB"},
        {"long", replacedLine(text, "end ", "end 432000"), "past two hours of play"},
        {"other", replacedLine(text, "build ", "build " + std::string(64, '0')),
         "played on another build (000000000000..."},
    };
    for (const Case& c : cases) {
        const std::string file = dir / (c.name + ".txt");
        writeFile(file, c.text);
        const Verdict v = verify(dir, file);
        EXPECT_EQ(v.code, 2) << c.name << ": " << v.out;
        EXPECT_EQ(v.out.rfind("brakkel: --verify: " + file, 0), 0u) << v.out;
        EXPECT_NE(v.out.find(c.says), std::string::npos) << v.out;
        EXPECT_EQ(v.out.find('\n'), v.out.size() - 1) << "one line: " << v.out;
    }
}

}  // namespace

#endif
