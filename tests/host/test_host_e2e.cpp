// The brakkel binary end to end, headless: its command line, the pictures, messages and
// settings it leaves, and replaying what it recorded.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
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
using bk::testing::writeFile;

// The exit code stays -1 when the program did not start or did not exit by itself, so it matches
// none of the codes the tests expect.
struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

// Runs brakkel with `args`, its environment less the variables named in `unset`.
Outcome brakkel(const std::vector<std::string>& args, const TempDir& dir,
                const std::set<std::string>& unset = {}) {
    bk::testing::Launch launch;
    launch.program = BK_HOST_BINARY;
    launch.args = args;
    // An entry without a value marks a variable to be taken away from the program's environment.
    for (const std::string& name : unset) launch.env[name] = std::nullopt;
    // Both names are the same for every call with this directory, so the text is read into the
    // result before another call can touch the files.
    launch.out = dir / "stdout.txt";
    launch.err = dir / "stderr.txt";
    const bk::testing::Ended ended = bk::testing::run(launch);
    Outcome run;
    if (ended.started && ended.exited) run.exitCode = ended.code;
    run.out = readFile(launch.out);
    run.err = readFile(launch.err);
    return run;
}

// Width and height from a PNG's header; 0 x 0 when it is not a PNG.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& path) {
    const std::string bytes = readFile(path);
    // The size ends at byte 24: 8 bytes of signature, 4 of chunk length, 4 of chunk type, then 4
    // each for width and height. Anything shorter cannot be read.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    // PNG numbers are big-endian: the bytes 00 00 02 80 give 2 * 256 + 128 = 640. The cast to
    // unsigned char keeps bytes from 0x80 up from being sign-extended over the higher ones.
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

// Parsing runs with exceptions off, so a malformed line becomes a discarded value that fails the
// caller's comparison instead of throwing.
std::vector<nlohmann::json> jsonLines(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line, nullptr, false));
    }
    return lines;
}

// The first newline must also be the last character: "a\n" passes, "a" and "a\nb\n" do not. A bare
// newline passes too, so the tests that use this also look at the text.
bool isOneLine(const std::string& text) {
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

// Taps on the demo's press button (90, 360) and its first list item (95, 280), with design
// size 320 x 480.
const char* const kTapScript =
    "10 down 0 90 360\n"
    "12 up 0 90 360\n"
    "20 down 0 90 360\n"
    "21 move 0 91 361\n"
    "22 up 0 91 361\n"
    "30 down 0 95 280\n"
    "32 up 0 95 280\n";

// Each case must be refused with exit code 2, whether the fault lies in an option's form, in a
// file it reads or in a place it is to write to.
TEST(HostEndToEnd, BadInvocationsSayOneLineAndExitTwo) {
    TempDir dir;
    // The second line steps back from frame 3 to frame 2.
    writeFile(dir / "broken.txt", "3 down 0 1 2\n2 up 0 1 2\n");
    // Stands where a folder is wanted, once as the data folder itself and once as its parent.
    writeFile(dir / "plain-file", "x");
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"stray"},
        {"--frames", "0"},
        {"--frames", "ten"},
        {"--size", "640"},
        {"--scene", "menu"},
        {"--shot", "7"},
        {"--input"},
        {"--input", dir / "missing.txt"},
        {"--input", dir / "broken.txt"},
        {"--log", dir / "no-such-folder/log.txt"},
        {"--record", dir / "no-such-folder/rec.txt"},
        {"--messages", dir / "no-such-folder/m.jsonl"},
        {"--data", dir / "plain-file"},
        {"--data", dir / "plain-file/sub"},
        {"--data", "/proc"},  // there, but nothing can be written in it
        {"--shot", "-1:" + std::string(dir / "no-such-folder/s.png")},
        {"--shot", "3:" + dir.path()},
        {"--shot", "3:/proc/s.png"},
    };
    // Taken by value, because the headless option is added to each case.
    for (std::vector<std::string> args : cases) {
        args.push_back("--headless");
        const Outcome run = brakkel(args, dir);
        // With --headless added, a lone option makes two entries, so only a size above 2 means
        // that args[1] is the case's own value.
        const std::string shown = args[0] + (args.size() > 2 ? " " + args[1] : "");
        EXPECT_EQ(run.exitCode, 2) << shown;
        EXPECT_TRUE(isOneLine(run.err)) << shown << ": " << run.err;
        // rfind with position 0 can match only at the start, which makes it a "starts with" test.
        EXPECT_EQ(run.err.rfind("brakkel: ", 0), 0u) << shown << ": " << run.err;
    }
}

TEST(HostEndToEnd, HelpListsTheOptionsAndExitsZero) {
    TempDir dir;
    const Outcome run = brakkel({"--headless", "--help"}, dir);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("--shot FRAME:FILE"), std::string::npos) << run.out;
    // Help that was asked for goes to standard output and leaves the error stream empty.
    EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST(HostEndToEnd, ShotsHaveTheFrameSize) {
    TempDir dir;
    // The / binds tighter than the +, so the path is joined first and "-1:" is put in front of the
    // whole of it. Without --size the picture has the default 640 x 960.
    const Outcome byDefault =
        brakkel({"--headless", "--frames", "2", "--scene", "demo", "--data", dir / "data", "--log",
                 dir / "log.txt", "--shot", "-1:" + dir / "default.png"},
                dir);
    EXPECT_EQ(byDefault.exitCode, 0) << byDefault.err;
    EXPECT_EQ(pngSize(dir / "default.png"), std::make_pair(640u, 960u));

    // Two shots in one run: frame 0 is the first, and -1 stands for the last whatever its number,
    // here that of the third frame.
    const Outcome sized =
        brakkel({"--headless", "--frames", "3", "--scene", "demo", "--data", dir / "data", "--log",
                 dir / "log.txt", "--size", "720x1280", "--shot", "0:" + dir / "first.png",
                 "--shot", "-1:" + dir / "last.png"},
                dir);
    EXPECT_EQ(sized.exitCode, 0) << sized.err;
    EXPECT_EQ(pngSize(dir / "first.png"), std::make_pair(720u, 1280u));
    EXPECT_EQ(pngSize(dir / "last.png"), std::make_pair(720u, 1280u));
}

// A landscape window shows the game exactly as a 2:3 window of its height, centred, with black
// bands beside it.
TEST(HostEndToEnd, ALandscapeWindowShowsThePhoneShapeCentred) {
    TempDir dir;
    // 720 is two thirds of 1080, so the second size is the 2:3 window with the height of the
    // first. Seed and frame count are the same, and each size has its own data folder, so only the
    // window differs.
    for (const char* size : {"1920x1080", "720x1080"}) {
        const Outcome run =
            brakkel({"--headless", "--frames", "60", "--seed", "3", "--data",
                     dir / (std::string("data-") + size), "--log", dir / "log.txt", "--size", size,
                     "--shot", "-1:" + dir / (std::string(size) + ".png")},
                    dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    SDL_Surface* wide = IMG_Load((dir / "1920x1080.png").c_str());
    SDL_Surface* phone = IMG_Load((dir / "720x1080.png").c_str());
    ASSERT_TRUE(wide && phone) << IMG_GetError();
    // Both are brought to the same four bytes a pixel, so that rows can be compared as raw memory
    // however the files store their colours.
    SDL_Surface* w = SDL_ConvertSurfaceFormat(wide, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_Surface* p = SDL_ConvertSurfaceFormat(phone, SDL_PIXELFORMAT_RGBA32, 0);
    // The columns read below, up to 1919 and 719, exist only if the widths are right, so a wrong
    // width ends the test here.
    ASSERT_EQ(w->w, 1920);
    ASSERT_EQ(p->w, 720);
    // Counted over the whole picture and checked once, so that a shifted picture gives one message
    // and not a thousand.
    std::size_t differing = 0, litBand = 0;
    for (int y = 0; y < 1080; ++y) {
        // Rows are found by pitch, as a surface may pad its rows beyond width * 4 bytes.
        const auto* wr = static_cast<const std::uint8_t*>(w->pixels) + y * w->pitch;
        const auto* pr = static_cast<const std::uint8_t*>(p->pixels) + y * p->pitch;
        // The centre starts at (1920 - 720) / 2 = 600 and is 720 pixels wide; both are multiplied
        // by 4 to get bytes.
        differing += std::memcmp(wr + 600 * 4, pr, 720 * 4) != 0;
        // The outer and inner edge of each band: the left one covers columns 0 to 599, the right
        // one 600 + 720 = 1320 to 1919. Alpha is left out of the test for black.
        for (int x : {0, 599, 1320, 1919})
            litBand += (wr[x * 4] | wr[x * 4 + 1] | wr[x * 4 + 2]) != 0;
    }
    EXPECT_EQ(differing, 0u) << "rows whose centre differs from the 2:3 window";
    EXPECT_EQ(litBand, 0u) << "band pixels that are not black";
    for (SDL_Surface* s : {wide, phone, w, p}) SDL_FreeSurface(s);
}

// The pause key dims the frozen scene under "Paused" (a phone's background shows nothing: the
// app is not on screen); the tap that ends it is not the game's, and afterwards the game runs on
// exactly as after a background of the same frames.
TEST(HostEndToEnd, APauseShowsItselfAndItsTapIsNotDelivered) {
    TempDir dir;
    // Frame 45 falls inside the pause, which lasts from 40 to 50, and frame 170 well after the tap
    // at 90 that sets sail.
    const auto run = [&](const std::string& name, const std::string& script) {
        writeFile(dir / (name + ".txt"), script);
        const Outcome out = brakkel(
            {"--headless", "--frames", "200", "--seed", "3", "--input", dir / (name + ".txt"),
             "--data", dir / ("data-" + name), "--log", dir / (name + ".log"), "--shot",
             "45:" + dir / (name + "45.png"), "--shot", "170:" + dir / (name + "170.png")},
            dir);
        EXPECT_EQ(out.exitCode, 0) << out.err;
    };
    // A tap on the title sets sail; the pause's own tap at frame 50 must not.
    const std::string sail = "90 down 0 160 240\n92 up 0 160 240\n";
    // Both runs stop at frame 40 and go on at frame 50, so from there the two games must match
    // frame for frame.
    run("away", "40 background\n50 foreground\n" + sail);
    // Here the tap at frame 50 does the work of "foreground" in the other script.
    run("paused", "40 pause\n50 down 0 160 240\n52 up 0 160 240\n" + sail);
    EXPECT_NE(readFile(dir / "paused45.png"), readFile(dir / "away45.png"))
        << "the pause does not show";
    EXPECT_EQ(readFile(dir / "paused170.png"), readFile(dir / "away170.png"))
        << "the game after the pause is not the game after a background";
    const std::string log = readFile(dir / "paused.log");
    std::size_t began = 0;
    // Searching again from at + 1 finds each later mention, so the loop counts them all.
    for (auto at = log.find("touch began"); at != std::string::npos;
         at = log.find("touch began", at + 1))
        ++began;
    // The one touch is the tap at frame 90; a second would be the tap at frame 50 getting through.
    EXPECT_EQ(began, 1u) << "the pause's tap reached the game";
}

TEST(HostEndToEnd, AShotBeyondTheRunIsAFailure) {
    TempDir dir;
    const Outcome run =
        brakkel({"--headless", "--frames", "2", "--scene", "demo", "--data", dir / "data", "--log",
                 dir / "log.txt", "--shot", "5:" + dir / "late.png"},
                dir);
    // The command line is well formed, so this is not the 2 of a bad invocation: a run of two
    // frames never comes to frame 5, and the picture it owes makes it fail.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("late.png"), std::string::npos) << run.err;
}

TEST(HostEndToEnd, ARecordedRunReplaysToTheSamePicture) {
    TempDir dir;
    writeFile(dir / "taps.txt", kTapScript);
    // The data folder is named after the shot, because the demo saves its count of presses: with a
    // shared folder the replay would start from the first run's count.
    auto shotRun = [&](const std::vector<std::string>& extra, const std::string& shot) {
        std::vector<std::string> args = {"--headless",
                                         "--frames",
                                         "45",
                                         "--scene",
                                         "demo",
                                         "--seed",
                                         "7",
                                         "--data",
                                         dir / ("data-" + shot),
                                         "--log",
                                         dir / "log.txt",
                                         "--shot",
                                         "-1:" + dir / shot};
        args.insert(args.end(), extra.begin(), extra.end());
        return brakkel(args, dir);
    };
    // The run reads one script and writes another; the next run is fed only what was written.
    ASSERT_EQ(shotRun({"--input", dir / "taps.txt", "--record", dir / "rec.txt"}, "a.png").exitCode,
              0);
    ASSERT_EQ(shotRun({"--input", dir / "rec.txt"}, "b.png").exitCode, 0);
    // The control: the same seed and frames without a tap.
    ASSERT_EQ(shotRun({}, "untouched.png").exitCode, 0);

    // The newline in front ties the match to the start of a line, so "110 down 0 90 360" would not
    // do. It also means that the recording has at least one line before this one.
    EXPECT_NE(readFile(dir / "rec.txt").find("\n10 down 0 90 360\n"), std::string::npos)
        << readFile(dir / "rec.txt");
    const std::string a = readFile(dir / "a.png"), b = readFile(dir / "b.png");
    // Two empty files would be equal as well.
    ASSERT_FALSE(a.empty());
    // Compared inside EXPECT_TRUE, which keeps a failure from printing the bytes of both pictures.
    EXPECT_TRUE(a == b) << "the replay drew a different picture";
    EXPECT_FALSE(a == readFile(dir / "untouched.png")) << "the taps changed nothing on screen";
}

TEST(HostEndToEnd, TapsLeaveMessagesAndSettings) {
    TempDir dir;
    // There is no --frames in this run, so the script's "quit" is what ends it.
    writeFile(dir / "taps.txt", std::string(kTapScript) + "40 quit\n");
    const std::vector<std::string> args = {
        "--headless", "--scene",    "demo",          "--input", dir / "taps.txt", "--data",
        dir / "data", "--messages", dir / "m.jsonl", "--log",   dir / "log.txt"};
    const Outcome run = brakkel(args, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err << readFile(dir / "log.txt");
    EXPECT_NE(readFile(dir / "log.txt").find("stopped after frame 40"), std::string::npos)
        << "the script's quit ends the run";

    const nlohmann::json saved =
        nlohmann::json::parse(readFile(dir / "data/settings.json"), nullptr, false);
    // Two of the three taps are on the press button. The second moves by one pixel between down
    // and up and still counts.
    EXPECT_EQ(saved.value("demoPresses", 0), 2) << saved;

    std::vector<nlohmann::json> lines = jsonLines(dir / "m.jsonl");
    // Two presses and one list item, each told at the frame of its "up": 12, 22 and 32.
    ASSERT_EQ(lines.size(), 3u) << readFile(dir / "m.jsonl");
    EXPECT_EQ(lines[0],
              nlohmann::json::parse(
                  R"({"frame": 12, "message": "demoPressed", "params": {"presses": "1"}})"));
    EXPECT_EQ(lines[1]["frame"], 22);
    EXPECT_EQ(lines[2], nlohmann::json::parse(
                            R"({"frame": 32, "message": "demoItem", "params": {"item": "1"}})"));

    // A second run counts on from the saved setting and appends to the messages.
    ASSERT_EQ(brakkel(args, dir).exitCode, 0);
    lines = jsonLines(dir / "m.jsonl");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3]["params"]["presses"], "3");
}

// A full disk cuts a recording, a message file or the log short: the run fails, naming the file.
TEST(HostEndToEnd, RecordMessagesAndLogThatFailToWriteExitOne) {
    // On Linux this device can be opened, but each write to it fails as on a full disk. The
    // failure therefore comes during the run and gives 1, not the 2 of a path refused at the
    // start.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    writeFile(dir / "taps.txt", kTapScript);
    // Copied into a std::string so that the comparison and the joining of texts below work on the
    // words and not on pointers.
    for (const std::string option : {"--record", "--messages", "--log"}) {
        std::vector<std::string> args{"--headless", "--frames",       "40",     "--scene",   "demo",
                                      "--input",    dir / "taps.txt", "--data", dir / "data"};
        // When the log itself is under test it must not be given a second place; otherwise it goes
        // to a real file, so that only one output can fail.
        if (option != "--log") {
            args.insert(args.end(), {"--log", dir / "log.txt"});
        }
        args.insert(args.end(), {option, "/dev/full"});
        const Outcome run = brakkel(args, dir);
        EXPECT_EQ(run.exitCode, 1) << option;
        EXPECT_TRUE(isOneLine(run.err)) << option << ": " << run.err;
        // Only the start of the line is fixed; the reason that may follow is left open.
        EXPECT_EQ(run.err.rfind("brakkel: " + option + ": cannot write '/dev/full'", 0), 0u)
            << run.err;
    }
}

// Sets environment variables for a scope, as the next brakkel sees them.
class ScopedEnv {
public:
    // Each old value is copied before the new one is set, because setenv may invalidate the
    // pointer that getenv returned. A scope lists each name once: a second entry would save the
    // value the first one had just set.
    ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* before = std::getenv(name);
            // No value means that the variable was not set at all, which is kept apart from one
            // set to empty text.
            saved_.push_back({name, before ? std::optional<std::string>(before) : std::nullopt});
            setenv(name, value, 1);
        }
    }
    ~ScopedEnv() {
        // Variables that were absent are removed again and not left empty, so later tests find the
        // environment as it was.
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    // A copy would put the old values back a second time, perhaps in the middle of another scope.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The default folder is no choice of the player's: the game runs, and the log says once that the
// settings stay in memory.
TEST(HostEndToEnd, AnUnwritableDefaultFolderRunsWithSettingsInMemory) {
    TempDir dir;
    // The lambda ends the scope as soon as the run is over, so the checks below already work in
    // the old environment.
    const Outcome run = [&] {
        // /proc exists but takes no new files. With HOME gone too, there is no home folder to
        // derive a default from. The folder is not given by --data, since that would be refused as
        // a bad invocation.
        const ScopedEnv env{{"XDG_DATA_HOME", "/proc"}};
        return brakkel({"--headless", "--frames", "30", "--log", dir / "log.txt"}, dir, {"HOME"});
    }();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string log = readFile(dir / "log.txt");
    std::size_t said = 0;
    for (std::size_t at = log.find("stay in memory"); at != std::string::npos;
         at = log.find("stay in memory", at + 1))
        ++said;
    // One mention exactly: none would hide that settings are lost at exit, and more would mean a
    // line for each failed save.
    EXPECT_EQ(said, 1u) << log;
}

// The start-up's phases are told only when asked for, once, each with its milliseconds.
TEST(HostEndToEnd, StartUpPhasesOnlyWhenAsked) {
    TempDir dir;
    const std::vector<std::string> args = {"--headless", "--frames", "3", "--data", dir / "data"};
    // The variable is removed for this run, so that one set in the tester's own shell does not
    // count.
    const Outcome quiet = brakkel(args, dir, {"BRAKKEL_STARTUP_TIMES"});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err.find("startup:"), std::string::npos) << quiet.err;

    const Outcome told = [&] {
        const ScopedEnv env{{"BRAKKEL_STARTUP_TIMES", "1"}};
        return brakkel(args, dir);
    }();
    EXPECT_EQ(told.exitCode, 0) << told.err;
    std::vector<std::string> phases;
    std::istringstream lines(told.err);
    for (std::string line; std::getline(lines, line);) {
        // The error stream may hold other lines too; only those with this prefix, nine characters
        // long, are phases.
        if (line.rfind("startup: ", 0) != 0) continue;
        EXPECT_NE(line.find(" ms"), std::string::npos) << line;
        // Cuts out what stands between the prefix and the unit: "startup: total 12 ms" would give
        // "total 12". Without " ms" it takes the rest of the line, and the check above has already
        // failed.
        phases.push_back(line.substr(9, line.find(" ms") - 9));
    }
    // Ends the test on a short list, because the last but one element is read below.
    ASSERT_GE(phases.size(), 4u) << told.err;
    EXPECT_EQ(phases.front().rfind("process start to main", 0), 0u) << phases.front();
    // Only the first phase and the last two have fixed places; what comes between them may change
    // freely.
    EXPECT_EQ(phases[phases.size() - 2].rfind("first frame", 0), 0u) << told.err;
    EXPECT_EQ(phases.back().rfind("total", 0), 0u) << told.err;
}

// A window run on the offscreen video driver, its sound through the sound card's library: where
// there is no card, the library's own complaints stay off the terminal and the game's one line
// says it plays silently.
TEST(HostEndToEnd, AWindowWithoutSoundKeepsTheTerminalQuiet) {
    TempDir dir;
    const ScopedEnv env{{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "alsa"}};
    const Outcome run =
        brakkel({"--frames", "5", "--scene", "demo", "--data", dir / "data"}, dir, {"DISPLAY"});
    // Exit code 2 is taken to mean that no offscreen window can be opened on this machine. Other
    // failures are not excused and meet the check below.
    if (run.exitCode == 2) BK_SKIP_UNLESS_GL_EXPECTED("no offscreen window here: " << run.err);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // "ALSA lib" is how the library begins its own messages. The stream need not be empty, as the
    // game may say there that it plays silently.
    EXPECT_EQ(run.err.find("ALSA lib"), std::string::npos) << run.err;
}

// The sound mixer and its codec libraries load once the first frame is shown, not at start;
// without them the window plays on silently, said once in the log.
TEST(HostEndToEnd, AWindowLoadsTheMixerAfterItsFirstFrame) {
    TempDir dir;
    // LD_DEBUG=files makes the dynamic loader report each library on the error stream. The
    // start-up phases go there too, so positions in that one text show which came first.
    const ScopedEnv env{{"SDL_VIDEODRIVER", "offscreen"},
                        {"SDL_AUDIODRIVER", "dummy"},
                        {"BRAKKEL_STARTUP_TIMES", "1"},
                        {"LD_DEBUG", "files"}};
    const Outcome run = brakkel({"--frames", "5", "--data", dir / "data"}, dir, {"DISPLAY"});
    if (run.exitCode == 2) BK_SKIP_UNLESS_GL_EXPECTED("no offscreen window here: " << run.err);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::size_t shown = run.err.find("startup: total");
    // A mixer linked into the program would be named before main even begins, and so before the
    // first phase.
    const std::size_t mixer = run.err.find("file=libSDL2_mixer-2.0.so.0");
    ASSERT_NE(shown, std::string::npos) << run.err;
    // npos is the largest value there is, so without this check a mixer that never loaded would
    // pass as one loaded late.
    ASSERT_NE(mixer, std::string::npos) << "the mixer never loaded";
    EXPECT_GT(mixer, shown) << "the mixer loaded before the first frame";
    // No --log is given, so the log lies in the data folder. A mixer that loads without trouble
    // leaves no audio line in it.
    EXPECT_EQ(readFile(dir / "data/brakkel.log").find("audio:"), std::string::npos)
        << readFile(dir / "data/brakkel.log");
}

TEST(HostEndToEnd, AWindowWithoutTheMixerPlaysSilently) {
    TempDir dir;
    // The library's name is replaced by one that does not exist, so loading fails while the game
    // is already running.
    const ScopedEnv env{{"SDL_VIDEODRIVER", "offscreen"},
                        {"SDL_AUDIODRIVER", "dummy"},
                        {"BRAKKEL_MIXER_LIBRARY", "libno-such-mixer.so.0"}};
    const Outcome run = brakkel({"--frames", "30", "--data", dir / "data"}, dir, {"DISPLAY"});
    if (run.exitCode == 2) BK_SKIP_UNLESS_GL_EXPECTED("no offscreen window here: " << run.err);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The loss of sound must not show on the terminal; it is looked for in the log only.
    EXPECT_EQ(run.err, "");
    const std::string log = readFile(dir / "data/brakkel.log");
    const std::size_t said = log.find("cannot load the sound mixer");
    EXPECT_NE(said, std::string::npos) << log;
    // Searches on from just after the first mention. If there was none, npos + 1 wraps round to 0
    // and this check passes, leaving the failure to the one above.
    EXPECT_EQ(log.find("cannot load the sound mixer", said + 1), std::string::npos)
        << "said once: " << log;
}

// The game's debug lines ("touch began 1") go to the log file in the data folder, or where --log
// says; the terminal gets them only with --log -.
TEST(HostEndToEnd, TheDebugLogReachesTheTerminalOnlyWhenAsked) {
    TempDir dir;
    // Both touches use id 1, which is the number looked for in "touch began 1".
    writeFile(dir / "taps.txt",
              "5 down 1 160 100\n8 up 1 160 100\n100 down 1 40 100\n120 up 1 40 100\n");
    const ScopedEnv env{{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}};
    const std::vector<std::string> args = {"--frames", "130", "--input", dir / "taps.txt"};
    // Takes its list by value and puts the common arguments in front, so the three runs differ
    // only in where the data and the log go.
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), args.begin(), args.end());
        return brakkel(more, dir, {"DISPLAY"});
    };

    const Outcome played = with({"--data", dir / "data"});
    if (played.exitCode == 2)
        BK_SKIP_UNLESS_GL_EXPECTED("no offscreen window here: " << played.err);
    EXPECT_EQ(played.exitCode, 0) << played.err;
    // The touch must be in the log file and nowhere on the terminal.
    EXPECT_EQ(played.err, "");
    EXPECT_NE(readFile(dir / "data/brakkel.log").find("touch began 1"), std::string::npos);

    const Outcome named = with({"--data", dir / "named", "--log", dir / "run.log"});
    EXPECT_EQ(named.err, "");
    EXPECT_NE(readFile(dir / "run.log").find("touch began 1"), std::string::npos);
    // A log named by --log takes the place of the default one; the data folder gets no second
    // copy.
    EXPECT_FALSE(std::filesystem::exists(dir / "named/brakkel.log"));

    const Outcome asked = with({"--data", dir / "asked", "--log", "-"});
    EXPECT_EQ(asked.exitCode, 0) << asked.err;
    // The same line that the two runs before kept off the error stream.
    EXPECT_NE(asked.err.find("touch began 1"), std::string::npos) << asked.err;
}

TEST(HostEndToEnd, WithoutADisplayAWindowRunSuggestsHeadless) {
    TempDir dir;
    // All three must go: the first two name an X11 or Wayland display, and the third could pick a
    // driver that needs neither.
    const Outcome run = brakkel({"--frames", "1", "--scene", "demo", "--data", dir / "data"}, dir,
                                {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(isOneLine(run.err)) << run.err;
    EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
}

}  // namespace

#endif  // BK_HOST_BINARY
