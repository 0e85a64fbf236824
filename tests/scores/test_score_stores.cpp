// The score store's behaviour, the same table for each store: SQLite on a scratch file and
// PostgreSQL on a throwaway cluster (skipped, saying why, where no server can be started).
// Then PostgreSQL alone: two connections racing on the same tickets.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PgCluster.h"
#include "PgScoreStore.h"
#include "SqliteScoreStore.h"
#include "support/files_test_util.h"

namespace {

using namespace bk::scores;

// One cluster for the test process, started on first use, stopped and deleted at exit.
bk::test::PgCluster& cluster() {
    static bk::test::PgCluster c;
    return c;
}

class ScoreStores : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgresql") {
            if (!cluster().up()) GTEST_SKIP() << "no PostgreSQL to test on: " << cluster().why();
            where_ = cluster().freshDatabase();
            ASSERT_FALSE(where_.empty()) << "cannot make a database";
        } else {
            where_ = dir_.path() + "/scores.db";
        }
        store_ = open();
    }

    std::unique_ptr<ScoreStore> open() const {
        if (GetParam() == "postgresql") return std::make_unique<PgScoreStore>(where_);
        return std::make_unique<SqliteScoreStore>(where_);
    }

    void player(const std::string& id, const char* name = nullptr) {
        store_->addPlayer({id, "5a17", "ha5h", std::nullopt});
        if (name) {
            ASSERT_EQ(store_->setName(id, name), StoreResult::Stored);
        }
    }

    // A ticket and its run in one go.
    void run(const std::string& who, const std::string& ticket, std::int64_t score, std::int64_t at,
             const std::string& scene = "pellix", std::optional<std::int64_t> ship = std::nullopt) {
        store_->addTicket({ticket, who, scene, 7, at + 3600});
        AcceptedRun r;
        r.ticket = ticket;
        r.player = who;
        r.scene = scene;
        r.score = score;
        r.ship = ship;
        r.at = at;
        r.build = "b1";
        r.record = "record of " + ticket;
        ASSERT_EQ(store_->addRun(r), StoreResult::Stored) << ticket;
    }

    bk::testing::TempDir dir_;
    std::string where_;
    std::unique_ptr<ScoreStore> store_;
};

TEST_P(ScoreStores, PlayersAndTheirNameSetOnce) {
    store_->addPlayer({"p1", "00ff", "abcd", std::nullopt});
    EXPECT_THROW(store_->addPlayer({"p1", "11", "22", std::nullopt}), StoreError);
    const std::optional<Player> p = store_->player("p1");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->salt, "00ff");
    EXPECT_EQ(p->secretHash, "abcd");
    EXPECT_FALSE(p->name);
    EXPECT_FALSE(store_->player("p2"));

    EXPECT_EQ(store_->setName("p1", "李小龙 Zoë"), StoreResult::Stored);
    EXPECT_EQ(store_->setName("p1", "Other"), StoreResult::NameAlreadySet);
    EXPECT_EQ(store_->setName("p2", "Ann"), StoreResult::NoSuchPlayer);
    EXPECT_EQ(store_->player("p1")->name, "李小龙 Zoë");
    // Values are values: quotes and SQL in them are stored as text.
    store_->addPlayer({"p'; DROP TABLE players; --", "1", "2", std::nullopt});
    EXPECT_TRUE(store_->player("p'; DROP TABLE players; --"));
    EXPECT_TRUE(store_->player("p1"));
}

TEST_P(ScoreStores, ATicketTakesOneRunAndTheSameAgainIsTheSameAnswer) {
    player("p1");
    // Generator states use all 64 bits.
    store_->addTicket({"t1", "p1", "pellix", 0xfedcba9876543210ULL, 1234});
    EXPECT_THROW(store_->addTicket({"t1", "p1", "pellix", 1, 1}), StoreError);
    const std::optional<Ticket> t = store_->ticket("t1");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->player, "p1");
    EXPECT_EQ(t->scene, "pellix");
    EXPECT_EQ(t->seed, 0xfedcba9876543210ULL);
    EXPECT_EQ(t->expires, 1234);
    EXPECT_FALSE(store_->ticket("t2"));
    EXPECT_FALSE(store_->runOf("t1"));

    AcceptedRun r{"t1",
                  "p1",
                  "pellix",
                  4200,
                  9000,
                  3,
                  0x8000000000000001ULL,
                  "b7",
                  1000,
                  "the record\nwith lines"};
    EXPECT_EQ(store_->addRun(r), StoreResult::Stored);
    EXPECT_EQ(store_->addRun(r), StoreResult::SameAgain);
    AcceptedRun other = r;
    other.record = "another record";
    other.score = 9999;
    EXPECT_EQ(store_->addRun(other), StoreResult::TicketUsed);
    AcceptedRun noTicket = r;
    noTicket.ticket = "t-none";
    EXPECT_EQ(store_->addRun(noTicket), StoreResult::TicketUsed);
    EXPECT_FALSE(store_->runOf("t-none"));

    const std::optional<AcceptedRun> kept = store_->runOf("t1");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->player, "p1");
    EXPECT_EQ(kept->score, 4200);
    EXPECT_EQ(kept->endStep, 9000);
    EXPECT_EQ(kept->ship, 3);
    EXPECT_EQ(kept->recordRandom, 0x8000000000000001ULL);
    EXPECT_EQ(kept->build, "b7");
    EXPECT_EQ(kept->at, 1000);
    EXPECT_EQ(kept->record, "the record\nwith lines");

    // A second store on the same data sees it all, and the schema is not made twice.
    store_.reset();
    store_ = open();
    EXPECT_EQ(store_->runOf("t1")->score, 4200);
    EXPECT_EQ(store_->addRun(r), StoreResult::SameAgain);
}

TEST_P(ScoreStores, BoardsRankEachPlayersBestAndEqualScoresShareARank) {
    player("ann", "Ann");
    player("bob", "Bob");
    player("cat");  // no name: an empty one on the board
    player("dan", "Dan");
    run("ann", "a1", 500, 100);
    run("ann", "a2", 900, 200, "pellix", 2);  // her best, with its ship
    run("ann", "a3", 700, 300);
    run("bob", "b1", 800, 150);
    run("cat", "c1", 800, 120);  // as much as bob, earlier: the same rank, placed first
    run("dan", "d1", 100, 50);
    run("dan", "d2", 5000, 250, "other");  // another scene counts only there

    const Board all = store_->board("pellix", INT64_MIN, "", 10);
    struct Row {
        std::int64_t rank, position;
        const char* player;
        const char* name;
        std::int64_t score;
    };
    const Row want[] = {{1, 1, "ann", "Ann", 900},
                        {2, 2, "cat", "", 800},
                        {2, 3, "bob", "Bob", 800},
                        {4, 4, "dan", "Dan", 100}};
    ASSERT_EQ(all.top.size(), std::size(want));
    for (std::size_t i = 0; i < all.top.size(); ++i) {
        const BoardRow& got = all.top[i];
        EXPECT_EQ(got.rank, want[i].rank) << i;
        EXPECT_EQ(got.position, want[i].position) << i;
        EXPECT_EQ(got.player, want[i].player) << i;
        EXPECT_EQ(got.name, want[i].name) << i;
        EXPECT_EQ(got.score, want[i].score) << i;
    }
    EXPECT_EQ(all.top[0].ship, 2);
    EXPECT_FALSE(all.top[1].ship);
    EXPECT_FALSE(all.mine);

    // Since a time (the service's week start): only runs from then, each player's best of those.
    const Board recent = store_->board("pellix", 200, "bob", 10);
    ASSERT_EQ(recent.top.size(), 1u);
    EXPECT_EQ(recent.top[0].player, "ann");
    EXPECT_EQ(recent.top[0].score, 900);
    EXPECT_FALSE(recent.mine);  // bob's run is older
    EXPECT_TRUE(recent.around.empty());
    const Board later = store_->board("pellix", 250, "", 10);
    ASSERT_EQ(later.top.size(), 1u);
    EXPECT_EQ(later.top[0].score, 700);

    const Board other = store_->board("other", INT64_MIN, "dan", 10);
    ASSERT_EQ(other.top.size(), 1u);
    EXPECT_EQ(other.top[0].score, 5000);
    ASSERT_TRUE(other.mine);
    EXPECT_EQ(other.mine->rank, 1);
    EXPECT_TRUE(store_->board("none", INT64_MIN, "dan", 10).top.empty());
}

TEST_P(ScoreStores, ThePlayersPlaceAndTheRowsAroundIt) {
    // p01 scores most; p12 least.
    for (int i = 1; i <= 12; ++i) {
        const std::string id = (i < 10 ? "p0" : "p") + std::to_string(i);
        player(id);
        run(id, "t" + id, 1000 - i * 10, 100 + i);
    }
    const Board b = store_->board("pellix", INT64_MIN, "p09", 4);
    ASSERT_EQ(b.top.size(), 4u);
    EXPECT_EQ(b.top.back().player, "p04");
    ASSERT_TRUE(b.mine);
    EXPECT_EQ(b.mine->position, 9);
    EXPECT_EQ(b.mine->rank, 9);
    std::vector<std::string> around;
    for (const BoardRow& r : b.around) around.push_back(r.player);
    EXPECT_EQ(around, (std::vector<std::string>{"p07", "p08", "p09", "p10"}));

    // Near the top the rows start at the first; near the end they stop at the last.
    const Board top = store_->board("pellix", INT64_MIN, "p01", 4);
    ASSERT_EQ(top.around.size(), 4u);
    EXPECT_EQ(top.around.front().position, 1);
    const Board last = store_->board("pellix", INT64_MIN, "p12", 4);
    ASSERT_EQ(last.around.size(), 3u);  // 10, 11, 12
    EXPECT_EQ(last.around.back().player, "p12");
    // A player with no run has no place.
    player("p13");
    const Board none = store_->board("pellix", INT64_MIN, "p13", 4);
    EXPECT_FALSE(none.mine);
    EXPECT_TRUE(none.around.empty());
}

INSTANTIATE_TEST_SUITE_P(, ScoreStores, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// A thread's store error as a failure of the test, not the end of the process.
template <typename F>
auto guarded(F f) -> decltype(f()) {
    try {
        return f();
    } catch (const StoreError& e) {
        ADD_FAILURE() << e.what();
        return {};
    }
}

class PgScoreStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cluster().up()) GTEST_SKIP() << "no PostgreSQL to test on: " << cluster().why();
        where_ = cluster().freshDatabase();
        ASSERT_FALSE(where_.empty());
    }
    std::string where_;
};

// Two service processes share one database: each makes the schema at start, and both take runs
// for the same tickets at once. Each ticket keeps one run; the loser hears what SQLite says.
TEST_F(PgScoreStoreTest, TwoConnectionsRacingOnTheSameTicketsCountEachRunOnce) {
    constexpr int kTickets = 150;
    std::unique_ptr<PgScoreStore> a, b;
    {
        std::thread ta(
            [&] { a = guarded([&] { return std::make_unique<PgScoreStore>(where_); }); });
        std::thread tb(
            [&] { b = guarded([&] { return std::make_unique<PgScoreStore>(where_); }); });
        ta.join();
        tb.join();
    }
    ASSERT_TRUE(a && b);
    a->addPlayer({"ann", "1", "2", std::nullopt});
    b->addPlayer({"bob", "1", "2", std::nullopt});
    for (int i = 0; i < kTickets; ++i)
        (i % 2 ? a : b)
            ->addTicket({"t" + std::to_string(i), i % 3 ? "ann" : "bob", "pellix", 1, 1 << 30});
    auto runFor = [](int i, const char* by) {
        AcceptedRun r{"t" + std::to_string(i),
                      i % 3 ? "ann" : "bob",
                      "pellix",
                      i,
                      1,
                      std::nullopt,
                      0,
                      "b",
                      100 + i,
                      "record " + std::to_string(i)};
        // Every third ticket: the two submit different records for it.
        if (i % 3 == 0) r.record += by;
        return r;
    };
    std::vector<StoreResult> fromA(kTickets), fromB(kTickets);
    std::atomic<int> ready{0};
    auto submitAll = [&](PgScoreStore& store, std::vector<StoreResult>& out, const char* by) {
        ++ready;
        while (ready < 2) std::this_thread::yield();
        for (int i = 0; i < kTickets; ++i)
            out[static_cast<std::size_t>(i)] = guarded([&] { return store.addRun(runFor(i, by)); });
    };
    std::thread ta([&] { submitAll(*a, fromA, "a"); });
    std::thread tb([&] { submitAll(*b, fromB, "b"); });
    ta.join();
    tb.join();

    for (int i = 0; i < kTickets; ++i) {
        const StoreResult x = fromA[static_cast<std::size_t>(i)];
        const StoreResult y = fromB[static_cast<std::size_t>(i)];
        EXPECT_EQ((x == StoreResult::Stored) + (y == StoreResult::Stored), 1) << i;
        const StoreResult loser = x == StoreResult::Stored ? y : x;
        EXPECT_EQ(loser, i % 3 == 0 ? StoreResult::TicketUsed : StoreResult::SameAgain) << i;
        const std::optional<AcceptedRun> kept = a->runOf("t" + std::to_string(i));
        ASSERT_TRUE(kept) << i;
        EXPECT_EQ(kept->record, runFor(i, x == StoreResult::Stored ? "a" : "b").record) << i;
    }

    PGconn* conn = PQconnectdb(where_.c_str());
    PGresult* count = PQexec(conn, "SELECT count(*) FROM runs");
    ASSERT_EQ(PQresultStatus(count), PGRES_TUPLES_OK) << PQerrorMessage(conn);
    EXPECT_EQ(std::string(PQgetvalue(count, 0, 0)), std::to_string(kTickets));
    PQclear(count);
    PQfinish(conn);

    const Board fromAView = a->board("pellix", INT64_MIN, "ann", 10);
    const Board fromBView = b->board("pellix", INT64_MIN, "ann", 10);
    ASSERT_EQ(fromAView.top.size(), 2u);
    ASSERT_EQ(fromBView.top.size(), fromAView.top.size());
    for (std::size_t i = 0; i < fromAView.top.size(); ++i) {
        EXPECT_EQ(fromAView.top[i].player, fromBView.top[i].player);
        EXPECT_EQ(fromAView.top[i].score, fromBView.top[i].score);
    }
    EXPECT_EQ(fromAView.top[0].score, kTickets - 1);
}

TEST_F(PgScoreStoreTest, ANewerSchemaAndAnUnreachableServerAreRefusedInOneLine) {
    { PgScoreStore make(where_); }
    PGconn* conn = PQconnectdb(where_.c_str());
    PQclear(PQexec(conn, "INSERT INTO schema_version (version) VALUES (99)"));
    PQfinish(conn);
    try {
        PgScoreStore store(where_);
        ADD_FAILURE() << "a newer schema was taken";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("schema version 99"), std::string::npos) << e.what();
    }
    try {
        PgScoreStore store("postgresql://nobody:secret-word@127.0.0.1:1/none?connect_timeout=2");
        ADD_FAILURE() << "connected to nothing";
    } catch (const StoreError& e) {
        const std::string why = e.what();
        EXPECT_NE(why.find("cannot connect to PostgreSQL"), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
        EXPECT_EQ(why.find("secret-word"), std::string::npos) << why;
    }
}

// The server ends the session (a restart, an administrator): the call that meets it fails, the
// store reconnects on the next one with its statements prepared again.
TEST_F(PgScoreStoreTest, ALostConnectionIsOpenedAgain) {
    PgScoreStore store(where_);
    store.addPlayer({"p1", "1", "2", std::nullopt});
    PGconn* admin = PQconnectdb(where_.c_str());
    PGresult* ended = PQexec(admin,
                             "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                             "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    ASSERT_EQ(PQresultStatus(ended), PGRES_TUPLES_OK) << PQerrorMessage(admin);
    EXPECT_EQ(PQntuples(ended), 1);
    PQclear(ended);
    PQfinish(admin);
    EXPECT_THROW(store.player("p1"), StoreError);
    ASSERT_TRUE(store.player("p1"));
    EXPECT_EQ(store.setName("p1", "Ann"), StoreResult::Stored);
    EXPECT_EQ(store.board("pellix", INT64_MIN, "p1", 10).top.size(), 0u);
}

}  // namespace
