#pragma once
// The desktop's way to the score service: each request on a worker thread (cpp-httplib; http
// and https), answers handed to the game's thread in pump(). Submissions, which wait for the
// service's replay, have a thread of their own, so a board or a ticket never waits behind one.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ScoreTransport.h"

namespace bk::host {

class HttpScoreTransport : public ScoreTransport {
public:
    HttpScoreTransport();
    // Stops what is in flight (its answer never comes: a run stays in the outbox) and the
    // threads.
    ~HttpScoreTransport() override;
    HttpScoreTransport(const HttpScoreTransport&) = delete;
    HttpScoreTransport& operator=(const HttpScoreTransport&) = delete;

    void send(const std::string& service, ScoreRequest request, Done done) override;
    void pump() override;

    // One request, on the calling thread (the workers' own, and tests).
    static ScoreAnswer exchange(const std::string& service, const ScoreRequest& request,
                                const std::function<void(void*)>& started = {});

private:
    struct Job {
        std::string service;
        ScoreRequest request;
        Done done;
    };
    struct Lane {
        std::deque<Job> jobs;
        std::thread thread;
        void* client = nullptr;  // the httplib::Client of the request in flight
    };
    void work(Lane& lane);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    Lane quick_, slow_;
    std::vector<std::pair<Done, ScoreAnswer>> answers_;
};

}  // namespace bk::host
