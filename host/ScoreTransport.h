#pragma once
// How the score client's requests reach the service: the desktop's on worker threads, the
// page's through the browser's fetch. Every answer is handed over only in pump(), on the game's
// thread, so the client never runs on another thread and no frame waits for the network.
#include <functional>
#include <string>

namespace bk::host {

struct ScoreRequest {
    std::string method;            // GET, POST, PUT
    std::string path;              // from the service's address: "v1/tickets"
    std::string body;              // JSON, or empty
    std::string playerId, secret;  // sent as X-Player-Id and X-Player-Secret when set
    bool slow = false;             // a submission: the service replays the run before it answers
};

struct ScoreAnswer {
    int status = 0;  // 0: no answer (the network, a timeout); `error` says why
    std::string body;
    std::string error;
    int retryAfter = -1;  // seconds from Retry-After, -1 without one
};

class ScoreTransport {
public:
    using Done = std::function<void(const ScoreAnswer&)>;
    virtual ~ScoreTransport() = default;
    // `service` is the address requests go to (ending in '/'), set before the first send.
    virtual void send(const std::string& service, ScoreRequest request, Done done) = 0;
    // Calls `done` for each answer that came since the last pump.
    virtual void pump() = 0;
};

}  // namespace bk::host
