/*
 * Keeps players, tickets, accepted runs and leaderboards in PostgreSQL over one libpq connection.
 * The constructor connects, creates or upgrades the tables and prepares the statements by name;
 * these last as long as the session, so a reconnect prepares them again. Each store operation then
 * locks the mutex, revives a lost session and runs its statements with text parameters. Storing a
 * run also updates the player's rows in `best` within the same transaction. A board is read from
 * `best` where that table can answer for the period, and is otherwise ranked from `runs`.
 */
#include "PgScoreStore.h"

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace bk::scores {

namespace {

// libpq's messages run over several lines; the log wants one.
std::string oneLine(const char* message) {
    std::string out;
    // A space waits here until another visible character follows, so a run of whitespace shrinks
    // to one and a trailing newline vanishes: "ERROR:  a\nDETAIL:  b\n" becomes "ERROR: a DETAIL:
    // b".
    bool space = false;
    for (const char* p = message ? message : ""; *p; ++p) {
        if (*p == '\n' || *p == '\r' || *p == '\t' || *p == ' ') {
            // Whitespace before the first visible character is dropped, as `out` is still empty
            // then.
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += *p;
    }
    // A null or blank message still leaves the exception with some text.
    return out.empty() ? "unknown error" : out;
}

// Sole owner of a PGresult, cleared once on destruction. It can be moved out of a function but not
// copied, since two owners would free the same result twice.
class Result {
public:
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    // The source is left with null, which PQclear accepts, so its destructor does nothing.
    Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Result& operator=(Result&&) = delete;

    // A null result, which libpq gives when it runs out of memory or cannot send, has the status
    // PGRES_FATAL_ERROR and so counts as a failure.
    bool ok() const {
        const ExecStatusType s = PQresultStatus(r_);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    // The five-character SQLSTATE of a failed statement. It is empty after success and for
    // failures met on the client side, such as a lost connection, so comparing it with a code is
    // then simply false.
    std::string state() const {
        const char* s = r_ ? PQresultErrorField(r_, PG_DIAG_SQLSTATE) : nullptr;
        return s ? s : "";
    }
    int rows() const { return PQntuples(r_); }
    // libpq reports the affected rows as text: "1" when an insert or update took effect, "0" when
    // ON CONFLICT DO NOTHING or the WHERE clause held it back.
    bool changedOne() const { return std::strcmp(PQcmdTuples(r_), "1") == 0; }
    bool isNull(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
    // NULL comes back as an empty string here, so where the difference matters the caller asks
    // isNull first.
    std::string text(int row, int col) const {
        return std::string(PQgetvalue(r_, row, col),
                           static_cast<std::size_t>(PQgetlength(r_, row, col)));
    }
    // Relies on results in text format, which execute requests. NULL would read as 0, hence
    // maybe() for columns that can be NULL.
    std::int64_t integer(int row, int col) const {
        return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10);
    }
    std::optional<std::int64_t> maybe(int row, int col) const {
        if (isNull(row, col)) return std::nullopt;
        return integer(row, col);
    }

private:
    PGresult* r_;
};

// SQLSTATE for a row that breaks a primary key or unique index; addPlayer and addTicket use it to
// tell a taken id from other failures.
constexpr const char* kUniqueViolation = "23505";

using Param = std::optional<std::string>;

std::string num(std::int64_t v) {
    return std::to_string(v);
}
// A missing number stays missing and reaches the database as NULL, not as 0. A run without a ship
// takes this path.
Param num(const std::optional<std::int64_t>& v) {
    if (!v) return std::nullopt;
    return std::to_string(*v);
}

// Runs a prepared statement; the caller looks at the result.
Result execute(PGconn* conn, const char* name, std::initializer_list<Param> params) {
    // Holds pointers into the strings of `params`, which live until the call returns;
    // PQexecPrepared waits for the answer, so they outlast their use. The longest list, run_add,
    // has ten values, and at() throws if a list outgrows the array.
    std::array<const char*, 16> values{};
    std::size_t i = 0;
    // A null pointer is how libpq is told that a parameter is SQL NULL; an empty string would be
    // stored as an empty text.
    for (const Param& p : params) values.at(i++) = p ? p->c_str() : nullptr;
    // Null length and format arrays mean that the parameters are zero-terminated text, and the
    // last 0 asks for text results, which the readers in Result expect.
    return Result(
        PQexecPrepared(conn, name, static_cast<int>(i), values.data(), nullptr, nullptr, 0));
}

// The same, throwing unless it succeeded.
Result must(PGconn* conn, const char* name, std::initializer_list<Param> params) {
    Result r = execute(conn, name, params);
    // The message belongs to the connection and is replaced by its next command, so it is copied
    // into the exception at once.
    if (!r.ok()) throw StoreError("score store: " + oneLine(PQerrorMessage(conn)));
    return r;
}

// A fixed statement with no values in it.
void plain(PGconn* conn, const char* sql) {
    // PQexec accepts several statements in one string, which kSchema needs and a prepared
    // statement does not allow. It stops at the first failure and returns that result.
    const Result r(PQexec(conn, sql));
    if (!r.ok()) throw StoreError("score store: " + oneLine(PQerrorMessage(conn)));
}

// Rolls back unless committed.
class Transaction {
public:
    // If BEGIN fails the constructor throws, so the destructor does not run and no ROLLBACK is
    // sent.
    explicit Transaction(PGconn* conn) : conn_(conn) { plain(conn_, "BEGIN"); }
    ~Transaction() {
        // The outcome is ignored because this may run while another exception unwinds, when a
        // second throw would end the process. If the connection is gone, the server drops the
        // transaction itself.
        if (!done_) PQclear(PQexec(conn_, "ROLLBACK"));
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        // Set first, so a failing COMMIT throws without a ROLLBACK after it. Call commit only when
        // the statements before it have succeeded: PostgreSQL answers COMMIT of a failed
        // transaction by rolling back, without reporting an error.
        done_ = true;
        plain(conn_, "COMMIT");
    }

private:
    PGconn* conn_;
    bool done_ = false;
};

// Processes starting on an empty database at once take turns making the schema.
constexpr const char* kSchema = R"(
SELECT pg_advisory_xact_lock(4242001);
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS players (
    id TEXT COLLATE "C" PRIMARY KEY, salt TEXT NOT NULL, secret_hash TEXT NOT NULL, name TEXT,
    created BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS tickets (
    id TEXT COLLATE "C" PRIMARY KEY, player TEXT COLLATE "C" NOT NULL REFERENCES players(id),
    scene TEXT NOT NULL, seed BIGINT NOT NULL, expires BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS runs (
    ticket TEXT COLLATE "C" PRIMARY KEY REFERENCES tickets(id),
    player TEXT COLLATE "C" NOT NULL REFERENCES players(id), scene TEXT NOT NULL,
    score BIGINT NOT NULL, end_step BIGINT NOT NULL, ship BIGINT, record_random BIGINT NOT NULL,
    build TEXT NOT NULL, at BIGINT NOT NULL, record TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS runs_by_scene_time ON runs (scene, at);
CREATE INDEX IF NOT EXISTS runs_by_scene_player ON runs (scene, player, score DESC, at);
CREATE TABLE IF NOT EXISTS best (
    scene TEXT NOT NULL, since BIGINT NOT NULL,
    player TEXT COLLATE "C" NOT NULL REFERENCES players(id), score BIGINT NOT NULL,
    at BIGINT NOT NULL, ticket TEXT COLLATE "C" NOT NULL, ship BIGINT,
    PRIMARY KEY (scene, since, player));
CREATE INDEX IF NOT EXISTS best_ranked ON best (scene, since, score DESC, at, player);
-- A player's rank counts the rows scoring more: a narrow index makes that count cheap.
CREATE INDEX IF NOT EXISTS best_by_score ON best (scene, since, score);
)";

// Each player's best run per scene, all time (since $1) and per week (since its start), from
// `runs`: version 1 kept no such table. Ties as on the board: the earlier, then the lower ticket.
constexpr const char* kFillBest = R"(
INSERT INTO best (scene, since, player, score, at, ticket, ship)
SELECT DISTINCT ON (scene, since, player) scene, since, player, score, at, ticket, ship
FROM (SELECT scene, $1::bigint AS since, player, score, at, ticket, ship FROM runs
      UNION ALL
      SELECT scene, (day - ((day + 3) % 7 + 7) % 7) * 86400, player, score, at, ticket, ship
      FROM (SELECT *, (at - ((at % 86400) + 86400) % 86400) / 86400 AS day FROM runs) d) r
ORDER BY scene, since, player, score DESC, at ASC, ticket ASC
)";

// Rows of `best` in board order; $1 scene, $2 since.
constexpr const char* kBestRows = R"(
SELECT b.player, COALESCE(p.name, ''), b.score, b.ship, b.at
FROM best b JOIN players p ON p.id = b.player WHERE b.scene = $1 AND b.since = $2::bigint )";
// A std::string, so that kStatements can join clauses to it with +. It has to stand above that
// table, because objects in one source file are initialized from top to bottom.
const std::string kBestRowsText = kBestRows;
// Ranked above the row $3 score, $4 at, $5 player (and, for "at or below", its negation).
constexpr const char* kAbove =
    "AND b.score >= $3::bigint AND NOT (b.score = $3::bigint AND (b.at > $4::bigint OR "
    "(b.at = $4::bigint AND b.player >= $5))) ";
// The row itself belongs to this half, so the two conditions meet without gap or overlap. For
// score 500, time 90 and player "m", a row of 500 at 80 is above, while 500 at 90 by "m" or "n"
// falls here.
constexpr const char* kAtOrBelow =
    "AND b.score <= $3::bigint AND NOT (b.score = $3::bigint AND (b.at < $4::bigint OR "
    "(b.at = $4::bigint AND b.player < $5))) ";

// Each player's best since a time, ranked; $1 scene, $2 since.
constexpr const char* kRanked = R"(
WITH best AS (
    SELECT player, score, ship, at,
           ROW_NUMBER() OVER (PARTITION BY player ORDER BY score DESC, at ASC, ticket ASC) AS k
    FROM runs WHERE scene = $1 AND at >= $2::bigint),
ranked AS (
    SELECT b.player AS player, COALESCE(p.name, '') AS name, b.score AS score, b.ship AS ship,
           RANK() OVER (ORDER BY b.score DESC) AS rank,
           ROW_NUMBER() OVER (ORDER BY b.score DESC, b.at ASC, b.player ASC) AS pos
    FROM best b JOIN players p ON p.id = b.player WHERE b.k = 1)
SELECT rank, pos, player, name, score, ship FROM ranked
)";

const std::string kRankedText = kRanked;

// `name` is what execute and must pass to the server, so a misspelt one shows up when the call
// runs, not when the code is built.
struct Prepared {
    const char* name;
    std::string sql;
};

// Parameters are sent as text without declared types, so the casts in the SQL settle how the
// server reads the numbers. The order of columns in each SELECT is a contract with the code that
// reads them by index.
const Prepared kStatements[] = {
    {"version_get", "SELECT MAX(version) FROM schema_version"},
    {"version_set", "INSERT INTO schema_version (version) VALUES ($1::integer)"},
    {"player_add",
     "INSERT INTO players (id, salt, secret_hash, name, created) "
     "VALUES ($1, $2, $3, NULL, EXTRACT(EPOCH FROM now())::bigint)"},
    {"player_get", "SELECT id, salt, secret_hash, name FROM players WHERE id = $1"},
    {"player_has", "SELECT 1 FROM players WHERE id = $1"},
    {"name_set", "UPDATE players SET name = $2 WHERE id = $1 AND name IS NULL"},
    {"ticket_add",
     "INSERT INTO tickets (id, player, scene, seed, expires) "
     "VALUES ($1, $2, $3, $4::bigint, $5::bigint)"},
    {"ticket_get", "SELECT id, player, scene, seed, expires FROM tickets WHERE id = $1"},
    {"run_get",
     "SELECT ticket, player, scene, score, end_step, ship, record_random, build, at, record "
     "FROM runs WHERE ticket = $1"},
    // The key decides between racing writers: the loser inserts nothing and reads the winner's.
    {"run_add",
     "INSERT INTO runs (ticket, player, scene, score, end_step, ship, record_random, build, at, "
     "record) VALUES ($1, $2, $3, $4::bigint, $5::bigint, $6::bigint, $7::bigint, $8, $9::bigint, "
     "$10) ON CONFLICT (ticket) DO NOTHING"},
    // Of two writers keeping one player's best at once, the second waits for the first and
    // then compares with what it committed.
    {"best_keep",
     "INSERT INTO best (scene, since, player, score, at, ticket, ship) "
     "VALUES ($1, $2::bigint, $3, $4::bigint, $5::bigint, $6, $7::bigint) "
     "ON CONFLICT (scene, since, player) DO UPDATE "
     "SET score = excluded.score, at = excluded.at, ticket = excluded.ticket, ship = excluded.ship "
     "WHERE excluded.score > best.score OR (excluded.score = best.score AND "
     "(excluded.at < best.at OR (excluded.at = best.at AND excluded.ticket < best.ticket)))"},
    {"best_fill", kFillBest},
    {"version_update", "UPDATE schema_version SET version = $1::integer"},
    // MAX, not "LIMIT 1" of the later ones: a generic plan would scan the table for none.
    {"runs_last", "SELECT MAX(at) FROM runs WHERE scene = $1"},
    {"best_top", kBestRowsText + "ORDER BY b.score DESC, b.at, b.player LIMIT $3::bigint"},
    {"best_mine",
     "SELECT score, at FROM best WHERE scene = $1 AND since = $2::bigint AND player = $3"},
    {"best_above",
     kBestRowsText + kAbove + "ORDER BY b.score ASC, b.at DESC, b.player DESC LIMIT $6::bigint"},
    {"best_below",
     kBestRowsText + kAtOrBelow + "ORDER BY b.score DESC, b.at, b.player LIMIT $6::bigint"},
    {"best_higher",
     "SELECT COUNT(*) FROM best WHERE scene = $1 AND since = $2::bigint AND score > $3::bigint"},
    {"best_tied",
     "SELECT COUNT(*) FROM best WHERE scene = $1 AND since = $2::bigint AND score = $3::bigint "
     "AND (at < $4::bigint OR (at = $4::bigint AND player < $5))"},
    {"board_top", kRankedText + "WHERE pos <= $3::bigint ORDER BY pos"},
    {"board_mine", kRankedText + "WHERE player = $3"},
    {"board_around",
     kRankedText + "WHERE pos >= $3::bigint AND pos < $3::bigint + $4::bigint ORDER BY pos"},
};

// Reads the columns in the order of kBestRows. That query yields no rank or position, so bestBoard
// adds them through numberRows; `at` is kept because counting the ties before a row needs it.
BoardRow bestRowOf(const Result& r, int i) {
    BoardRow row;
    row.player = r.text(i, 0);
    row.name = r.text(i, 1);
    row.score = r.integer(i, 2);
    row.ship = r.maybe(i, 3);
    row.at = r.integer(i, 4);
    return row;
}

// Reads the columns in the order of kRanked, where SQL has worked out both places: tied scores
// share a rank, while each row has a position of its own.
BoardRow rowOf(const Result& r, int i) {
    BoardRow row;
    row.rank = r.integer(i, 0);
    row.position = r.integer(i, 1);
    row.player = r.text(i, 2);
    row.name = r.text(i, 3);
    row.score = r.integer(i, 4);
    row.ship = r.maybe(i, 5);
    return row;
}

// Takes the connection and no lock, so the caller must hold the mutex. This lets addRun read
// inside its open transaction, where calling runOf would lock the same mutex again.
std::optional<AcceptedRun> readRun(PGconn* conn, const std::string& ticket) {
    const Result r = must(conn, "run_get", {ticket});
    if (r.rows() == 0) return std::nullopt;
    AcceptedRun run;
    run.ticket = r.text(0, 0);
    run.player = r.text(0, 1);
    run.scene = r.text(0, 2);
    run.score = r.integer(0, 3);
    run.endStep = r.integer(0, 4);
    run.ship = r.maybe(0, 5);
    // BIGINT is signed, so the 64 bits are stored as a signed number and turned back here:
    // 18446744073709551615 is kept as -1 and returns unchanged. Ticket seeds travel the same way.
    run.recordRandom = static_cast<std::uint64_t>(r.integer(0, 6));
    run.build = r.text(0, 7);
    run.at = r.integer(0, 8);
    run.record = r.text(0, 9);
    return run;
}

}  // namespace

bool PgScoreStore::isAddress(const std::string& db) {
    // rfind with start 0 can match only at the beginning, so this is a prefix test, and it heeds
    // letter case.
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

PgScoreStore::PgScoreStore(const std::string& address) {
    // Defaults first: what the address says wins.
    const char* keys[] = {"connect_timeout", "client_encoding", "dbname", nullptr};
    // Pairs up with `keys` by index, and both lists end with a null.
    const char* values[] = {"10", "UTF8", address.c_str(), nullptr};
    // The 1 makes libpq unfold the address given as dbname into separate settings; with 0 it would
    // be taken for the literal name of a database.
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        // Copied before PQfinish frees the connection that owns the message. libpq returns no
        // connection object at all when it cannot allocate one.
        const std::string why = conn_ ? oneLine(PQerrorMessage(conn_)) : "out of memory";
        PQfinish(conn_);
        conn_ = nullptr;
        throw StoreError("score store: cannot connect to PostgreSQL: " + why);
    }
    try {
        // Silences notices such as "relation already exists, skipping", which CREATE ... IF NOT
        // EXISTS raises on each start after the first and libpq prints to stderr by default.
        plain(conn_, "SET client_min_messages = warning");
        makeSchema();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the connection is closed here.
        // makeSchema's transaction has already rolled back by this point, while the connection was
        // still open.
        PQfinish(conn_);
        conn_ = nullptr;
        throw;
    }
}

PgScoreStore::~PgScoreStore() {
    PQfinish(conn_);
}

void PgScoreStore::makeSchema() {
    // The advisory lock taken in kSchema lasts until this transaction ends, so creating tables,
    // checking the version and upgrading form one turn that other starting processes wait for.
    Transaction t(conn_);
    plain(conn_, kSchema);
    // Has to follow the CREATE statements, because the server looks up tables and columns while
    // preparing. It also has to come before the version statements below, which are prepared ones.
    prepareAll();
    const Result version = must(conn_, "version_get", {});
    // MAX over an empty table still returns one row, holding NULL, so a new database is recognized
    // by the NULL and not by a missing row.
    if (version.isNull(0, 0)) {
        must(conn_, "version_set", {num(kSchemaVersion)});
    } else if (version.integer(0, 0) > kSchemaVersion) {
        throw StoreError("score store: the database has schema version " +
                         std::to_string(version.integer(0, 0)) + ", newer than this one (" +
                         std::to_string(kSchemaVersion) + ")");
    } else if (version.integer(0, 0) < kSchemaVersion) {
        // 1 to 2: the best runs, made from the runs under the schema's lock.
        must(conn_, "best_fill", {num(kAllTime)});
        // Commits together with the fill. After a failure both are undone and the next start
        // repeats the upgrade; filling twice would break the primary key of `best`.
        must(conn_, "version_update", {num(kSchemaVersion)});
    }
    t.commit();
}

void PgScoreStore::reconnectIfLost() {
    // PQstatus reports what libpq last saw and sends nothing to the server. Operations call this
    // before opening a transaction, since a reset discards whatever the old session had open.
    if (PQstatus(conn_) == CONNECTION_OK) return;
    // The call that met the loss has failed; this one starts on a new session.
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK)
        throw StoreError("score store: lost PostgreSQL and cannot reconnect: " +
                         oneLine(PQerrorMessage(conn_)));
    // Settings and prepared statements died with the old session, so both are made again. The
    // tables are in the database and need no second pass through makeSchema.
    plain(conn_, "SET client_min_messages = warning");
    prepareAll();
}

void PgScoreStore::prepareAll() {
    for (const Prepared& p : kStatements) {
        // With no parameter types given, the server infers them from the SQL. The statement lasts
        // for the session, beyond any transaction it was prepared in.
        const Result r(PQprepare(conn_, p.name, p.sql.c_str(), 0, nullptr));
        if (!r.ok())
            throw StoreError(std::string("score store: cannot prepare ") + p.name + ": " +
                             oneLine(PQerrorMessage(conn_)));
    }
}

void PgScoreStore::addPlayer(const Player& p) {
    std::lock_guard lock(mutex_);
    reconnectIfLost();
    // Uses execute and not must, because the SQLSTATE is needed to tell a taken id from other
    // errors.
    const Result r = execute(conn_, "player_add", {p.id, p.salt, p.secretHash});
    if (r.state() == kUniqueViolation) throw StoreError("score store: player id taken");
    if (!r.ok()) throw StoreError("score store: " + oneLine(PQerrorMessage(conn_)));
}

std::optional<Player> PgScoreStore::player(const std::string& id) {
    std::lock_guard lock(mutex_);
    reconnectIfLost();
    const Result r = must(conn_, "player_get", {id});
    if (r.rows() == 0) return std::nullopt;
    Player p{r.text(0, 0), r.text(0, 1), r.text(0, 2), std::nullopt};
    // Keeps a player who has no name yet apart from one whose stored name is an empty string.
    if (!r.isNull(0, 3)) p.name = r.text(0, 3);
    return p;
}

StoreResult PgScoreStore::setName(const std::string& id, const std::string& name) {
    std::lock_guard lock(mutex_);
    reconnectIfLost();
    // One statement: of two racing namers exactly one finds the name still empty.
    if (must(conn_, "name_set", {id, name}).changedOne()) return StoreResult::Stored;
    // No row changed means either a name already there or no such player, and this lookup tells
    // which. No statement here clears a name or deletes a player, so the answer still fits the
    // failed update.
    return must(conn_, "player_has", {id}).rows() > 0 ? StoreResult::NameAlreadySet
                                                      : StoreResult::NoSuchPlayer;
}

void PgScoreStore::addTicket(const Ticket& t) {
    std::lock_guard lock(mutex_);
    reconnectIfLost();
    // The seed is stored as the signed number with the same bits. A ticket for an unknown player
    // breaks the foreign key and ends in the general error below.
    const Result r =
        execute(conn_, "ticket_add",
                {t.id, t.player, t.scene, num(static_cast<std::int64_t>(t.seed)), num(t.expires)});
    if (r.state() == kUniqueViolation) throw StoreError("score store: ticket id taken");
    if (!r.ok()) throw StoreError("score store: " + oneLine(PQerrorMessage(conn_)));
}

std::optional<Ticket> PgScoreStore::ticket(const std::string& id) {
    std::lock_guard lock(mutex_);
    reconnectIfLost();
    const Result r = must(conn_, "ticket_get", {id});
    if (r.rows() == 0) return std::nullopt;
    return Ticket{r.text(0, 0), r.text(0, 1), r.text(0, 2),
                  static_cast<std::uint64_t>(r.integer(0, 3)), r.integer(0, 4)};
}

std::optional<AcceptedRun> PgScoreStore::runOf(const std::string& ticket) {
    std::lock_guard lock(mutex_);
    reconnectIfLost();
    return readRun(conn_, ticket);
}

StoreResult PgScoreStore::addRun(const AcceptedRun& r) {
    std::lock_guard lock(mutex_);
    reconnectIfLost();
    // Joins the run and its rows in `best`: returning early or throwing undoes both, so a board
    // cannot show a best whose run was not stored.
    Transaction t(conn_);
    const Result inserted =
        execute(conn_, "run_add",
                {r.ticket, r.player, r.scene, num(r.score), num(r.endStep), num(r.ship),
                 num(static_cast<std::int64_t>(r.recordRandom)), r.build, num(r.at), r.record});
    // SQLSTATE class 23 gathers the integrity violations, such as 23503 for a missing foreign key
    // row. The failed statement has already aborted the transaction, and leaving the function
    // rolls it back.
    if (!inserted.ok()) {
        // A ticket or player that is not there breaks a reference, as in the SQLite store.
        if (inserted.state().rfind("23", 0) == 0) return StoreResult::TicketUsed;
        // The text is copied before unwinding sends ROLLBACK, which would replace the connection's
        // message.
        throw StoreError("score store: " + oneLine(PQerrorMessage(conn_)));
    }
    // Success with no row changed means the ticket already had a run. At PostgreSQL's default
    // isolation level the next statement takes a new snapshot and so sees the run that won.
    if (!inserted.changedOne()) {
        // Another writer's run holds the ticket; it has committed by now (the insert waited).
        const std::optional<AcceptedRun> before = readRun(conn_, r.ticket);
        // Sending the same record again is harmless and is reported as such, so a client can retry
        // after a lost reply. A different record for the ticket is refused.
        return before && before->record == r.record ? StoreResult::SameAgain
                                                    : StoreResult::TicketUsed;
    }
    // The all-time row comes first for each writer, so two runs of one player lock their rows in
    // the same order and cannot deadlock over them. weekStart has to cut weeks as kFillBest does:
    // there day 10 gives ((10 + 3) % 7 + 7) % 7 = 6, so its week starts on day 4, at 345600. A run
    // worse than the stored best changes nothing, which also counts as success.
    for (const std::int64_t since : {kAllTime, weekStart(r.at)})
        must(conn_, "best_keep",
             {r.scene, num(since), r.player, num(r.score), num(r.at), r.ticket, num(r.ship)});
    t.commit();
    return StoreResult::Stored;
}

Board PgScoreStore::board(const std::string& scene, std::int64_t since, const std::string& player,
                          int n) {
    std::lock_guard lock(mutex_);
    reconnectIfLost();
    // One snapshot for the reads, so that "mine" and "around" agree with the top.
    Transaction t(conn_);
    // PostgreSQL accepts this only before the first query of a transaction; the snapshot is then
    // taken by that query and kept for the rest.
    plain(conn_, "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY");
    const auto laterWeeks = [&] {
        // A run stored in a later week (a clock set back) counts since this week's start too.
        const Result last = must(conn_, "runs_last", {scene});
        // A week's rows in `best` cover runs of that week alone, while this board counts all runs
        // from `since` on. One run at or after since + kWeekSeconds therefore rules the table out.
        // A scene without runs gives NULL and has no later week.
        return !last.isNull(0, 0) && last.integer(0, 0) >= since + kWeekSeconds;
    };
    // The tests run from cheap to costly: all time needs no query, a `since` in the middle of a
    // week goes straight to ranking the runs, and only a true week start asks for the latest run.
    const Board board = since == kAllTime || (since == weekStart(since) && !laterWeeks())
                            ? bestBoard(scene, since, player, n)
                            : rankedBoard(scene, since, player, n);
    t.commit();
    return board;
}

Board PgScoreStore::bestBoard(const std::string& scene, std::int64_t since,
                              const std::string& player, int n) {
    Board board;
    {
        const Result r = must(conn_, "best_top", {scene, num(since), num(std::int64_t{n})});
        for (int i = 0; i < r.rows(); ++i) board.top.push_back(bestRowOf(r, i));
        // The top begins at the head of the board, so its first row has rank 1 and position 1.
        numberRows(board.top, 1, 1);
    }
    if (player.empty()) return board;
    const Result mine = must(conn_, "best_mine", {scene, num(since), player});
    if (mine.rows() == 0) return board;
    // Passed on as the text the server sent, to serve as the key that splits the board into rows
    // above and rows at or below the player.
    const std::string score = mine.text(0, 0), at = mine.text(0, 1);
    // The n/2 rows above the player's (fewer near the top), then theirs and the rest below.
    const Result above =
        must(conn_, "best_above", {scene, num(since), score, at, player, num(std::int64_t{n / 2})});
    std::vector<BoardRow>& around = board.around;
    // best_above lists the nearest row first, so that its LIMIT keeps the closest ones; walking
    // backwards restores board order.
    for (int i = above.rows() - 1; i >= 0; --i) around.push_back(bestRowOf(above, i));
    // This half takes what the rows above left over. With n = 10 and a player in third place, 2
    // rows are above and up to 8 follow, starting with the player's own.
    const Result below =
        must(conn_, "best_below",
             {scene, num(since), score, at, player, num(std::int64_t{n - above.rows()})});
    for (int i = 0; i < below.rows(); ++i) around.push_back(bestRowOf(below, i));
    // Also guards front() and the index further down: with n = 0 both halves are empty.
    if (below.rows() == 0) return board;  // a row without its player is not shown
    // The first row's place is the count of the rows ranked above it, answered from the index:
    // those with a higher score, then those with its score placed before it.
    const BoardRow& first = around.front();
    const std::int64_t higher =
        must(conn_, "best_higher", {scene, num(since), num(first.score)}).integer(0, 0);
    const std::int64_t tied =
        must(conn_, "best_tied", {scene, num(since), num(first.score), num(first.at), first.player})
            .integer(0, 0);
    // Rank skips ties and position counts them: with 3 higher scores and 2 equal ones placed
    // earlier, the first row has rank 4 and position 6.
    numberRows(around, 1 + higher, 1 + higher + tied);
    // The player's row is the first of the lower half, so its index equals the number of rows
    // above: with 2 above it is around[2].
    board.mine = around[static_cast<std::size_t>(above.rows())];
    return board;
}

Board PgScoreStore::rankedBoard(const std::string& scene, std::int64_t since,
                                const std::string& player, int n) {
    // Builds the same three parts as bestBoard, but each query ranks the scene's runs since the
    // given time afresh, so its cost grows with the number of runs.
    Board board;
    {
        const Result r = must(conn_, "board_top", {scene, num(since), num(std::int64_t{n})});
        for (int i = 0; i < r.rows(); ++i) board.top.push_back(rowOf(r, i));
    }
    if (player.empty()) return board;
    {
        const Result r = must(conn_, "board_mine", {scene, num(since), player});
        if (r.rows() > 0) board.mine = rowOf(r, 0);
    }
    // A player with no run in the period gets the top alone, and there is no position to centre
    // on.
    if (!board.mine) return board;
    // Yields the same window as bestBoard. With n = 10, position 20 shows 15 to 24; position 3
    // would start at -2, is raised to 1 and shows 1 to 10.
    const std::int64_t from = std::max<std::int64_t>(1, board.mine->position - n / 2);
    const Result r =
        must(conn_, "board_around", {scene, num(since), num(from), num(std::int64_t{n})});
    for (int i = 0; i < r.rows(); ++i) board.around.push_back(rowOf(r, i));
    return board;
}

}  // namespace bk::scores
