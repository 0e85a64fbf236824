// brakkel-scores on PostgreSQL: two service processes on one database take the same tickets'
// runs at once and count each once; a server that cannot be reached is one line and exit 2.
#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "PgCluster.h"
#include "ServiceProcess.h"
#include "support/RunHost.h"
#include "support/files_test_util.h"

namespace {

using bk::testing::readFile;
using bk::testing::TempDir;
using nlohmann::json;

// A pellix run the bot played, ended by a finger at `takeOver`; started from generator state
// 330e, which the services are told to put in their tickets.
std::string playPellix(const TempDir& dir, int takeOver) {
    const std::string name = "pellix-" + std::to_string(takeOver);
    bk::testing::writeFile(dir / (name + ".txt"), std::to_string(takeOver) + " down 0 160 100\n");
    const std::string data = dir / (name + "-data");
    bk::testing::Launch launch = bk::testing::hostLaunch(
        {"--headless", "--autoplay", "--seed", "3", "--scene", "pellix", "--size", "320x480",
         "--frames", "1200", "--input", dir / (name + ".txt"), "--data", data},
        dir / (name + ".out"));
    launch.env["BRAKKEL_DRAW"] = "shots";
    EXPECT_TRUE(bk::testing::run(launch).ok()) << readFile(dir / (name + ".out"));
    const std::vector<std::string> runs = std::filesystem::is_directory(data + "/runs")
                                              ? bk::testing::listFolder(data + "/runs")
                                              : std::vector<std::string>{};
    EXPECT_EQ(runs.size(), 1u);
    return runs.empty() ? std::string() : readFile(data + "/runs/" + runs.front());
}

// A service on `db` whose tickets carry generator state 330e, with no rate limit to speak of.
struct Service : bk::test::ServiceProcess {
    Service(const std::string& db, const TempDir& dir, const std::string& name)
        : ServiceProcess(db, dir.path(), dir / (name + ".out"),
                         {"--test-ticket-state", "330e", "--player-rate", "10000", "--player-burst",
                          "10000"}) {}

    json send(const std::string& method, const std::string& path, const std::string& body = {},
              const httplib::Headers& headers = {}, int* status = nullptr) const {
        httplib::Client http("127.0.0.1", port());
        http.set_read_timeout(120, 0);
        httplib::Result r = method == "POST"
                                ? http.Post(path.c_str(), headers, body, "application/json")
                                : http.Get(path.c_str(), headers);
        if (status) *status = r ? r->status : 0;
        return r ? json::parse(r->body, nullptr, false) : json();
    }
};

TEST(ScoresOnPostgres, TwoServicesOnOneDatabaseCountEachAcceptedRunOnce) {
    bk::test::PgCluster cluster;
    if (!cluster.up()) GTEST_SKIP() << "no PostgreSQL to test on: " << cluster.why();
    const std::string db = cluster.freshDatabase();
    ASSERT_FALSE(db.empty());
    TempDir dir;
    const std::string record = playPellix(dir, 600);
    const std::string other = playPellix(dir, 500);
    ASSERT_FALSE(record.empty());
    ASSERT_NE(record, other);

    const Service a(db, dir, "a"), b(db, dir, "b");
    ASSERT_TRUE(a.port() && b.port());
    const json made = a.send("POST", "/v1/players");
    ASSERT_TRUE(made.contains("id")) << made;
    const httplib::Headers auth = {{"X-Player-Id", made["id"]},
                                   {"X-Player-Secret", made["secret"]}};
    // Tickets drawn from either service; the last one gets a different record from each.
    constexpr int kTickets = 4;
    std::vector<std::string> tickets;
    for (int i = 0; i < kTickets; ++i) {
        const json t = (i % 2 ? b : a).send("POST", "/v1/tickets", R"({"scene":"pellix"})", auth);
        ASSERT_TRUE(t.contains("ticket")) << t;
        tickets.push_back(t["ticket"]);
    }
    auto body = [&](int i, const std::string& rec) {
        return json{{"ticket", tickets[static_cast<std::size_t>(i)]}, {"record", rec}}.dump();
    };
    std::vector<json> fromA(kTickets), fromB(kTickets);
    std::vector<int> statusA(kTickets), statusB(kTickets);
    {
        std::vector<std::thread> submitters;
        for (int i = 0; i < kTickets; ++i) {
            const auto k = static_cast<std::size_t>(i);
            submitters.emplace_back([&, i, k] {
                fromA[k] = a.send("POST", "/v1/runs", body(i, record), auth, &statusA[k]);
            });
            submitters.emplace_back([&, i, k] {
                fromB[k] = b.send("POST", "/v1/runs", body(i, i == kTickets - 1 ? other : record),
                                  auth, &statusB[k]);
            });
        }
        for (std::thread& t : submitters) t.join();
    }
    for (std::size_t i = 0; i + 1 < kTickets; ++i) {
        EXPECT_EQ(statusA[i], 200) << fromA[i] << a.log();
        EXPECT_EQ(statusB[i], 200) << fromB[i] << b.log();
        EXPECT_EQ(fromA[i], fromB[i]) << i;  // the same run again is the same answer
    }
    const std::size_t last = kTickets - 1;
    EXPECT_EQ((statusA[last] == 200) + (statusB[last] == 200), 1) << fromA[last] << fromB[last];
    EXPECT_EQ((statusA[last] == 409) + (statusB[last] == 409), 1) << fromA[last] << fromB[last];

    PGconn* conn = PQconnectdb(db.c_str());
    PGresult* count = PQexec(conn, "SELECT count(*), count(DISTINCT ticket) FROM runs");
    ASSERT_EQ(PQresultStatus(count), PGRES_TUPLES_OK) << PQerrorMessage(conn);
    EXPECT_EQ(std::string(PQgetvalue(count, 0, 0)), std::to_string(kTickets));
    EXPECT_EQ(std::string(PQgetvalue(count, 0, 1)), std::to_string(kTickets));
    PQclear(count);
    PQfinish(conn);

    for (const char* period : {"all", "week"}) {
        const std::string query = std::string("/v1/boards/pellix?period=") + period +
                                  "&player=" + made["id"].get<std::string>();
        const json boardA = a.send("GET", query);
        EXPECT_EQ(boardA, b.send("GET", query));
        ASSERT_EQ(boardA["top"].size(), 1u) << boardA;
        EXPECT_EQ(boardA["mine"]["player"], made["id"]);
    }
}

TEST(ScoresOnPostgres, AServerThatCannotBeReachedIsOneLineAndExitTwo) {
    TempDir dir;
    const bk::testing::Launch launch = bk::test::ServiceProcess::launch(
        "postgresql://scores:hidden-word@127.0.0.1:1/scores?connect_timeout=2", dir.path(),
        dir / "out");
    const bk::testing::Ended ended = bk::testing::run(launch);
    EXPECT_TRUE(ended.exited && ended.code == 2) << ended;
    const std::string err = readFile(dir / "out.err");
    EXPECT_EQ(err.find("brakkel-scores: score store: cannot connect to PostgreSQL"), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.find("hidden-word"), std::string::npos) << err;
    EXPECT_TRUE(readFile(dir / "out").empty());
}

}  // namespace
