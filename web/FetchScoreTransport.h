#pragma once
// The page's way to the score service: the browser's fetch, on the page's one thread. An answer
// waits in the page until pump(), which hands it over between frames.
#include <map>

#include "ScoreTransport.h"

namespace bk::web {

class FetchScoreTransport : public host::ScoreTransport {
public:
    ~FetchScoreTransport() override;
    void send(const std::string& service, host::ScoreRequest request, Done done) override;
    void pump() override;

private:
    int next_ = 1;
    std::map<int, Done> waiting_;
};

}  // namespace bk::web
