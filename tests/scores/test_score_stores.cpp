// The score store's behaviour, the same table for each store: SQLite on a scratch file and
// PostgreSQL on a throwaway cluster (skipped, saying why, where no server can be started).
// Then PostgreSQL alone: two connections racing on the same tickets.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <random>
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

// A Monday 00:00 UTC.
constexpr std::int64_t kWeek0 = 1'799'625'600;
static_assert(kWeek0 % bk::scores::kWeekSeconds == 4 * 86400);  // 1970-01-05 was a Monday

// What a board should show, worked out from the runs alone: each player's best at or after
// `since` (the highest score, then the earliest, then the lowest ticket), in board order.
struct ModelRun {
    std::string ticket, player, scene;
    std::int64_t score = 0, at = 0;
    std::optional<std::int64_t> ship;
};

Board modelBoard(const std::vector<ModelRun>& runs, const std::map<std::string, std::string>& names,
                 const std::string& scene, std::int64_t since, const std::string& player, int n) {
    std::map<std::string, const ModelRun*> best;
    for (const ModelRun& r : runs) {
        if (r.scene != scene || r.at < since) continue;
        const ModelRun*& b = best[r.player];
        if (!b || std::tie(r.score, b->at, b->ticket) > std::tie(b->score, r.at, r.ticket)) b = &r;
    }
    std::vector<const ModelRun*> order;
    for (const auto& [who, r] : best) order.push_back(r);
    std::sort(order.begin(), order.end(), [](const ModelRun* x, const ModelRun* y) {
        return std::tie(y->score, x->at, x->player) < std::tie(x->score, y->at, y->player);
    });
    std::vector<BoardRow> rows;
    for (std::size_t i = 0; i < order.size(); ++i) {
        BoardRow row;
        row.position = static_cast<std::int64_t>(i) + 1;
        row.rank =
            i > 0 && order[i]->score == order[i - 1]->score ? rows.back().rank : row.position;
        row.player = order[i]->player;
        const auto name = names.find(row.player);
        row.name = name == names.end() ? "" : name->second;
        row.score = order[i]->score;
        row.ship = order[i]->ship;
        rows.push_back(row);
    }
    Board b;
    for (std::size_t i = 0; i < rows.size() && i < static_cast<std::size_t>(n); ++i)
        b.top.push_back(rows[i]);
    for (const BoardRow& row : rows)
        if (row.player == player) b.mine = row;
    if (b.mine) {
        const std::int64_t from = std::max<std::int64_t>(1, b.mine->position - n / 2);
        for (const BoardRow& row : rows)
            if (row.position >= from && row.position < from + n) b.around.push_back(row);
    }
    return b;
}

std::string describe(const std::vector<BoardRow>& rows) {
    std::string out;
    for (const BoardRow& r : rows)
        out += std::to_string(r.rank) + "/" + std::to_string(r.position) + " " + r.player + " " +
               r.name + " " + std::to_string(r.score) + " ship " +
               (r.ship ? std::to_string(*r.ship) : "-") + "\n";
    return out;
}

void expectSameBoard(const Board& got, const Board& want, const std::string& what) {
    EXPECT_EQ(describe(got.top), describe(want.top)) << what;
    EXPECT_EQ(describe(got.around), describe(want.around)) << what;
    EXPECT_EQ(describe(got.mine ? std::vector<BoardRow>{*got.mine} : std::vector<BoardRow>{}),
              describe(want.mine ? std::vector<BoardRow>{*want.mine} : std::vector<BoardRow>{}))
        << what;
}

// Runs over three weeks with few distinct scores and times, so that ties of score, and of
// score and time, are common; two scenes; some runs on the last second of a week and the first
// of the next.
std::vector<ModelRun> tiedRuns(int players, int count) {
    std::mt19937 rng(5);
    std::vector<ModelRun> runs;
    for (int i = 0; i < count; ++i) {
        ModelRun r;
        r.ticket = "t" + std::to_string(1000 + i);
        r.player = "p" + std::to_string(10 + static_cast<int>(rng() % players));
        r.scene = rng() % 4 ? "pellix" : "main";
        r.score = static_cast<std::int64_t>(rng() % 8) * 100;
        const std::int64_t week = i * 3 / count;
        const std::int64_t slot = static_cast<std::int64_t>(rng() % 6);
        r.at = kWeek0 + week * kWeekSeconds +
               (slot == 0   ? 0
                : slot == 5 ? kWeekSeconds - 1
                            : slot * 86400);
        if (r.scene == "main") r.ship = static_cast<std::int64_t>(rng() % 4);
        runs.push_back(r);
    }
    return runs;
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

    void run(const ModelRun& r) { run(r.player, r.ticket, r.score, r.at, r.scene, r.ship); }

    // Every board the service can ask for of these runs (all time, and the week of the last
    // run), for every player and a few sizes, against the model.
    void expectBoardsOf(const std::vector<ModelRun>& runs,
                        const std::map<std::string, std::string>& names, const std::string& when) {
        std::vector<std::string> players{""};
        for (const ModelRun& r : runs) players.push_back(r.player);
        std::sort(players.begin(), players.end());
        players.erase(std::unique(players.begin(), players.end()), players.end());
        for (const char* scene : {"pellix", "main"})
            for (const std::int64_t since : {kAllTime, weekStart(runs.back().at)})
                for (const int n : {1, 4, 10})
                    for (const std::string& who : players)
                        expectSameBoard(store_->board(scene, since, who, n),
                                        modelBoard(runs, names, scene, since, who, n),
                                        when + " " + scene + " since " + std::to_string(since) +
                                            " n " + std::to_string(n) + " player " + who);
    }

    // A store of schema version 1 as that version made it, with these runs in it.
    std::string versionOne(const std::vector<ModelRun>& runs,
                           const std::map<std::string, std::string>& names);

    bk::testing::TempDir dir_;
    std::string where_;
    std::unique_ptr<ScoreStore> store_;
};

// Version 1's schema, as it made it.
constexpr const char* kSqliteVersionOne = R"(
CREATE TABLE schema_version (version INTEGER NOT NULL);
CREATE TABLE players (
    id TEXT PRIMARY KEY, salt TEXT NOT NULL, secret_hash TEXT NOT NULL, name TEXT,
    created INTEGER NOT NULL);
CREATE TABLE tickets (
    id TEXT PRIMARY KEY, player TEXT NOT NULL REFERENCES players(id), scene TEXT NOT NULL,
    seed INTEGER NOT NULL, expires INTEGER NOT NULL);
CREATE TABLE runs (
    ticket TEXT PRIMARY KEY REFERENCES tickets(id), player TEXT NOT NULL REFERENCES players(id),
    scene TEXT NOT NULL, score INTEGER NOT NULL, end_step INTEGER NOT NULL, ship INTEGER,
    record_random INTEGER NOT NULL, build TEXT NOT NULL, at INTEGER NOT NULL,
    record TEXT NOT NULL);
CREATE INDEX runs_by_scene ON runs (scene, at, score);
INSERT INTO schema_version (version) VALUES (1);
)";
constexpr const char* kPgVersionOne = R"(
CREATE TABLE schema_version (version INTEGER NOT NULL);
CREATE TABLE players (
    id TEXT COLLATE "C" PRIMARY KEY, salt TEXT NOT NULL, secret_hash TEXT NOT NULL, name TEXT,
    created BIGINT NOT NULL);
CREATE TABLE tickets (
    id TEXT COLLATE "C" PRIMARY KEY, player TEXT COLLATE "C" NOT NULL REFERENCES players(id),
    scene TEXT NOT NULL, seed BIGINT NOT NULL, expires BIGINT NOT NULL);
CREATE TABLE runs (
    ticket TEXT COLLATE "C" PRIMARY KEY REFERENCES tickets(id),
    player TEXT COLLATE "C" NOT NULL REFERENCES players(id), scene TEXT NOT NULL,
    score BIGINT NOT NULL, end_step BIGINT NOT NULL, ship BIGINT, record_random BIGINT NOT NULL,
    build TEXT NOT NULL, at BIGINT NOT NULL, record TEXT NOT NULL);
CREATE INDEX runs_by_scene_time ON runs (scene, at);
CREATE INDEX runs_by_scene_player ON runs (scene, player, score DESC, at);
INSERT INTO schema_version (version) VALUES (1);
)";

std::string ScoreStores::versionOne(const std::vector<ModelRun>& runs,
                                    const std::map<std::string, std::string>& names) {
    // Ids and names here are plain letters and digits: written into the SQL as they are.
    std::string sql = GetParam() == "postgresql" ? kPgVersionOne : kSqliteVersionOne;
    std::vector<std::string> players;
    for (const ModelRun& r : runs) players.push_back(r.player);
    std::sort(players.begin(), players.end());
    players.erase(std::unique(players.begin(), players.end()), players.end());
    for (const std::string& p : players) {
        const auto name = names.find(p);
        sql += "INSERT INTO players VALUES ('" + p + "', 's', 'h', " +
               (name == names.end() ? std::string("NULL") : "'" + name->second + "'") + ", 0);\n";
    }
    for (const ModelRun& r : runs) {
        sql += "INSERT INTO tickets VALUES ('" + r.ticket + "', '" + r.player + "', '" + r.scene +
               "', 7, 0);\n";
        sql += "INSERT INTO runs VALUES ('" + r.ticket + "', '" + r.player + "', '" + r.scene +
               "', " + std::to_string(r.score) + ", 1, " +
               (r.ship ? std::to_string(*r.ship) : std::string("NULL")) + ", 7, 'b1', " +
               std::to_string(r.at) + ", 'record');\n";
    }
    if (GetParam() == "postgresql") {
        const std::string where = cluster().freshDatabase();
        PGconn* conn = PQconnectdb(where.c_str());
        PGresult* r = PQexec(conn, sql.c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(conn);
        PQclear(r);
        PQfinish(conn);
        return where;
    }
    const std::string where = dir_.path() + "/version1.db";
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(where.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    return where;
}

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

TEST_P(ScoreStores, ABestIsKeptAsPlayersImproveTieAndANewWeekStarts) {
    player("ann", "Ann");
    player("bob", "Bob");
    player("cat", "Cat");
    const std::int64_t week1 = kWeek0 + kWeekSeconds;
    struct Want {
        const char* player;
        std::int64_t rank, score;
    };
    const auto expectTop = [&](std::int64_t since, std::vector<Want> want, const char* what) {
        const Board b = store_->board("pellix", since, "", 10);
        ASSERT_EQ(b.top.size(), want.size()) << what << "\n" << describe(b.top);
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(b.top[i].player, want[i].player) << what << " " << i;
            EXPECT_EQ(b.top[i].rank, want[i].rank) << what << " " << i;
            EXPECT_EQ(b.top[i].position, static_cast<std::int64_t>(i) + 1) << what << " " << i;
            EXPECT_EQ(b.top[i].score, want[i].score) << what << " " << i;
        }
    };
    run("ann", "a1", 500, week1 - 1);  // the week's last second
    run("bob", "b1", 500, week1);      // the next week's first
    run("cat", "c1", 500, week1);
    expectTop(kAllTime, {{"ann", 1, 500}, {"bob", 1, 500}, {"cat", 1, 500}}, "tied, all time");
    expectTop(kWeek0, {{"ann", 1, 500}, {"bob", 1, 500}, {"cat", 1, 500}}, "since week 0");
    expectTop(week1, {{"bob", 1, 500}, {"cat", 1, 500}}, "a new week");

    run("cat", "c2", 400, week1 + 10);  // not better: cat stays at 500, earlier
    run("bob", "b2", 500, week1 + 20);  // as good but later: bob keeps the first
    expectTop(week1, {{"bob", 1, 500}, {"cat", 1, 500}}, "no better");
    run("cat", "c3", 900, week1 + 30);  // cat improves
    expectTop(kAllTime, {{"cat", 1, 900}, {"ann", 2, 500}, {"bob", 2, 500}}, "improved");
    expectTop(week1, {{"cat", 1, 900}, {"bob", 2, 500}}, "improved this week");

    const Board b = store_->board("pellix", week1, "bob", 10);
    ASSERT_TRUE(b.mine);
    EXPECT_EQ(b.mine->rank, 2);
    EXPECT_EQ(b.mine->position, 2);
    EXPECT_FALSE(store_->board("pellix", week1, "ann", 10).mine);  // no run this week
    EXPECT_TRUE(store_->board("pellix", week1 + kWeekSeconds, "", 10).top.empty());

    // As good and as early: the lower ticket's run is the one shown, whichever came first.
    run("ann", "m2", 700, week1, "main", 1);
    run("ann", "m1", 700, week1, "main", 2);
    for (const std::int64_t since : {kAllTime, week1})
        EXPECT_EQ(store_->board("main", since, "", 1).top.at(0).ship, 2) << since;
}

// The boards as runs come in week by week, against the model, for every player and size: the
// ranks among ties, the rows around a player at the top, in the middle and at the end.
TEST_P(ScoreStores, BoardsFromTheBestRunsAreTheBoardsOfAllRuns) {
    const std::vector<ModelRun> all = tiedRuns(18, 150);
    std::map<std::string, std::string> names;
    std::vector<ModelRun> stored;
    for (const ModelRun& r : all) {
        if (!store_->player(r.player)) {
            const bool named = r.player.back() % 2 == 0;
            player(r.player, named ? ("N" + r.player).c_str() : nullptr);
            if (named) names[r.player] = "N" + r.player;
        }
        const bool weekEnds = !stored.empty() && weekStart(r.at) != weekStart(stored.back().at);
        if (weekEnds) expectBoardsOf(stored, names, "by " + stored.back().ticket);
        run(r);
        stored.push_back(r);
    }
    expectBoardsOf(stored, names, "all stored");
    // An older week with later runs after it counts those too, as `since` says.
    expectSameBoard(store_->board("pellix", kWeek0, "p11", 4),
                    modelBoard(stored, names, "pellix", kWeek0, "p11", 4), "since week 0");
}

// A version-1 store gets its best runs from its runs when it is opened, once.
TEST_P(ScoreStores, AVersionOneStoreIsMigratedWithItsBestRuns) {
    std::vector<ModelRun> runs = tiedRuns(12, 90);
    const std::map<std::string, std::string> names = {{"p10", "Ten"}, {"p13", "Thirteen"}};
    where_ = versionOne(runs, names);
    store_ = open();
    expectBoardsOf(runs, names, "migrated");
    // Runs stored after keep the best up; opening again migrates nothing twice.
    ModelRun next = runs.back();
    next.ticket = "t9999";
    next.score = 5000;
    store_->addTicket({next.ticket, next.player, next.scene, 7, 0});
    ASSERT_EQ(store_->addRun({next.ticket, next.player, next.scene, next.score, 1, next.ship, 7,
                              "b1", next.at, "record"}),
              StoreResult::Stored);
    runs.push_back(next);
    store_.reset();
    store_ = open();
    expectBoardsOf(runs, names, "after a new run");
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

// Two services store runs of one player at once: the best kept is the best of them all.
TEST_F(PgScoreStoreTest, TwoConnectionsStoringOnePlayersRunsAtOnceKeepTheBest) {
    constexpr int kRuns = 120;
    PgScoreStore a(where_), b(where_);
    a.addPlayer({"ann", "1", "2", std::nullopt});
    for (int i = 0; i < kRuns; ++i) a.addTicket({"t" + std::to_string(i), "ann", "pellix", 1, 0});
    // Scores rise and fall so that each writer often beats, and often loses to, the other's.
    const auto runFor = [](int i) {
        const std::int64_t score = (i * 37) % 101;
        return AcceptedRun{
            "t" + std::to_string(i),      "ann",   "pellix", score, 1, std::nullopt, 0, "b",
            kWeek0 + 100 + (i * 13) % 50, "record"};
    };
    std::atomic<int> ready{0};
    const auto submit = [&](PgScoreStore& store, int from) {
        ++ready;
        while (ready < 2) std::this_thread::yield();
        for (int i = from; i < kRuns; i += 2)
            EXPECT_EQ(guarded([&] { return store.addRun(runFor(i)); }), StoreResult::Stored) << i;
    };
    std::thread ta([&] { submit(a, 0); });
    std::thread tb([&] { submit(b, 1); });
    ta.join();
    tb.join();
    std::vector<ModelRun> runs;
    for (int i = 0; i < kRuns; ++i) {
        const AcceptedRun r = runFor(i);
        runs.push_back({r.ticket, r.player, r.scene, r.score, r.at, r.ship});
    }
    for (const std::int64_t since : {kAllTime, kWeek0})
        expectSameBoard(b.board("pellix", since, "ann", 10),
                        modelBoard(runs, {}, "pellix", since, "ann", 10), "raced");
    const Board kept = a.board("pellix", kAllTime, "", 1);
    ASSERT_EQ(kept.top.size(), 1u);
    EXPECT_EQ(kept.top[0].score, 100);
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
