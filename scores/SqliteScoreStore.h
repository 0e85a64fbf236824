#pragma once
// The score store on one SQLite file: prepared statements only, the schema made on first use
// and named by a version; every write is durable before it returns (WAL, full sync).
#include <mutex>
#include <stdexcept>
#include <string>

#include "ScoreStore.h"

struct sqlite3;

namespace bk::scores {

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SqliteScoreStore : public ScoreStore {
public:
    static constexpr int kSchemaVersion = 2;

    // Opens (and makes) the file; throws StoreError if it cannot, or the schema is newer.
    explicit SqliteScoreStore(const std::string& path);
    ~SqliteScoreStore() override;
    SqliteScoreStore(const SqliteScoreStore&) = delete;
    SqliteScoreStore& operator=(const SqliteScoreStore&) = delete;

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
    std::optional<AcceptedRun> runOfLocked(const std::string& ticket);
    // From the best runs kept per period; from the runs themselves.
    Board bestBoard(const std::string& scene, std::int64_t since, const std::string& player, int n);
    Board rankedBoard(const std::string& scene, std::int64_t since, const std::string& player,
                      int n);
    void exec(const char* sql);

    std::mutex mutex_;  // one connection, one statement at a time
    sqlite3* db_ = nullptr;
};

}  // namespace bk::scores
