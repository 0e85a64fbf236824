#pragma once
// The score store on PostgreSQL through libpq: one connection, prepared statements only, the
// schema made on first use and named by a version. Several service processes may share one
// database: a ticket's run is guarded by the table's key, not by this process.
#include <mutex>
#include <string>

#include "ScoreStore.h"
#include "SqliteScoreStore.h"  // StoreError

struct pg_conn;

namespace bk::scores {

class PgScoreStore : public ScoreStore {
public:
    static constexpr int kSchemaVersion = 2;

    // True for a postgresql:// or postgres:// address.
    static bool isAddress(const std::string& db);

    // Connects and makes the schema; throws StoreError (one line, no password) if it cannot,
    // or the schema is newer than this build's.
    explicit PgScoreStore(const std::string& address);
    ~PgScoreStore() override;
    PgScoreStore(const PgScoreStore&) = delete;
    PgScoreStore& operator=(const PgScoreStore&) = delete;

    void addPlayer(const Player& player) override;
    std::optional<Player> player(const std::string& id) override;
    StoreResult setName(const std::string& id, const std::string& name) override;
    void addTicket(const Ticket& ticket) override;
    std::optional<Ticket> ticket(const std::string& id) override;
    std::optional<AcceptedRun> runOf(const std::string& ticket) override;
    StoreResult addRun(const AcceptedRun& run) override;
    Board board(const std::string& scene, std::int64_t since, const std::string& player,
                int n) override;

private:
    void makeSchema();
    void prepareAll();
    void reconnectIfLost();
    // From the best runs kept per period; from the runs themselves.
    Board bestBoard(const std::string& scene, std::int64_t since, const std::string& player, int n);
    Board rankedBoard(const std::string& scene, std::int64_t since, const std::string& player,
                      int n);

    std::mutex mutex_;  // one connection, one statement at a time
    pg_conn* conn_ = nullptr;
};

}  // namespace bk::scores
