// End to end in this process: the host runs the game headless with a score link, the bot plays
// to the game-over panel, Rank opens the service's board over it and Back leads back to the
// panel. The link answers at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "GameHostSetup.h"
#include "ScoreLink.h"
#include "support/files_test_util.h"

namespace {

using bk::testing::readFile;
using bk::testing::TempDir;
using bk::testing::writeFile;

class AnsweringLink : public bk::host::ScoreLink {
public:
    bool configured() const override { return true; }
    std::string playerId() const override { return "me"; }
    std::string playerName() const override { return ""; }
    void fetchBoard(const std::string& scene, bk::host::BoardPeriod period,
                    std::function<void(const bk::host::BoardReply&)> done) override {
        ++asked;
        bk::host::BoardReply reply;
        reply.ok = true;
        reply.scene = scene;
        reply.period = period;
        for (int i = 0; i < 10; ++i)
            reply.top.push_back({i + 1, "p" + std::to_string(i),
                                 i == 4                  ? ""
                                 : i < int(names.size()) ? names[std::size_t(i)]
                                                         : "Player" + std::to_string(i + 1),
                                 5000 - 300 * i, i % 10});
        reply.mine = bk::host::ServiceBoardRow{31, "me", "", 412, 0};
        reply.around = {{30, "q", "Rin", 420, 3}, *reply.mine, {32, "r", "Kai", 400, 1}};
        done(reply);
    }
    void setName(const std::string&,
                 std::function<void(const bk::host::NameReply&)> done) override {
        done({false, "bad-name", "not in this test"});
    }
    int asked = 0;
    std::vector<std::string> names;  // the top rows' names, else "PlayerN"
};

// The bot plays to frame 600, the player's finger ends the run; the game-over panel is up by
// frame 1100. Rank sits at (160, 67) of a 320 x 480 screen (at (160, 174) of a 320 x 693 one)
// and the board's Back at (160, 26).
std::string scriptFor(int rankY) {
    const std::string rank = " 0 160 " + std::to_string(rankY) + "\n";
    return "600 down 0 160 100\n1100 up 0 160 100\n"
           "1150 down" +
           rank + "1151 up" + rank +
           "1250 down 0 160 26\n1251 up 0 160 26\n"
           "1300 down" +
           rank + "1301 up" + rank + "1350 down 0 160 26\n1351 up 0 160 26\n";
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Runs the game to the board and back twice, as scriptFor plays it; the log's text.
std::string runToTheBoard(AnsweringLink& link, const TempDir& dir, const std::string& size,
                          int rankY) {
    writeFile(dir / "rank.txt", scriptFor(rankY));
    const std::vector<std::string> args = {"brakkel",
                                           "--headless",
                                           "--autoplay",
                                           "--seed",
                                           "3",
                                           "--scene",
                                           "main",
                                           "--size",
                                           size,
                                           "--frames",
                                           "1400",
                                           "--input",
                                           dir / "rank.txt",
                                           "--data",
                                           dir / "data",
                                           "--log",
                                           dir / "board.log",
                                           "--shot",
                                           "1200:" + (dir / "board.png")};
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    const bk::host::CommandLineResult parsed =
        bk::host::parseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    if (!parsed.ok()) return {};
    bk::host::HostSetup setup = bk::host::gameHostSetup(BK_CONTENT_DIR);
    setup.scoreLink = &link;
    EXPECT_EQ(bk::host::runHost(*parsed.options, setup), bk::host::kExitOk);
    return readFile(dir / "board.log");
}

// Players' names in other scripts than the game's fonts hold: each letter finds a face.
TEST(ServiceBoardEndToEnd, NamesInAnyScriptAreDrawnOnTheBoard) {
    const std::pair<const char*, int> sizes[] = {{"640x960", 67}, {"1080x2340", 174}};
    for (const auto& [size, rankY] : sizes) {
        SCOPED_TRACE(size);
        TempDir dir;
        AnsweringLink link;
        link.names = {"李小龍", "Zoë Ångström", "Ολυμπία",           "Иван", "ignored", "هدى",
                      "हिन्दी",  "ไทย",          "e\xCC\x81\xCC\x81", "😀 Kai"};
        const std::string log = runToTheBoard(link, dir, size, rankY);
        EXPECT_EQ(count(log, "host: the service board of main"), 2u) << log;
        // The smiley has no face here; the scripts all have theirs.
        EXPECT_EQ(count(log, "no font has"), count(log, "no font has U+1F600")) << log;
        EXPECT_FALSE(readFile(dir / "board.png").empty());
    }
}

TEST(ServiceBoardEndToEnd, RankOpensTheServicesBoardOverThePanelAndBackReturnsToIt) {
    TempDir dir;
    AnsweringLink link;
    const std::string log = runToTheBoard(link, dir, "320x480", 67);
    EXPECT_EQ(count(log, "host: the service board of main"), 2u) << log;
    EXPECT_EQ(count(log, "host: the service board closed"), 2u) << log;
    EXPECT_EQ(count(log, "host: the run board"), 0u) << log;
    EXPECT_EQ(link.asked, 2);
    EXPECT_FALSE(readFile(dir / "board.png").empty());
}

}  // namespace
