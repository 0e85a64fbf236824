#pragma once
// What the score service keeps: players, the tickets they draw before a run and the runs a
// replay accepted. One interface so that the store behind it can change (SQLite now).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bk::scores {

struct Player {
    std::string id;
    std::string salt;        // hex
    std::string secretHash;  // hex SHA-256 of salt and secret
    std::optional<std::string> name;
};

struct Ticket {
    std::string id;
    std::string player;
    std::string scene;
    std::uint64_t seed = 0;  // main: 32 bits; the side scenes: a 48-bit generator state
    std::int64_t expires = 0;
};

struct AcceptedRun {
    std::string ticket;
    std::string player;
    std::string scene;
    std::int64_t score = 0;
    std::int64_t endStep = 0;
    std::optional<std::int64_t> ship;  // main only
    std::uint64_t recordRandom = 0;
    std::string build;
    std::int64_t at = 0;
    std::string record;
};

struct BoardRow {
    std::int64_t rank = 0;  // equal scores share a rank
    std::int64_t position = 0;
    std::string player;
    std::string name;
    std::int64_t score = 0;
    std::optional<std::int64_t> ship;
};

struct Board {
    std::vector<BoardRow> top;
    std::optional<BoardRow> mine;
    std::vector<BoardRow> around;
};

enum class StoreResult { Stored, SameAgain, TicketUsed, NameAlreadySet, NoSuchPlayer };

class ScoreStore {
public:
    virtual ~ScoreStore() = default;

    virtual void addPlayer(const Player& player) = 0;
    virtual std::optional<Player> player(const std::string& id) = 0;
    // A name is set once.
    virtual StoreResult setName(const std::string& id, const std::string& name) = 0;

    virtual void addTicket(const Ticket& ticket) = 0;
    virtual std::optional<Ticket> ticket(const std::string& id) = 0;
    // The run accepted for the ticket, if one was.
    virtual std::optional<AcceptedRun> runOf(const std::string& ticket) = 0;
    // Stores the run in one transaction; a ticket takes one run (the same record again is
    // SameAgain, another TicketUsed).
    virtual StoreResult addRun(const AcceptedRun& run) = 0;

    // Each player's best run of `scene` since `since` (seconds), ranked.
    virtual Board board(const std::string& scene, std::int64_t since, const std::string& player,
                        int n) = 0;
};

}  // namespace bk::scores
