#pragma once
// The score service's HTTP side: players, tickets, submitted runs (each replayed before it
// counts) and the boards, over a ScoreStore. docs/scores.md lists every request and reply.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RateLimit.h"
#include "ScoreStore.h"
#include "Verifier.h"

namespace httplib {
class Server;
}

namespace bk::scores {

struct ServiceOptions {
    std::vector<std::string> origins;  // CORS is answered for these only
    std::int64_t ticketSeconds = 2 * 60 * 60;
    // Every side scene's ticket carries this state (tests only: a record made once is
    // submitted with many tickets).
    std::optional<std::uint64_t> fixedTicketState;
    double addressPerMinute = 600, addressBurst = 120;
    double playerPerMinute = 30, playerBurst = 20;
};

// A request body past this is refused before it is read: the largest record, its JSON
// escapes (a record's only escaped byte is its newline, on lines of some bytes each), and room.
inline constexpr std::size_t kMaxBodyBytes = 19 * 1024 * 1024;

class Service {
public:
    Service(ScoreStore& store, Verifier& verifier, ServiceOptions options);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Binds 127.0.0.1:`port` (0: a free one); the port, or -1.
    int bind(int port);
    // Serves until stop().
    bool listen();
    void stop();

private:
    void routes();

    ScoreStore& store_;
    Verifier& verifier_;
    ServiceOptions options_;
    RateLimit byAddress_, byPlayer_;
    std::unique_ptr<httplib::Server> server_;
};

}  // namespace bk::scores
