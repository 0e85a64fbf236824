// The score service's reads and verified submissions at size: a store filled with PLAYERS
// players (default 100000) and RUNS accepted runs (default 1000000) spread over the three scenes
// and the last four weeks, then READS board reads (default 1000 each) of
// board(scene, since, player, 10) for random players and for none (the top only), all-time and
// this week, then STORES stored runs (default 200), on SQLite and on PostgreSQL (a throwaway
// cluster; skipped if it cannot be made):
//
//   scores sqlite fill players=100000 runs=1000000 s=12.3
//   scores sqlite migrate s=3.1
//   scores sqlite board=all-time player reads=1000 per_s=800.0 median_ms=1.10 p99_ms=2.50
//   scores sqlite add_run runs=200 per_s=150.0 median_ms=6.00 p99_ms=9.00
//
// The fill goes around the store: it writes the store's own tables through a second connection
// in a few big transactions (the store has no bulk path, and the service needs none), leaving
// them as a version-1 store did; opening the store then makes each player's best from the runs
// (the migration to version 2), and that is timed.
//
// With VERIFY_RECORD=FILE (a record bench_verify wrote), it also runs `brakkel --verify FILE`
// VERIFY_ROUNDS times (default 5) as a child process and times each in the child's CPU time:
//
//   scores verify rounds=5 median_cpu_s=0.21 median_wall_s=0.22 per_s_per_core=4.7
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PgScoreStore.h"
#include "SqliteScoreStore.h"
#include "scores/PgCluster.h"

using namespace bk::scores;

namespace {

constexpr const char* kScenes[] = {"main", "drimble", "pellix"};
constexpr std::int64_t kNow = 1'800'000'000;
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kSpan = 28 * kDay;

long envOr(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

std::string playerId(long i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "p%07ld", i);
    return buf;
}

// One run's columns, the same for both stores (seeded, so both hold the same data).
struct FakeRun {
    std::string ticket, player, scene;
    std::int64_t score, at, seed;
    bool main;
};

template <class Sink>
void eachRun(long players, long runs, Sink&& sink) {
    std::mt19937_64 rng(7);
    // Some players play far more than others.
    std::geometric_distribution<long> skew(3.0 / static_cast<double>(players));
    for (long i = 0; i < runs; ++i) {
        FakeRun r;
        char buf[32];
        std::snprintf(buf, sizeof buf, "t%08ld", i);
        r.ticket = buf;
        r.player = playerId(skew(rng) % players);
        const int scene = static_cast<int>(rng() % 3);
        r.scene = kScenes[scene];
        r.main = scene == 0;
        r.score = static_cast<std::int64_t>(rng() % 5000);
        r.at = kNow - static_cast<std::int64_t>(rng() % kSpan);
        r.seed = static_cast<std::int64_t>(rng() & 0xffffffffULL);
        sink(r);
    }
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void sqliteExec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "bench_scores: %s\n", error ? error : "sqlite error");
        sqlite3_free(error);
        std::exit(1);
    }
}

void fillSqlite(const std::string& path, long players, long runs) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "bench_scores: cannot open %s\n", path.c_str());
        std::exit(1);
    }
    sqliteExec(db, "PRAGMA synchronous = OFF");
    sqliteExec(db, "BEGIN");
    // As a version-1 service left it: opening the store then migrates it, and that is timed.
    sqliteExec(db, "DROP TABLE best");
    sqliteExec(db, "UPDATE schema_version SET version = 1");
    sqlite3_stmt* p = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO players VALUES (?1, 'ab', 'cd', ?2, 0)", -1, &p, nullptr);
    for (long i = 0; i < players; ++i) {
        const std::string id = playerId(i);
        const std::string name = "Player" + std::to_string(i);
        sqlite3_bind_text(p, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(p);
        sqlite3_reset(p);
    }
    sqlite3_finalize(p);
    sqlite3_stmt* t = nullptr;
    sqlite3_stmt* r = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO tickets VALUES (?1, ?2, ?3, ?4, 0)", -1, &t, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO runs VALUES (?1, ?2, ?3, ?4, 7200, ?5, ?6, 'b', ?7, '{}')",
                       -1, &r, nullptr);
    eachRun(players, runs, [&](const FakeRun& f) {
        sqlite3_bind_text(t, 1, f.ticket.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(t, 2, f.player.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(t, 3, f.scene.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(t, 4, f.seed);
        if (sqlite3_step(t) != SQLITE_DONE) std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        sqlite3_reset(t);
        sqlite3_bind_text(r, 1, f.ticket.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(r, 2, f.player.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(r, 3, f.scene.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(r, 4, f.score);
        if (f.main)
            sqlite3_bind_int64(r, 5, f.score % 4);
        else
            sqlite3_bind_null(r, 5);
        sqlite3_bind_int64(r, 6, f.seed);
        sqlite3_bind_int64(r, 7, f.at);
        if (sqlite3_step(r) != SQLITE_DONE) std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        sqlite3_reset(r);
    });
    sqlite3_finalize(t);
    sqlite3_finalize(r);
    sqliteExec(db, "COMMIT");
    sqlite3_close(db);
}

void analyzeSqlite(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqliteExec(db, "ANALYZE");
    sqlite3_close(db);
}

bool pgOk(PGconn* c, PGresult* res) {
    const auto s = PQresultStatus(res);
    const bool ok = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_COPY_IN;
    if (!ok) std::fprintf(stderr, "bench_scores: %s", PQerrorMessage(c));
    PQclear(res);
    return ok;
}

// COPY of the lines `rows` writes into `table`.
bool pgCopy(PGconn* c, const std::string& table,
            const std::function<void(const std::function<void(const std::string&)>&)>& rows) {
    if (!pgOk(c, PQexec(c, ("COPY " + table + " FROM STDIN").c_str()))) return false;
    std::string chunk;
    rows([&](const std::string& line) {
        chunk += line;
        if (chunk.size() > (1 << 20)) {
            PQputCopyData(c, chunk.data(), static_cast<int>(chunk.size()));
            chunk.clear();
        }
    });
    if (!chunk.empty()) PQputCopyData(c, chunk.data(), static_cast<int>(chunk.size()));
    PQputCopyEnd(c, nullptr);
    return pgOk(c, PQgetResult(c));
}

bool fillPg(const std::string& address, long players, long runs) {
    PGconn* c = PQconnectdb(address.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::fprintf(stderr, "bench_scores: %s", PQerrorMessage(c));
        PQfinish(c);
        return false;
    }
    bool ok =
        pgOk(c, PQexec(c, "BEGIN")) &&
        // As a version-1 service left it: opening the store then migrates it, and that is timed.
        pgOk(c, PQexec(c, "DROP TABLE best")) &&
        pgOk(c, PQexec(c, "UPDATE schema_version SET version = 1")) &&
        pgCopy(c, "players",
               [&](const auto& put) {
                   for (long i = 0; i < players; ++i)
                       put(playerId(i) + "\tab\tcd\tPlayer" + std::to_string(i) + "\t0\n");
               }) &&
        pgCopy(c, "tickets",
               [&](const auto& put) {
                   eachRun(players, runs, [&](const FakeRun& f) {
                       put(f.ticket + "\t" + f.player + "\t" + f.scene + "\t" +
                           std::to_string(f.seed) + "\t0\n");
                   });
               }) &&
        pgCopy(c, "runs",
               [&](const auto& put) {
                   eachRun(players, runs, [&](const FakeRun& f) {
                       put(f.ticket + "\t" + f.player + "\t" + f.scene + "\t" +
                           std::to_string(f.score) + "\t7200\t" +
                           (f.main ? std::to_string(f.score % 4) : std::string("\\N")) + "\t" +
                           std::to_string(f.seed) + "\tb\t" + std::to_string(f.at) + "\t{}\n");
                   });
               }) &&
        pgOk(c, PQexec(c, "COMMIT"));
    PQfinish(c);
    return ok;
}

bool analyzePg(const std::string& address) {
    PGconn* c = PQconnectdb(address.c_str());
    const bool ok = PQstatus(c) == CONNECTION_OK && pgOk(c, PQexec(c, "VACUUM ANALYZE"));
    PQfinish(c);
    return ok;
}

void report(const char* store, const char* what, const char* counted, long count, double total,
            std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    const std::size_t p99 =
        std::min(ms.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(ms.size())));
    std::printf("scores %s %s %s=%ld per_s=%.1f median_ms=%.2f p99_ms=%.2f\n", store, what, counted,
                count, static_cast<double>(count) / total, ms[ms.size() / 2], ms[p99]);
    std::fflush(stdout);
}

// The service's two boards: all time, and since this week's start (Monday 00:00 UTC). "top"
// reads ask for no player (what a cache of the top could answer), the others for one.
void measureBoards(const char* store, ScoreStore& s, long players, long reads) {
    std::mt19937 rng(11);
    for (const auto& [label, since] :
         {std::pair{"all-time", kAllTime}, {"week", weekStart(kNow)}}) {
        for (const bool withPlayer : {true, false}) {
            std::vector<double> ms;
            const auto start = std::chrono::steady_clock::now();
            for (long i = 0; i < reads; ++i) {
                const std::string who =
                    withPlayer ? playerId(static_cast<long>(rng() % players)) : std::string();
                const auto t0 = std::chrono::steady_clock::now();
                const Board b = s.board(kScenes[i % 3], since, who, 10);
                ms.push_back(seconds(std::chrono::steady_clock::now() - t0) * 1000);
                if (b.top.empty()) std::fprintf(stderr, "bench_scores: an empty board\n");
            }
            const std::string what =
                std::string("board=") + label + (withPlayer ? " player" : " top-only");
            report(store, what.c_str(), "reads", reads,
                   seconds(std::chrono::steady_clock::now() - start), ms);
        }
    }
}

// Stored runs at size (each one transaction, durable before it returns): a new ticket and run
// for random players, now, so that each also keeps the player's best of all time and the week.
void measureStores(const char* store, ScoreStore& s, long players, long count) {
    std::mt19937 rng(13);
    std::vector<double> ms;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        const std::string who = playerId(static_cast<long>(rng() % players));
        const std::string ticket = "bench" + std::to_string(i);
        s.addTicket({ticket, who, "pellix", 1, kNow + 3600});
        AcceptedRun r{ticket, who,          "pellix", static_cast<std::int64_t>(rng() % 5000),
                      7200,   std::nullopt, 1,        "b",
                      kNow,   "{}"};
        const auto t0 = std::chrono::steady_clock::now();
        if (s.addRun(r) != StoreResult::Stored) std::fprintf(stderr, "bench_scores: not stored\n");
        ms.push_back(seconds(std::chrono::steady_clock::now() - t0) * 1000);
    }
    report(store, "add_run", "runs", count, seconds(std::chrono::steady_clock::now() - start), ms);
}

void measureVerify(const char* record, long rounds) {
    std::vector<double> cpu, wall;
    for (long i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(BK_HOST_BINARY, BK_HOST_BINARY, "--verify", record,
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        rusage use{};
        if (pid < 0 || ::wait4(pid, &status, 0, &use) != pid) {
            std::fprintf(stderr, "bench_scores: cannot run %s\n", BK_HOST_BINARY);
            return;
        }
        wall.push_back(seconds(std::chrono::steady_clock::now() - t0));
        const auto sec = [](const timeval& tv) {
            return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
        };
        cpu.push_back(sec(use.ru_utime) + sec(use.ru_stime));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::fprintf(stderr, "bench_scores: --verify exited with status %d\n", status);
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    const double median = cpu[cpu.size() / 2];
    std::printf(
        "scores verify rounds=%ld median_cpu_s=%.3f median_wall_s=%.3f per_s_per_core=%.2f\n",
        rounds, median, wall[wall.size() / 2], 1.0 / median);
}

}  // namespace

int main() {
    const long players = envOr("PLAYERS", 100000);
    const long runs = envOr("RUNS", 1000000);
    const long reads = std::max(1L, envOr("READS", 1000));
    const long stores = std::max(1L, envOr("STORES", 200));
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_scores." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        const std::string path = (dir / "scores.db").string();
        { SqliteScoreStore schema(path); }
        const auto t0 = std::chrono::steady_clock::now();
        fillSqlite(path, players, runs);
        std::printf("scores sqlite fill players=%ld runs=%ld s=%.1f\n", players, runs,
                    seconds(std::chrono::steady_clock::now() - t0));
        const auto t1 = std::chrono::steady_clock::now();
        { SqliteScoreStore migrate(path); }
        std::printf("scores sqlite migrate s=%.1f\n",
                    seconds(std::chrono::steady_clock::now() - t1));
        analyzeSqlite(path);
        SqliteScoreStore store(path);
        measureBoards("sqlite", store, players, reads);
        measureStores("sqlite", store, players, stores);
    }
    std::filesystem::remove_all(dir);
    if (std::getenv("SKIP_PG") == nullptr) {
        bk::test::PgCluster cluster;
        if (!cluster.up()) {
            std::printf("scores pg skipped: %s\n", cluster.why().c_str());
        } else {
            const std::string address = cluster.freshDatabase();
            { PgScoreStore schema(address); }
            const auto t0 = std::chrono::steady_clock::now();
            if (fillPg(address, players, runs)) {
                std::printf("scores pg fill players=%ld runs=%ld s=%.1f\n", players, runs,
                            seconds(std::chrono::steady_clock::now() - t0));
                const auto t1 = std::chrono::steady_clock::now();
                { PgScoreStore migrate(address); }
                std::printf("scores pg migrate s=%.1f\n",
                            seconds(std::chrono::steady_clock::now() - t1));
                if (analyzePg(address)) {
                    PgScoreStore store(address);
                    measureBoards("pg", store, players, reads);
                    measureStores("pg", store, players, stores);
                }
            }
        }
    }
    if (const char* record = std::getenv("VERIFY_RECORD"))
        measureVerify(record, std::max(1L, envOr("VERIFY_ROUNDS", 5)));
    return 0;
}
