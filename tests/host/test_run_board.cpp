// The board behind the Rank button while no score address is set: its rows from the runs kept
// in runs/, and end to end, the game-over panel's Rank opening it over the panel and Back
// leading back to the panel, whose buttons still answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuildIdentity.h"
#include "MessageLog.h"
#include "RunBoard.h"
#include "RunStore.h"
#include "WindowSession.h"
#include "bk/Director.h"
#include "support/RunHost.h"
#include "support/Stage.h"
#include "support/files_test_util.h"

namespace {

using bk::host::BoardRow;
using bk::testing::readFile;
using bk::testing::TempDir;
using bk::testing::writeFile;

bk::host::RunRecord scored(const std::string& scene, int score) {
    bk::host::RunRecord r;
    r.build = bk::host::buildIdentity();
    r.scene = scene;
    r.random = 0x1234abcd330eull;
    r.layoutHeight = 480;
    r.score = score;
    r.endStep = 700;
    return r;
}

std::vector<std::string> shown(const std::vector<BoardRow>& rows) {
    std::vector<std::string> out;
    for (const BoardRow& row : rows)
        out.push_back(std::to_string(row.rank) + ":" + std::to_string(row.score) +
                      (row.newest ? "*" : ""));
    return out;
}

TEST(RunBoard, RanksTheScenesOwnKeptRunsAndMarksTheNewest) {
    TempDir dir;
    bk::host::RunStore store(dir.path());
    // Twelve main runs between pellix's, the newest main one in the middle of the ranks.
    const int mainScores[] = {5, 80, 30, 80, 10, 60, 70, 20, 90, 40, 50, 45};
    store.keep(scored("pellix", 999));
    for (const int score : mainScores) store.keep(scored("main", score));
    store.keep(scored("pellix", 7));
    const auto entries = store.entries();
    ASSERT_EQ(entries.size(), 14u);

    EXPECT_EQ(shown(bk::host::boardRows(entries, "main")),
              (std::vector<std::string>{"1:90", "2:80", "3:80", "4:70", "5:60", "6:50", "7:45*",
                                        "8:40", "9:30", "10:20"}));
    EXPECT_EQ(shown(bk::host::boardRows(entries, "pellix")),
              (std::vector<std::string>{"1:999", "2:7*"}));
    EXPECT_TRUE(bk::host::boardRows(entries, "drimble").empty());
    // The newest run below the top rows is in none of them.
    store.keep(scored("main", 1));
    const auto rows = bk::host::boardRows(store.entries(), "main");
    ASSERT_EQ(rows.size(), 10u);
    for (const BoardRow& row : rows) EXPECT_FALSE(row.newest) << row.rank;
}

// Rank opens the board over the running scene only while no score address is set and the host
// gives the kept runs; otherwise the address (or the "not available" note) answers it.
TEST(RunBoard, RankOpensItOnlyWithoutAScoreAddress) {
    struct Case {
        const char* name;
        bool linked, kept, board;
    };
    for (const Case c : {Case{"no address", false, true, true}, Case{"address", true, true, false},
                         Case{"no runs given", false, false, false}}) {
        bk::test::Stage stage;
        stage.director().runWithScene(bk::Scene::create());
        stage.step();
        bk::host::WindowSession::Setup setup;
        if (c.kept) setup.keptRuns = [] { return std::vector<bk::host::RunStore::Entry>{}; };
        bk::host::WindowSession session(std::move(setup));
        std::vector<std::string> opened;
        bk::host::PlatformServices services;
        services.openAddress = [&opened](const std::string& address) {
            opened.push_back(address);
            return std::string();
        };
        bk::host::Links links;
        if (c.linked) links["popRank"] = "https://scores.example/board";
        bk::host::MessageLog messages([] { return 0L; });
        session.answerThrough(messages, bk::host::PlatformAnswers(services, links, ""));
        messages.send("popRank");
        messages.send("popRank");  // a second tap while it is up adds no second board
        stage.step();
        std::size_t boards = 0;
        for (const auto& child : stage.director().getRunningScene()->getChildren())
            if (child->getTag() == bk::host::kRunBoardTag) ++boards;
        EXPECT_EQ(boards, c.board ? 1u : 0u) << c.name;
        EXPECT_EQ(opened.size(), c.linked ? 2u : 0u) << c.name;
    }
}

#ifdef BK_HOST_BINARY

// The bot plays to frame 600, the player's finger ends the run; the game-over panel is up by
// frame 1100. Rank sits at (160, 67) of a 320 x 480 screen and the board's Back at (160, 30).
// Rank is tapped, Back, Rank again (the panel is still there and answers), and Back.
constexpr const char* kScript =
    "600 down 0 160 100\n1100 up 0 160 100\n"
    "1150 down 0 160 67\n1151 up 0 160 67\n1250 down 0 160 30\n1251 up 0 160 30\n"
    "1300 down 0 160 67\n1301 up 0 160 67\n1350 down 0 160 30\n1351 up 0 160 30\n";

std::string playToRank(const TempDir& dir, const std::string& name) {
    const std::string data = dir / (name + "-data");
    writeFile(dir / "rank.txt", kScript);
    const bk::testing::Ended host = bk::testing::run(
        bk::testing::hostLaunch({"--headless", "--autoplay", "--seed", "3", "--scene", "main",
                                 "--size", "320x480", "--frames", "1400", "--input",
                                 dir / "rank.txt", "--data", data, "--log", dir / (name + ".log")},
                                dir / (name + ".out")));
    EXPECT_TRUE(host.ok()) << host << "\n" << readFile(dir / (name + ".out"));
    return readFile(dir / (name + ".log"));
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(RunBoardEndToEnd, RankOpensTheBoardOverThePanelAndBackReturnsToIt) {
    TempDir dir;
    const std::string log = playToRank(dir, "board");
    ASSERT_NE(log.find("runs: kept"), std::string::npos) << log;
    EXPECT_EQ(count(log, "host: the run board of main (1 runs)"), 2u) << log;
    EXPECT_EQ(count(log, "host: the run board closed"), 2u) << log;
    EXPECT_EQ(log.find("Not available"), std::string::npos) << log;
}

#endif

}  // namespace
