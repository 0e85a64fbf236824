#pragma once
// The score client's transport, held back until the first frame is shown: the requests sent
// before then wait here, and open() loads the real transport (brakkel-http.so, which brings
// httplib and OpenSSL) and sends them. A transport that cannot be loaded answers every request
// as unreachable, so runs stay in the outbox for a start that has one.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScoreTransport.h"

namespace bk::host {

class LateScoreTransport : public ScoreTransport {
public:
    // Gives the transport, or null with `why` set.
    using Loader = std::function<std::unique_ptr<ScoreTransport>(std::string& why)>;
    explicit LateScoreTransport(Loader load);

    // Loads the transport, once; what was held is sent.
    void open();

    void send(const std::string& service, ScoreRequest request, Done done) override;
    void pump() override;

private:
    struct Held {
        std::string service;
        ScoreRequest request;
        Done done;
    };
    Loader load_;
    bool opened_ = false;
    std::unique_ptr<ScoreTransport> transport_;
    std::string why_;            // why there is none
    std::vector<Held> held_;     // before open()
    std::vector<Done> refused_;  // answered at the next pump, when there is no transport
};

// brakkel-http.so from beside the running program, or from ../lib/brakkel/ where it is
// installed; never from a path the environment names.
std::unique_ptr<ScoreTransport> loadHttpScoreTransport(std::string& why);

}  // namespace bk::host
