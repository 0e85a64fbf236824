#pragma once
// The host's line to the score service (scores.json), as the board screen sees it. Every call
// returns at once; its answer comes later, on the game's thread, from the host's own pumping of
// the link (no frame waits for the network). With no service configured, configured() is false
// and the screens fall back to the runs kept on this device.
//
//   if (link.configured())
//       link.fetchBoard("main", BoardPeriod::AllTime, [](const BoardReply& reply) { ... });
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bk::host {

enum class BoardPeriod { AllTime, ThisWeek };

// One player's best run on the service's board.
struct ServiceBoardRow {
    int rank = 0;  // from 1; equal scores share one
    std::string player;
    std::string name;  // empty while the player has not set one
    std::int32_t score = 0;
    int ship = -1;  // the main game's: the ship sailed; -1 for the other scenes
};

struct BoardReply {
    bool ok = false;
    std::string error;  // why not, for the log and a short line on the screen
    std::string scene;
    BoardPeriod period = BoardPeriod::AllTime;
    std::vector<ServiceBoardRow> top;
    std::optional<ServiceBoardRow> mine;  // the player's own best, when they have one
    std::vector<ServiceBoardRow> around;  // the rows around the player's
};

struct NameReply {
    bool ok = false;
    std::string reason;  // the service's `error` code (`bad-name`, `name-set`, ...) or the link's
    std::string detail;  // for people
};

class ScoreLink {
public:
    virtual ~ScoreLink() = default;
    virtual bool configured() const = 0;
    // Empty until the service has made this device's player.
    virtual std::string playerId() const = 0;
    // The name the player set, empty before.
    virtual std::string playerName() const = 0;
    virtual void fetchBoard(const std::string& scene, BoardPeriod period,
                            std::function<void(const BoardReply&)> done) = 0;
    // Set once; the service refuses a second (`name-set`) and names it will not take.
    virtual void setName(const std::string& name, std::function<void(const NameReply&)> done) = 0;
};

}  // namespace bk::host
