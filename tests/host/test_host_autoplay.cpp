// --autoplay through the brakkel binary, headless: the bot's touches go the way a script's do
// (so --record writes them), a seeded run is the same twice, and the player's first touch hands
// the game back for good.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/RunHost.h"
#include "support/files_test_util.h"

#ifdef BK_HOST_BINARY

namespace {

using bk::testing::readFile;
using bk::testing::TempDir;
using bk::testing::writeFile;

// The tests tell the two players apart by id alone: 200 and up counts as the bot's, anything
// lower, such as the script's finger 0, as the player's.
constexpr int kFirstBotTouch = 200;

// One line of a touch script without its position: "860 down 0 260 240" gives frame 860, kind
// "down" and id 0.
struct Touch {
    long frame;
    std::string kind;
    int id;
};

std::vector<Touch> touchesOf(const std::string& script) {
    std::vector<Touch> out;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        // Zeroed first, because a line with too few words leaves the later fields as they are.
        Touch t{};
        words >> t.frame >> t.kind >> t.id;
        out.push_back(t);
    }
    return out;
}

// Runs brakkel headless with `extra` (--autoplay, --input ...); returns the recorded script.
// The last frame goes to NAME.png.
std::string run(const TempDir& dir, const std::string& name,
                const std::vector<std::string>& extra) {
    // Seed, size and frame count are fixed so that two runs can be compared byte for byte. Each
    // output carries `name`, and so does the data folder, which keeps the settings of one run out
    // of the next.
    std::vector<std::string> args = {"--headless",
                                     "--seed",
                                     "4",
                                     "--size",
                                     "160x240",
                                     "--frames",
                                     "900",
                                     "--data",
                                     dir / (name + "-data"),
                                     "--record",
                                     dir / (name + ".txt"),
                                     "--log",
                                     dir / (name + ".log"),
                                     "--shot",
                                     "-1:" + (dir / (name + ".png"))};
    args.insert(args.end(), extra.begin(), extra.end());
    const bk::testing::Ended host =
        bk::testing::run(bk::testing::hostLaunch(std::move(args), dir / (name + ".out")));
    // EXPECT and not ASSERT, whose bare return does not compile in a function that returns a
    // string.
    EXPECT_TRUE(host.ok()) << host << "\n" << readFile(dir / (name + ".out"));
    return readFile(dir / (name + ".txt"));
}

}  // namespace

// What the bot played, recorded, is a touch script: played back without the bot it makes the
// same game, to the last picture.
TEST(HostAutoplay, TheBotPlaysTheSameRunTwiceThroughTouches) {
    TempDir dir;
    const std::string first = run(dir, "first", {"--autoplay"});
    const std::string again = run(dir, "again", {"--autoplay"});
    EXPECT_EQ(first, again);
    const std::vector<Touch> touches = touchesOf(first);
    // The loop below would pass on an empty list, so the count is checked first and ends the test.
    ASSERT_GE(touches.size(), 3u) << "a tap past the title, then steering:\n" << first;
    for (const Touch& t : touches) EXPECT_GE(t.id, kFirstBotTouch) << t.frame << " " << t.kind;
    EXPECT_NE(readFile(dir / "first.log").find("host: autoplay: the bot plays"), std::string::npos);

    // Only the picture matters here; `run` itself checks that the replay ended well.
    run(dir, "replayed", {"--input", dir / "first.txt"});
    const std::string picture = readFile(dir / "first.png");
    // Without this, three empty pictures would count as equal.
    EXPECT_FALSE(picture.empty());
    EXPECT_EQ(picture, readFile(dir / "again.png"));
    EXPECT_EQ(picture, readFile(dir / "replayed.png")) << "the recorded touches replay the run";
}

TEST(HostAutoplay, ThePlayersFirstTouchTakesOver) {
    TempDir dir;
    const std::string script = dir / "tap.txt";
    // Frame 860 of 900 leaves the bot most of the run to play, and 40 frames afterwards in which a
    // stray bot touch would show.
    writeFile(script, "860 down 0 260 240\n880 up 0 260 240\n");
    const std::vector<Touch> touches =
        touchesOf(run(dir, "run", {"--autoplay", "--input", script}));

    int botHeld = 0;  // bot fingers down
    int botDowns = 0;
    bool playerSeen = false;
    // The checks lean on the order of the recording: the bot's lifts must stand before the
    // player's "down", even within the same frame.
    for (const Touch& t : touches) {
        if (t.id < kFirstBotTouch) {
            if (t.kind == "down") {
                EXPECT_EQ(t.frame, 860);
                EXPECT_EQ(botHeld, 0) << "the bot's fingers are lifted before the player's touch";
                playerSeen = true;
            }
            // The player's "up" at frame 880 ends here and is not checked.
            continue;
        }
        EXPECT_FALSE(playerSeen) << "a bot touch at frame " << t.frame << " after the player's";
        // Frame 860 itself is allowed, since the bot's fingers may be lifted on the frame of the
        // takeover.
        EXPECT_LE(t.frame, 860);
        botDowns += t.kind == "down";
        // Down, move, up takes the count through 1, 1, 0; a move changes nothing.
        botHeld += t.kind == "down" ? 1 : t.kind == "up" ? -1 : 0;
    }
    // If the script's touch were never recorded, the checks in the loop would have nothing to
    // object to.
    EXPECT_TRUE(playerSeen);
    EXPECT_GE(botDowns, 2) << "past the title and steering before the player came";
    EXPECT_NE(readFile(dir / "run.log")
                  .find("host: frame 860: a touch of the script; the player "
                        "takes over from the bot"),
              std::string::npos)
        << readFile(dir / "run.log");
}

#endif
