/*
 * Runs score requests on two worker threads, one for slow requests and one for the rest. send()
 * queues a job on its lane, work() takes it and runs exchange(), and the answer waits in answers_
 * until pump() calls its callback on the caller's thread. One mutex guards the queues, the
 * answers, the client pointers and the stop flag, and one condition variable wakes both lanes.
 */
#include "HttpScoreTransport.h"

#include <httplib.h>

namespace bk::host {
namespace {

constexpr int kConnectSeconds = 5;
constexpr int kQuickSeconds = 20;
// The service's own limit on a replay is two minutes; its answer comes after.
constexpr int kSlowSeconds = 150;

}  // namespace

// The threads start in the body, once every member they use has been constructed.
HttpScoreTransport::HttpScoreTransport() {
    quick_.thread = std::thread([this] { work(quick_); });
    slow_.thread = std::thread([this] { work(slow_); });
}

HttpScoreTransport::~HttpScoreTransport() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    {
        // The sockets of what is in flight are shut, so its thread ends at once.
        std::lock_guard<std::mutex> lock(mutex_);
        for (Lane* lane : {&quick_, &slow_})
            if (lane->client) static_cast<httplib::Client*>(lane->client)->stop();
    }
    wake_.notify_all();
    // Joined without the mutex, which the workers need to finish. Jobs still queued are dropped
    // without a callback.
    quick_.thread.join();
    slow_.thread.join();
}

void HttpScoreTransport::send(const std::string& service, ScoreRequest request, Done done) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Lane& lane = request.slow ? slow_ : quick_;
        lane.jobs.push_back({service, std::move(request), std::move(done)});
    }
    // Both lanes wait on the same condition variable, so notify_one could wake only the lane that
    // has no job.
    wake_.notify_all();
}

void HttpScoreTransport::pump() {
    std::vector<std::pair<Done, ScoreAnswer>> answers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapped out so that the callbacks run unlocked: one that calls send() would otherwise
        // lock the mutex a second time.
        answers.swap(answers_);
    }
    for (auto& [done, answer] : answers) done(answer);
}

void HttpScoreTransport::work(Lane& lane) {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !lane.jobs.empty(); });
            if (stopping_) return;
            job = std::move(lane.jobs.front());
            lane.jobs.pop_front();
        }
        // The exchange runs without the lock, so send() and pump() never wait for the network;
        // only the change of lane.client takes it.
        ScoreAnswer answer = exchange(job.service, job.request, [&](void* client) {
            std::lock_guard<std::mutex> lock(mutex_);
            lane.client = client;
            if (stopping_ && client) static_cast<httplib::Client*>(client)->stop();
        });
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        answers_.emplace_back(std::move(job.done), std::move(answer));
    }
}

ScoreAnswer HttpScoreTransport::exchange(const std::string& service, const ScoreRequest& request,
                                         const std::function<void(void*)>& started) {
    ScoreAnswer answer;
    // The address is checked (ScoreConfig): scheme://authority/path/.
    const std::size_t schemeEnd = service.find("://");
    const std::size_t pathAt =
        schemeEnd == std::string::npos ? std::string::npos : service.find('/', schemeEnd + 3);
    if (pathAt == std::string::npos) {
        answer.error = "the service address has no path";
        return answer;
    }
    httplib::Client client(service.substr(0, pathAt));
    if (!client.is_valid()) {
        answer.error = "this build cannot reach " + service.substr(0, pathAt);
        return answer;
    }
    client.set_connection_timeout(kConnectSeconds, 0);
    const int seconds = request.slow ? kSlowSeconds : kQuickSeconds;
    client.set_read_timeout(seconds, 0);
    client.set_write_timeout(seconds, 0);
    httplib::Headers headers;
    if (!request.playerId.empty()) {
        headers.emplace("X-Player-Id", request.playerId);
        headers.emplace("X-Player-Secret", request.secret);
    }
    const std::string path = service.substr(pathAt) + request.path;
    if (started) started(&client);
    httplib::Result result =
        request.method == "POST"  ? client.Post(path, headers, request.body, "application/json")
        : request.method == "PUT" ? client.Put(path, headers, request.body, "application/json")
                                  : client.Get(path, headers);
    // The client is a local, so the shared pointer to it must be cleared before it goes out of
    // scope.
    if (started) started(nullptr);
    if (!result) {
        answer.error = httplib::to_string(result.error());
        return answer;
    }
    answer.status = result->status;
    answer.body = result->body;
    const std::string retry = result->get_header_value("Retry-After");
    // Six digits at most keep std::stoi within int, and the date form of this header is ignored.
    if (!retry.empty() && retry.size() <= 6 &&
        retry.find_first_not_of("0123456789") == std::string::npos)
        answer.retryAfter = std::stoi(retry);
    return answer;
}

}  // namespace bk::host
