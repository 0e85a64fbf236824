/*
 * Keeps players, tickets and runs in an SQLite file through one connection, which a mutex gives to
 * one call at a time. Statements and transactions are closed by destructors, so an early return or
 * an exception leaves none open. Storing a run also updates `best`, which has a row per scene and
 * player for all time and for each week played, in the same transaction. board() reads those rows
 * where they can answer and otherwise ranks the runs themselves. Both ways use one order: higher
 * score, then earlier time, then lower player id.
 */
#include "SqliteScoreStore.h"

#include <sqlite3.h>

#include <algorithm>

namespace bk::scores {

namespace {

// One prepared statement, its values bound by position from 1.
class Statement {
public:
    // Compiles just the first statement in `sql`, so a text with several, such as kSchema, goes
    // through exec() instead. SQLite keeps its own copy of the SQL, which lets callers pass the
    // c_str() of a temporary.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw StoreError(std::string("score store: ") + sqlite3_errmsg(db));
    }
    // A statement left open would make sqlite3_close refuse to close the connection.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_TRANSIENT makes SQLite copy the text, so the argument may be gone before step(). The
    // length is passed, so a zero byte inside does not cut the value short.
    Statement& bind(int i, const std::string& text) {
        check(sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int i, std::int64_t value) {
        check(sqlite3_bind_int64(stmt_, i, value));
        return *this;
    }
    // An empty optional is stored as NULL, which maybe() reads back as empty; 0 stays 0.
    Statement& bind(int i, const std::optional<std::int64_t>& value) {
        check(value ? sqlite3_bind_int64(stmt_, i, *value) : sqlite3_bind_null(stmt_, i));
        return *this;
    }

    // True while there is a row; false when done.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StoreError(std::string("score store: ") + sqlite3_errmsg(db_));
    }
    // Runs a write; false if it broke a uniqueness rule.
    bool write() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_DONE) return true;
        // The low byte is the primary result code, so this takes in NOT NULL and foreign key
        // failures as well as duplicates. The caller decides what false means.
        if ((rc & 0xff) == SQLITE_CONSTRAINT) return false;
        throw StoreError(std::string("score store: ") + sqlite3_errmsg(db_));
    }

    std::string text(int col) const {
        // Fetched before its length, so that the length counts the UTF-8 form. The bytes are
        // copied because the pointer does not outlive the next step. NULL reads as an empty
        // string; isNull() tells them apart.
        const unsigned char* t = sqlite3_column_text(stmt_, col);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string();
    }
    std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    std::optional<std::int64_t> maybe(int col) const {
        if (isNull(col)) return std::nullopt;
        return integer(col);
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) throw StoreError(std::string("score store: ") + sqlite3_errmsg(db_));
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Rolls back unless committed.
class Transaction {
public:
    // IMMEDIATE takes the write lock at the start, so what a method reads before it writes cannot
    // be changed by another connection in between. Threads need the mutex besides: a second BEGIN
    // on this connection would fail.
    explicit Transaction(sqlite3* db) : db_(db) { run("BEGIN IMMEDIATE"); }
    ~Transaction() {
        // Reached on an early return, an exception or a failed COMMIT. Statements declared after
        // the transaction are finalized before this runs.
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        run("COMMIT");
        done_ = true;
    }

private:
    void run(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw StoreError(std::string("score store: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    bool done_ = false;
};

// A read's snapshot: the statements in it see one state of the file.
class ReadTransaction {
public:
    // A plain BEGIN takes no lock yet; the snapshot starts with the first SELECT.
    explicit ReadTransaction(sqlite3* db) : db_(db) {
        if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw StoreError(std::string("score store: ") + sqlite3_errmsg(db_));
    }
    ~ReadTransaction() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* db_;
};

// Run at each open, hence IF NOT EXISTS. The references set the order of writes: player, ticket,
// run. The primary key of `runs` allows a ticket one run. `since` in `best` is kAllTime or the
// Monday a week starts on.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS players (
    id TEXT PRIMARY KEY, salt TEXT NOT NULL, secret_hash TEXT NOT NULL, name TEXT,
    created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tickets (
    id TEXT PRIMARY KEY, player TEXT NOT NULL REFERENCES players(id), scene TEXT NOT NULL,
    seed INTEGER NOT NULL, expires INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS runs (
    ticket TEXT PRIMARY KEY REFERENCES tickets(id), player TEXT NOT NULL REFERENCES players(id),
    scene TEXT NOT NULL, score INTEGER NOT NULL, end_step INTEGER NOT NULL, ship INTEGER,
    record_random INTEGER NOT NULL, build TEXT NOT NULL, at INTEGER NOT NULL,
    record TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS runs_by_scene ON runs (scene, at, score);
CREATE TABLE IF NOT EXISTS best (
    scene TEXT NOT NULL, since INTEGER NOT NULL, player TEXT NOT NULL REFERENCES players(id),
    score INTEGER NOT NULL, at INTEGER NOT NULL, ticket TEXT NOT NULL, ship INTEGER,
    PRIMARY KEY (scene, since, player)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS best_ranked ON best (scene, since, score DESC, at, player);
-- A player's rank counts the rows scoring more: a narrow index makes that count cheap.
CREATE INDEX IF NOT EXISTS best_by_score ON best (scene, since, score);
)";

// Each player's best run per scene, all time (since ?1) and per week (since its start), from
// `runs`: version 1 kept no such table. Ties as on the board: the earlier, then the lower ticket.
constexpr const char* kFillBest = R"(
INSERT INTO best (scene, since, player, score, at, ticket, ship)
SELECT scene, since, player, score, at, ticket, ship FROM (
    SELECT *, ROW_NUMBER() OVER (PARTITION BY scene, since, player
                                 ORDER BY score DESC, at ASC, ticket ASC) AS k
    FROM (SELECT scene, ?1 AS since, player, score, at, ticket, ship FROM runs
          UNION ALL
          SELECT scene, (day - ((day + 3) % 7 + 7) % 7) * 86400, player, score, at, ticket, ship
          FROM (SELECT *, (at - ((at % 86400) + 86400) % 86400) / 86400 AS day FROM runs)))
WHERE k = 1
)";

// A stored run becomes its player's best of the period if it beats the one kept.
constexpr const char* kKeepBest = R"(
INSERT INTO best (scene, since, player, score, at, ticket, ship)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)
ON CONFLICT (scene, since, player) DO UPDATE
SET score = excluded.score, at = excluded.at, ticket = excluded.ticket, ship = excluded.ship
WHERE excluded.score > best.score OR (excluded.score = best.score AND
      (excluded.at < best.at OR (excluded.at = best.at AND excluded.ticket < best.ticket)))
)";

// Rows of `best` in board order; ?1 scene, ?2 since.
constexpr const char* kBestRows = R"(
SELECT b.player, COALESCE(p.name, ''), b.score, b.ship, b.at
FROM best b JOIN players p ON p.id = b.player WHERE b.scene = ?1 AND b.since = ?2 )";
// Ranked above the row ?3 score, ?4 at, ?5 player (and, for "at or below", its negation).
constexpr const char* kAbove =
    "AND b.score >= ?3 AND NOT (b.score = ?3 AND (b.at > ?4 OR (b.at = ?4 AND b.player >= ?5))) ";
// The row given by ?3 to ?5 passes here and fails kAbove, so the two split the board with no row
// lost or doubled. Against 40 points at time 7 by player "b", the same score and time by "a" is
// above and by "c" below.
constexpr const char* kAtOrBelow =
    "AND b.score <= ?3 AND NOT (b.score = ?3 AND (b.at < ?4 OR (b.at = ?4 AND b.player < ?5))) ";

// The rows' best per player since a time, ranked; ?1 scene, ?2 since.
constexpr const char* kRanked = R"(
WITH best AS (
    SELECT player, score, ship, at,
           ROW_NUMBER() OVER (PARTITION BY player ORDER BY score DESC, at ASC, ticket ASC) AS k
    FROM runs WHERE scene = ?1 AND at >= ?2),
ranked AS (
    SELECT b.player AS player, COALESCE(p.name, '') AS name, b.score AS score, b.ship AS ship,
           RANK() OVER (ORDER BY b.score DESC) AS rank,
           ROW_NUMBER() OVER (ORDER BY b.score DESC, b.at ASC, b.player ASC) AS pos
    FROM best b JOIN players p ON p.id = b.player WHERE b.k = 1)
)";

// Reads columns in the order kBestRows selects them. Rank and position stay 0 until numberRows()
// fills them in.
BoardRow bestRowOf(const Statement& s) {
    BoardRow row;
    row.player = s.text(0);
    row.name = s.text(1);
    row.score = s.integer(2);
    row.ship = s.maybe(3);
    row.at = s.integer(4);
    return row;
}

BoardRow rowOf(const Statement& s) {
    BoardRow row;
    row.rank = s.integer(0);
    row.position = s.integer(1);
    row.player = s.text(2);
    row.name = s.text(3);
    row.score = s.integer(4);
    row.ship = s.maybe(5);
    return row;
}

}  // namespace

SqliteScoreStore::SqliteScoreStore(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // A failed open usually still leaves a handle, which carries the message and has to be
        // closed; it is null when memory ran out.
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("score store: cannot open " + path + ": " + why);
    }
    try {
        // Set first, so that the statements below wait up to 5 seconds for another connection's
        // lock before they fail.
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
        exec("PRAGMA foreign_keys = ON");
        // Tables, version and fill are committed together, so a failure halfway keeps none of
        // them. The write lock also stops two starting processes from both upgrading the file.
        Transaction t(db_);
        exec(kSchema);
        Statement version(db_, "SELECT MAX(version) FROM schema_version");
        // MAX gives one row even for an empty table, holding NULL, which here means that no
        // version was recorded yet.
        version.step();
        if (version.isNull(0)) {
            Statement set(db_, "INSERT INTO schema_version (version) VALUES (?1)");
            set.bind(1, std::int64_t{kSchemaVersion}).write();
        } else if (version.integer(0) > kSchemaVersion) {
            throw StoreError("score store: " + path + " has schema version " +
                             std::to_string(version.integer(0)) + ", newer than this one (" +
                             std::to_string(kSchemaVersion) + ")");
        } else if (version.integer(0) < kSchemaVersion) {
            // 1 to 2: the best runs, made from the runs in the same transaction.
            Statement fill(db_, kFillBest);
            // Binds the mark of the all-time rows; the SQL works out the week starts itself, by
            // the same reckoning as weekStart(), and the two must stay in step.
            fill.bind(1, kAllTime).write();
            Statement set(db_, "UPDATE schema_version SET version = ?1");
            set.bind(1, std::int64_t{kSchemaVersion}).write();
        }
        t.commit();
    } catch (...) {
        // The statements and the transaction are already destroyed here, so the connection can
        // close. This has to be done by hand because the destructor does not run for an object
        // whose constructor threw.
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteScoreStore::~SqliteScoreStore() {
    sqlite3_close(db_);
}

void SqliteScoreStore::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied before the message, which SQLite allocated, is freed.
        const std::string why = error ? error : "unknown error";
        sqlite3_free(error);
        throw StoreError("score store: " + why);
    }
}

void SqliteScoreStore::addPlayer(const Player& p) {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "INSERT INTO players (id, salt, secret_hash, name, created) "
                "VALUES (?1, ?2, ?3, NULL, strftime('%s', 'now'))");
    if (!s.bind(1, p.id).bind(2, p.salt).bind(3, p.secretHash).write())
        throw StoreError("score store: player id taken");
}

std::optional<Player> SqliteScoreStore::player(const std::string& id) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT id, salt, secret_hash, name FROM players WHERE id = ?1");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    Player p{s.text(0), s.text(1), s.text(2), std::nullopt};
    if (!s.isNull(3)) p.name = s.text(3);
    return p;
}

StoreResult SqliteScoreStore::setName(const std::string& id, const std::string& name) {
    std::lock_guard lock(mutex_);
    Transaction t(db_);
    // The NULL test is part of the UPDATE, so a second name changes no row.
    Statement s(db_, "UPDATE players SET name = ?2 WHERE id = ?1 AND name IS NULL");
    s.bind(1, id).bind(2, name).write();
    if (sqlite3_changes(db_) == 1) {
        t.commit();
        return StoreResult::Stored;
    }
    // No row changed, either because a name is there or because the player is not; this lookup
    // tells which. The transaction rolls back with nothing to lose.
    Statement found(db_, "SELECT 1 FROM players WHERE id = ?1");
    return found.bind(1, id).step() ? StoreResult::NameAlreadySet : StoreResult::NoSuchPlayer;
}

// SQLite integers are signed, so the seed's 64 bits are stored as a signed value and ticket()
// casts them back; a set top bit survives the round trip.
void SqliteScoreStore::addTicket(const Ticket& t) {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "INSERT INTO tickets (id, player, scene, seed, expires) "
                "VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!s.bind(1, t.id)
             .bind(2, t.player)
             .bind(3, t.scene)
             .bind(4, static_cast<std::int64_t>(t.seed))
             .bind(5, t.expires)
             .write())
        throw StoreError("score store: ticket id taken");
}

std::optional<Ticket> SqliteScoreStore::ticket(const std::string& id) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT id, player, scene, seed, expires FROM tickets WHERE id = ?1");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return Ticket{s.text(0), s.text(1), s.text(2), static_cast<std::uint64_t>(s.integer(3)),
                  s.integer(4)};
}

// Takes no lock itself: addRun() calls it while holding mutex_, and runOf() is the way in that
// locks.
std::optional<AcceptedRun> SqliteScoreStore::runOfLocked(const std::string& ticket) {
    Statement s(db_,
                "SELECT ticket, player, scene, score, end_step, ship, record_random, build, at, "
                "record FROM runs WHERE ticket = ?1");
    s.bind(1, ticket);
    if (!s.step()) return std::nullopt;
    AcceptedRun r;
    r.ticket = s.text(0);
    r.player = s.text(1);
    r.scene = s.text(2);
    r.score = s.integer(3);
    r.endStep = s.integer(4);
    r.ship = s.maybe(5);
    r.recordRandom = static_cast<std::uint64_t>(s.integer(6));
    r.build = s.text(7);
    r.at = s.integer(8);
    r.record = s.text(9);
    return r;
}

std::optional<AcceptedRun> SqliteScoreStore::runOf(const std::string& ticket) {
    std::lock_guard lock(mutex_);
    return runOfLocked(ticket);
}

StoreResult SqliteScoreStore::addRun(const AcceptedRun& r) {
    std::lock_guard lock(mutex_);
    Transaction t(db_);
    // Read inside the write transaction, so no other run for this ticket can come in before the
    // INSERT.
    if (const std::optional<AcceptedRun> before = runOfLocked(r.ticket))
        return before->record == r.record ? StoreResult::SameAgain : StoreResult::TicketUsed;
    Statement s(db_,
                "INSERT INTO runs (ticket, player, scene, score, end_step, ship, record_random, "
                "build, at, record) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    s.bind(1, r.ticket)
        .bind(2, r.player)
        .bind(3, r.scene)
        .bind(4, r.score)
        .bind(5, r.endStep)
        .bind(6, r.ship)
        .bind(7, static_cast<std::int64_t>(r.recordRandom))
        .bind(8, r.build)
        .bind(9, r.at)
        .bind(10, r.record);
    if (!s.write()) return StoreResult::TicketUsed;
    // A run at 1000000 is weighed twice: under kAllTime and under 950400, the Monday its week
    // began.
    for (const std::int64_t since : {kAllTime, weekStart(r.at)}) {
        Statement best(db_, kKeepBest);
        best.bind(1, r.scene)
            .bind(2, since)
            .bind(3, r.player)
            .bind(4, r.score)
            .bind(5, r.at)
            .bind(6, r.ticket)
            .bind(7, r.ship);
        // A run that does not beat the kept one changes nothing and still returns true. If this
        // throws, the run is rolled back too, so `runs` and `best` stay in agreement.
        if (!best.write()) throw StoreError("score store: cannot keep the best run");
    }
    t.commit();
    return StoreResult::Stored;
}

Board SqliteScoreStore::board(const std::string& scene, std::int64_t since,
                              const std::string& player, int n) {
    std::lock_guard lock(mutex_);
    // Declared after the lock, so the snapshot ends before the mutex is released. The several
    // queries behind one board then agree with each other.
    ReadTransaction snapshot(db_);
    // Has to come before the next test: weekStart() would overflow on INT64_MIN.
    if (since == kAllTime) return bestBoard(scene, since, player, n);
    if (since == weekStart(since)) {
        // A run stored in a later week (a clock set back) counts since this week's start too.
        Statement last(db_, "SELECT MAX(at) FROM runs WHERE scene = ?1");
        last.bind(1, scene).step();
        // A weekly row covers that week alone. For since 950400 the week ends at 1555200, and a
        // run at or after that sends the request to the slower ranking. NULL means the scene has
        // no runs, and `best` is just as empty.
        if (last.isNull(0) || last.integer(0) < since + kWeekSeconds)
            return bestBoard(scene, since, player, n);
    }
    return rankedBoard(scene, since, player, n);
}

Board SqliteScoreStore::bestBoard(const std::string& scene, std::int64_t since,
                                  const std::string& player, int n) {
    Board board;
    {
        Statement s(
            db_,
            (std::string(kBestRows) + "ORDER BY b.score DESC, b.at, b.player LIMIT ?3").c_str());
        s.bind(1, scene).bind(2, since).bind(3, std::int64_t{n});
        while (s.step()) board.top.push_back(bestRowOf(s));
        // Scores 50, 40, 40, 30 get ranks 1, 2, 2, 4 and positions 1 to 4.
        numberRows(board.top, 1, 1);
    }
    if (player.empty()) return board;
    Statement mine(db_,
                   "SELECT score, at FROM best WHERE scene = ?1 AND since = ?2 AND player = ?3");
    // No row: the player has no run in this period, and the board goes out with its top alone.
    if (!mine.bind(1, scene).bind(2, since).bind(3, player).step()) return board;
    const std::int64_t score = mine.integer(0), at = mine.integer(1);
    // The n/2 rows above the player's (fewer near the top), then theirs and the rest below.
    std::vector<BoardRow> above;
    {
        // Sorted upwards from the player's row, so that LIMIT keeps the nearest rows; they are
        // turned back into board order below.
        Statement s(db_, (std::string(kBestRows) + kAbove +
                          "ORDER BY b.score ASC, b.at DESC, b.player DESC LIMIT ?6")
                             .c_str());
        s.bind(1, scene).bind(2, since).bind(3, score).bind(4, at).bind(5, player);
        s.bind(6, std::int64_t{n / 2});
        while (s.step()) above.push_back(bestRowOf(s));
    }
    std::vector<BoardRow>& around = board.around;
    around.assign(above.rbegin(), above.rend());
    {
        Statement s(db_, (std::string(kBestRows) + kAtOrBelow +
                          "ORDER BY b.score DESC, b.at, b.player LIMIT ?6")
                             .c_str());
        s.bind(1, scene).bind(2, since).bind(3, score).bind(4, at).bind(5, player);
        // What is missing above is made up below: with n 10, a player at position 3 gets 2 rows
        // above and 8 from their own down.
        s.bind(6, static_cast<std::int64_t>(n - static_cast<int>(above.size())));
        while (s.step()) around.push_back(bestRowOf(s));
    }
    if (around.size() <= above.size()) return board;  // a row without its player is not shown
    // The first row's place is the count of the rows ranked above it, answered from the index:
    // those with a higher score, then those with its score placed before it.
    const BoardRow& first = around.front();
    Statement higher(db_,
                     "SELECT COUNT(*) FROM best WHERE scene = ?1 AND since = ?2 AND score > ?3");
    higher.bind(1, scene).bind(2, since).bind(3, first.score).step();
    Statement tied(db_,
                   "SELECT COUNT(*) FROM best WHERE scene = ?1 AND since = ?2 AND score = ?3 "
                   "AND (at < ?4 OR (at = ?4 AND player < ?5))");
    tied.bind(1, scene).bind(2, since).bind(3, first.score).bind(4, first.at).bind(5, first.player);
    tied.step();
    // If the board's scores are 50, 40, 40, 30 and `around` begins at the third row, higher and
    // tied are both 1, so it starts with rank 2 and position 3.
    numberRows(around, 1 + higher.integer(0), 1 + higher.integer(0) + tied.integer(0));
    // The second query begins with the player's own row, right after those above.
    board.mine = around[above.size()];
    return board;
}

// Each query here works out the players' bests from the runs again, so the cost grows with the
// runs since `since`, not with n.
Board SqliteScoreStore::rankedBoard(const std::string& scene, std::int64_t since,
                                    const std::string& player, int n) {
    Board board;
    // The order rowOf() reads. Rank and pos are computed in `ranked` over the whole board, so a
    // WHERE added after it picks rows without renumbering them.
    const std::string columns = "SELECT rank, pos, player, name, score, ship FROM ranked ";
    {
        Statement s(db_, (std::string(kRanked) + columns + "WHERE pos <= ?3 ORDER BY pos").c_str());
        s.bind(1, scene).bind(2, since).bind(3, std::int64_t{n});
        while (s.step()) board.top.push_back(rowOf(s));
    }
    if (player.empty()) return board;
    {
        Statement s(db_, (std::string(kRanked) + columns + "WHERE player = ?3").c_str());
        s.bind(1, scene).bind(2, since).bind(3, player);
        if (s.step()) board.mine = rowOf(s);
    }
    if (!board.mine) return board;
    // The same window as in bestBoard(): with n 10, position 20 shows 15 to 24 and position 3
    // shows 1 to 10.
    const std::int64_t from = std::max<std::int64_t>(1, board.mine->position - n / 2);
    Statement s(db_,
                (std::string(kRanked) + columns + "WHERE pos >= ?3 AND pos < ?3 + ?4 ORDER BY pos")
                    .c_str());
    s.bind(1, scene).bind(2, since).bind(3, from).bind(4, std::int64_t{n});
    while (s.step()) board.around.push_back(rowOf(s));
    return board;
}

}  // namespace bk::scores
