// The score service's parts in process: display names, the rate limit's buckets, the store.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <string>
#include <vector>

#include "Names.h"
#include "RateLimit.h"
#include "SqliteScoreStore.h"
#include "support/files_test_util.h"

namespace {

TEST(ScoreNames, LettersDigitsAndSpacesOfAnyScript) {
    struct Case {
        std::string name;
        bool good;
    };
    const Case cases[] = {
        {"Ann", true},
        {"Zoë 42", true},
        {"李小龙", true},
        {"Ольга", true},
        {"مريم", true},
        {"नमस्ते", true},              // with combining vowel signs and a virama
        {"١٢٣", true},               // Arabic-Indic digits
        {"0123456789abcdef", true},  // 16 code points
        {"ééééééééééééééé", true},   // 16 code points, 32 bytes
        {"0123456789abcdefg", false},
        {"", false},
        {"   ", false},
        {"Ann\t", false},
        {"An\nn", false},
        {std::string("A\0b", 3), false},
        {"A\x7f", false},
        {"Ann\xc2\x85", false},  // a C1 control
        {"Zoe\xcc\x81", true},   // e and a combining accent
        {"\xcc\x81"
         "e",
         false},  // a mark with no letter before it
        {"Ann!", false},
        {"Ann'); --", false},
        {"a\xe2\x80\x8b"
         "b",
         false},                      // a zero-width space, not a letter
        {"\xf0\x9f\x98\x80", false},  // an emoji
        {"\xc3", false},              // cut short
        {"\xc0\xaf", false},          // overlong
        {"\xed\xa0\x80", false},      // a surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(bk::scores::nameProblem(c.name).empty(), c.good)
            << c.name << ": " << bk::scores::nameProblem(c.name);
}

TEST(ScoreRateLimit, ABurstThenOneAtTheRateForEachKey) {
    using Clock = bk::scores::RateLimit::Clock;
    bk::scores::RateLimit limit(60, 3);  // one a second, three at once
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.allow("a", t0)) << i;
    EXPECT_FALSE(limit.allow("a", t0));
    EXPECT_TRUE(limit.allow("b", t0));  // another key has its own bucket
    EXPECT_FALSE(limit.allow("a", t0 + std::chrono::milliseconds(900)));
    EXPECT_TRUE(limit.allow("a", t0 + std::chrono::milliseconds(1100)));
    EXPECT_FALSE(limit.allow("a", t0 + std::chrono::milliseconds(1200)));
    // A long rest fills the bucket to its burst, no further.
    const Clock::time_point later = t0 + std::chrono::hours(1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.allow("a", later)) << i;
    EXPECT_FALSE(limit.allow("a", later));
}

}  // namespace

namespace {

using bk::scores::AcceptedRun;
using bk::scores::SqliteScoreStore;
using bk::scores::StoreResult;

// A player with a name, one ticket and one run per score, all of `scene`, at time `at`.
std::vector<std::string> addRuns(SqliteScoreStore& store, const std::string& player,
                                 const std::string& name, const std::vector<std::int64_t>& scores,
                                 std::int64_t at, const std::string& scene = "pellix") {
    if (!store.player(player)) {
        store.addPlayer({player, "salt", "hash", std::nullopt});
        if (!name.empty()) {
            EXPECT_EQ(store.setName(player, name), StoreResult::Stored);
        }
    }
    static int made = 0;
    std::vector<std::string> tickets;
    for (const std::int64_t score : scores) {
        const std::string ticket = "t" + std::to_string(++made);
        tickets.push_back(ticket);
        store.addTicket({ticket, player, scene, 0x330e, at + 100});
        AcceptedRun run;
        run.ticket = ticket;
        run.player = player;
        run.scene = scene;
        run.score = score;
        run.at = at++;
        run.record = "record " + ticket;
        EXPECT_EQ(store.addRun(run), StoreResult::Stored);
    }
    return tickets;
}

std::vector<std::string> playersOf(const std::vector<bk::scores::BoardRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row.player + ":" + std::to_string(row.rank) + ":" +
                      std::to_string(row.score));
    return out;
}

TEST(ScoreStoreBoards, EachPlayersBestRankedWithTiesTheTopAndAroundThePlayer) {
    bk::testing::TempDir dir;
    SqliteScoreStore store(dir / "s.db");
    addRuns(store, "a", "Ann", {10, 50}, 1000);
    addRuns(store, "b", "", {40}, 1000);
    addRuns(store, "c", "Cy", {40, 5}, 2000);  // ties b, later
    addRuns(store, "d", "Di", {30}, 1000);
    addRuns(store, "e", "Ed", {20}, 1000);
    addRuns(store, "x", "Xi", {999}, 1000, "drimble");  // another scene

    const bk::scores::Board all = store.board("pellix", INT64_MIN, "d", 2);
    EXPECT_EQ(playersOf(all.top), (std::vector<std::string>{"a:1:50", "b:2:40"}));
    ASSERT_TRUE(all.mine);
    EXPECT_EQ(all.mine->rank, 4);
    EXPECT_EQ(playersOf(all.around), (std::vector<std::string>{"c:2:40", "d:4:30"}));
    EXPECT_EQ(store.board("pellix", INT64_MIN, "", 10).top.size(), 5u);
    EXPECT_FALSE(store.board("pellix", INT64_MIN, "nobody", 10).mine);
    EXPECT_EQ(store.board("pellix", INT64_MIN, "a", 10).top[1].name, "");  // b has no name

    // Since a time: only the runs from then, each player's best among them.
    const bk::scores::Board later = store.board("pellix", 2000, "c", 10);
    EXPECT_EQ(playersOf(later.top), (std::vector<std::string>{"c:1:40"}));
}

TEST(ScoreStore, ATicketTakesOneRunAndWhatIsStoredOutlivesTheConnection) {
    bk::testing::TempDir dir;
    std::string ticket;
    {
        SqliteScoreStore store(dir / "s.db");
        ticket = addRuns(store, "a", "Ann", {10}, 1000).front();
        AcceptedRun run = *store.runOf(ticket);
        EXPECT_EQ(store.addRun(run), StoreResult::SameAgain);
        run.record = "another record";
        run.score = 99;
        EXPECT_EQ(store.addRun(run), StoreResult::TicketUsed);
    }
    SqliteScoreStore reopened(dir / "s.db");
    ASSERT_TRUE(reopened.runOf(ticket));
    EXPECT_EQ(reopened.runOf(ticket)->score, 10);
    EXPECT_EQ(reopened.board("pellix", INT64_MIN, "", 10).top.size(), 1u);
    EXPECT_EQ(reopened.player("a")->name, "Ann");
    EXPECT_EQ(reopened.setName("a", "Bo"), StoreResult::NameAlreadySet);
    EXPECT_EQ(reopened.setName("zz", "Bo"), StoreResult::NoSuchPlayer);
}

TEST(ScoreStore, AFileOfANewerSchemaOrNotADatabaseIsRefused) {
    bk::testing::TempDir dir;
    { SqliteScoreStore store(dir / "s.db"); }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "s.db").c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    EXPECT_THROW(SqliteScoreStore(dir / "s.db"), bk::scores::StoreError);
    bk::testing::writeFile(dir / "junk.db", std::string(8192, 'j'));
    EXPECT_THROW(SqliteScoreStore(dir / "junk.db"), bk::scores::StoreError);
}

}  // namespace
