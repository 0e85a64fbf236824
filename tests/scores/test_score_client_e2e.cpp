// The hosts' side of the score service end to end: the real brakkel, headless with its bot and a
// scores.json, against the real brakkel-scores (SQLite, and PostgreSQL where its server is
// installed). A run played from a ticket is accepted and on the board; a run that ends while the
// service is down waits in the outbox and is accepted at the next start; the same entry sent
// twice is counted once.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "PgCluster.h"
#include "ServiceProcess.h"
#include "support/RecordText.h"
#include "support/RunHost.h"
#include "support/files_test_util.h"

namespace {

using bk::testing::fieldOf;
using bk::testing::readFile;
using bk::testing::TempDir;
using bk::testing::writeFile;
using nlohmann::json;

// A service on `db`, at `port` (0: a free one).
class Service : public bk::test::ServiceProcess {
public:
    Service(const std::string& db, const TempDir& dir, int port = 0)
        : ServiceProcess(db, dir.path(), dir / ("service-" + std::to_string(++starts_) + ".out"),
                         {}, port) {}

    json board(const std::string& scene) const {
        httplib::Client http("127.0.0.1", port());
        const httplib::Result r = http.Get(("/v1/boards/" + scene).c_str());
        return r && r->status == 200 ? json::parse(r->body, nullptr, false) : json();
    }

private:
    static inline int starts_ = 0;
};

// A device: its data folder, with a scores.json naming `service`.
struct Device {
    Device(const TempDir& scratch, const std::string& name, const std::string& service)
        : dir(scratch), data(scratch / name) {
        writeFile(data + "/scores.json", json{{"service", service}}.dump());
        writeFile(scratch / "take-over.txt", "600 down 0 160 100\n");
    }

    // The bot plays `scene` until the touch at frame 600; the log of that start. A ticket's
    // random start decides how long the still player then lasts (in the one-dot scene, past
    // frame 1200 in some), so each run gets ample frames to end and be sent.
    std::string play(const std::string& scene, int frames = 0,
                     const std::vector<std::string>& more = {}) {
        const std::string log = data + "-" + std::to_string(++runs) + ".log";
        const std::string input = scripted.empty() ? dir / "take-over.txt" : scripted;
        bk::testing::Launch launch = bk::testing::hostLaunch(
            {"--headless", "--autoplay", "--seed", "3", "--scene", scene, "--size", "320x480",
             "--frames", std::to_string(frames > 0 ? frames : 4000), "--input", input, "--data",
             data, "--log", log},
            log + ".out");
        launch.args.insert(launch.args.end(), more.begin(), more.end());
        launch.env["BRAKKEL_DRAW"] = "shots";
        const bk::testing::Ended ended = bk::testing::run(launch);
        EXPECT_TRUE(ended.ok()) << ended << "\n" << readFile(log + ".out");
        return readFile(log);
    }
    std::string playerId() const {
        return json::parse(readFile(data + "/score-service/player.json"), nullptr, false)
            .value("id", "");
    }
    std::vector<std::string> outbox() const {
        const std::string folder = data + "/score-service/outbox";
        return std::filesystem::is_directory(folder) ? bk::testing::listFolder(folder)
                                                     : std::vector<std::string>{};
    }
    // The record of the newest run kept.
    std::string newestRecord() const {
        const std::vector<std::string> kept = bk::testing::listFolder(data + "/runs");
        return kept.empty() ? std::string() : readFile(data + "/runs/" + kept.back());
    }

    const TempDir& dir;
    std::string data;
    std::string scripted;  // a script of touches in place of the takeover alone
    int runs = 0;
};

bool has(const std::string& log, const std::string& text) {
    return log.find(text) != std::string::npos;
}

void ticketedRunsAreAcceptedAndOnTheBoard(const std::string& db) {
    TempDir dir;
    Service service(db, dir);
    Device device(dir, "device", service.address());
    // The first start makes the player and draws the tickets while its run plays unticketed.
    const std::string first = device.play("pellix");
    EXPECT_TRUE(has(first, "scores: no pellix ticket ready")) << first;
    EXPECT_TRUE(has(first, "scores: a main ticket is ready")) << first;
    ASSERT_EQ(device.playerId().size(), 32u);
    EXPECT_TRUE(device.outbox().empty());

    for (const char* scene : {"pellix", "main"}) {
        SCOPED_TRACE(scene);
        const std::string log = device.play(scene);
        EXPECT_TRUE(has(log, std::string("scores: the ") + scene + " run plays ticket")) << log;
        EXPECT_TRUE(has(log, "was accepted")) << log;
        EXPECT_TRUE(device.outbox().empty());
        const std::string record = device.newestRecord();
        const json board = service.board(scene);
        ASSERT_EQ(board["top"].size(), 1u) << board;
        EXPECT_EQ(board["top"][0]["player"], device.playerId());
        EXPECT_EQ(board["top"][0]["score"], std::stoi(fieldOf(record, "score")));
    }

    // Rank on the game-over panel opens the service's board, with the player's row on it. With
    // no ticket ready the run plays from --seed, so its panel is up when the script taps Rank.
    std::filesystem::remove(device.data + "/score-service/tickets.json");
    device.scripted = dir / "rank.txt";
    writeFile(device.scripted,
              "600 down 0 160 100\n1100 up 0 160 100\n1150 down 0 160 67\n"
              "1151 up 0 160 67\n");
    const std::string ranked = device.play("main", 1400, {"--shot", "1390:" + (dir / "board.png")});
    EXPECT_TRUE(has(ranked, "scores: no main ticket ready")) << ranked;
    EXPECT_TRUE(has(ranked, "host: the service board of main")) << ranked;
    EXPECT_TRUE(has(ranked, "host: the all time board of main came: 1 in the top, the player's"))
        << ranked;
    EXPECT_FALSE(readFile(dir / "board.png").empty());
}

TEST(ScoreClientEndToEnd, TicketedRunsAreAcceptedAndOnTheBoard) {
    TempDir db;
    ticketedRunsAreAcceptedAndOnTheBoard(db / "scores.db");
}

TEST(ScoreClientEndToEnd, TicketedRunsAreAcceptedAndOnTheBoardOnPostgres) {
    bk::test::PgCluster cluster;
    if (!cluster.up()) GTEST_SKIP() << "no PostgreSQL to test on: " << cluster.why();
    const std::string db = cluster.freshDatabase();
    ASSERT_FALSE(db.empty());
    ticketedRunsAreAcceptedAndOnTheBoard(db);
}

int acceptedRuns(const std::string& db) {
    sqlite3* conn = nullptr;
    int count = -1;
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(conn, "SELECT COUNT(*) FROM runs", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            count = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(conn);
    return count;
}

TEST(ScoreClientEndToEnd, ARunEndedWhileTheServiceIsDownIsSentAtTheNextStartAndCountedOnce) {
    TempDir dir;
    const std::string db = dir / "scores.db";
    auto service = std::make_unique<Service>(db, dir);
    const int port = service->port();
    Device device(dir, "device", service->address());
    device.play("drimble");  // the player and tickets
    ASSERT_EQ(device.playerId().size(), 32u);

    service.reset();  // down
    const std::string down = device.play("drimble");
    EXPECT_TRUE(has(down, "scores: the drimble run plays ticket")) << down;
    EXPECT_TRUE(has(down, "was not taken")) << down;
    const std::vector<std::string> waiting = device.outbox();
    ASSERT_EQ(waiting.size(), 1u);
    const std::string entry = readFile(device.data + "/score-service/outbox/" + waiting[0]);

    service = std::make_unique<Service>(db, dir, port);
    ASSERT_EQ(service->port(), port);
    const std::string up = device.play("drimble", 30);  // no run of its own ends
    EXPECT_TRUE(has(up, "1 runs wait to be sent")) << up;
    EXPECT_TRUE(has(up, "scores: the drimble run")) << up;
    EXPECT_TRUE(has(up, "was accepted")) << up;
    EXPECT_TRUE(device.outbox().empty());
    EXPECT_EQ(service->board("drimble")["top"].size(), 1u);
    EXPECT_EQ(acceptedRuns(db), 1);

    // The same entry again (a reply lost after the service stored the run): the same answer,
    // and still one run.
    writeFile(device.data + "/score-service/outbox/" + waiting[0], entry);
    const std::string again = device.play("drimble", 30);
    EXPECT_TRUE(has(again, "was accepted")) << again;
    EXPECT_TRUE(device.outbox().empty());
    EXPECT_EQ(acceptedRuns(db), 1);
}

}  // namespace
