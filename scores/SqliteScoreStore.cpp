#include "SqliteScoreStore.h"

#include <sqlite3.h>

#include <algorithm>

namespace bk::scores {

namespace {

// One prepared statement, its values bound by position from 1.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw StoreError(std::string("score store: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, const std::string& text) {
        check(sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int i, std::int64_t value) {
        check(sqlite3_bind_int64(stmt_, i, value));
        return *this;
    }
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
        if ((rc & 0xff) == SQLITE_CONSTRAINT) return false;
        throw StoreError(std::string("score store: ") + sqlite3_errmsg(db_));
    }

    std::string text(int col) const {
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
    explicit Transaction(sqlite3* db) : db_(db) { run("BEGIN IMMEDIATE"); }
    ~Transaction() {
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
)";

// The rows' best per player since a time, ranked; ?1 scene, ?2 since.
constexpr const char* kRanked = R"(
WITH best AS (
    SELECT player, score, ship, at,
           ROW_NUMBER() OVER (PARTITION BY player ORDER BY score DESC, at ASC) AS k
    FROM runs WHERE scene = ?1 AND at >= ?2),
ranked AS (
    SELECT b.player AS player, COALESCE(p.name, '') AS name, b.score AS score, b.ship AS ship,
           RANK() OVER (ORDER BY b.score DESC) AS rank,
           ROW_NUMBER() OVER (ORDER BY b.score DESC, b.at ASC, b.player ASC) AS pos
    FROM best b JOIN players p ON p.id = b.player WHERE b.k = 1)
)";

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
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("score store: cannot open " + path + ": " + why);
    }
    try {
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
        exec("PRAGMA foreign_keys = ON");
        Transaction t(db_);
        exec(kSchema);
        Statement version(db_, "SELECT MAX(version) FROM schema_version");
        version.step();
        if (version.isNull(0)) {
            Statement set(db_, "INSERT INTO schema_version (version) VALUES (?1)");
            set.bind(1, std::int64_t{kSchemaVersion}).write();
        } else if (version.integer(0) > kSchemaVersion) {
            throw StoreError("score store: " + path + " has schema version " +
                             std::to_string(version.integer(0)) + ", newer than this one (" +
                             std::to_string(kSchemaVersion) + ")");
        }
        t.commit();
    } catch (...) {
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
    Statement s(db_, "UPDATE players SET name = ?2 WHERE id = ?1 AND name IS NULL");
    s.bind(1, id).bind(2, name).write();
    if (sqlite3_changes(db_) == 1) {
        t.commit();
        return StoreResult::Stored;
    }
    Statement found(db_, "SELECT 1 FROM players WHERE id = ?1");
    return found.bind(1, id).step() ? StoreResult::NameAlreadySet : StoreResult::NoSuchPlayer;
}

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
    t.commit();
    return StoreResult::Stored;
}

Board SqliteScoreStore::board(const std::string& scene, std::int64_t since,
                              const std::string& player, int n) {
    std::lock_guard lock(mutex_);
    Board board;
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
    const std::int64_t from = std::max<std::int64_t>(1, board.mine->position - n / 2);
    Statement s(db_,
                (std::string(kRanked) + columns + "WHERE pos >= ?3 AND pos < ?3 + ?4 ORDER BY pos")
                    .c_str());
    s.bind(1, scene).bind(2, since).bind(3, from).bind(4, std::int64_t{n});
    while (s.step()) board.around.push_back(rowOf(s));
    return board;
}

}  // namespace bk::scores
