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
    std::int64_t at = 0;  // when the run was stored
};

struct Board {
    std::vector<BoardRow> top;
    std::optional<BoardRow> mine;
    std::vector<BoardRow> around;
};

// Monday 00:00 UTC of the week `t` falls in (1970-01-01 was a Thursday).
inline std::int64_t weekStart(std::int64_t t) {
    const std::int64_t day = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    const std::int64_t sinceMonday = ((day + 3) % 7 + 7) % 7;
    return (day - sinceMonday) * 86400;
}
inline constexpr std::int64_t kWeekSeconds = 7 * 86400;
// The all-time board's `since`.
inline constexpr std::int64_t kAllTime = INT64_MIN;

// Ranks and positions for consecutive rows of a board, from the first row's (equal scores share
// the rank of the first of them).
inline void numberRows(std::vector<BoardRow>& rows, std::int64_t firstRank,
                       std::int64_t firstPosition) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].position = firstPosition + static_cast<std::int64_t>(i);
        rows[i].rank = i == 0                               ? firstRank
                       : rows[i].score == rows[i - 1].score ? rows[i - 1].rank
                                                            : rows[i].position;
    }
}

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

    // Each player's best run of `scene` since `since` (seconds), ranked. All time (kAllTime)
    // and a week (its weekStart) are read from each player's best, kept per scene and week as
    // runs are stored; any other time is ranked from the runs themselves, which is slow at size.
    virtual Board board(const std::string& scene, std::int64_t since, const std::string& player,
                        int n) = 0;
};

}  // namespace bk::scores
