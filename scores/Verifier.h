#pragma once
// Replays submitted records with `brakkel --verify` in child processes: no shell, a private
// folder holding only the record, CPU and memory limits set before the verifier starts, and a
// wall-clock limit past which it is killed. A fixed number of workers take records from a
// bounded queue; a record that finds the queue full is turned away at once.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bk::scores {

struct VerifierOptions {
    std::string program;     // the brakkel binary
    std::string launcher;    // this binary, which sets the limits and then runs the program
    std::string workFolder;  // where each replay's private folder is made
    int cpuSeconds = 60;
    std::size_t memoryBytes = std::size_t{2} << 30;  // 0: no address-space limit
    std::chrono::milliseconds timeout{120000};
    int workers = 2;
    std::size_t queue = 32;
};

struct Replay {
    // Matches: exit 0; Differs: exit 1; Refused: exit 2 (the verifier will not replay it);
    // TimedOut: killed at the limit; Failed: it could not be run, or ended otherwise.
    enum class Outcome { Matches, Differs, Refused, TimedOut, Failed };
    Outcome outcome = Outcome::Failed;
    std::string line;  // what it printed (first line), or why it failed
};

class Verifier {
public:
    explicit Verifier(VerifierOptions options);
    ~Verifier();
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;

    // Queues the record; nullopt when the queue is full.
    std::optional<std::future<Replay>> submit(std::string record);

private:
    struct Job {
        std::string record;
        std::promise<Replay> done;
    };

    void work();
    Replay replay(const std::string& record) const;

    VerifierOptions options_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// The launcher's side (`brakkel-scores --exec-limited CPU BYTES PROGRAM ARGS...`): sets the
// limits on itself and becomes PROGRAM. Returns only on failure, with an exit code.
int execLimited(int argc, char** argv);

}  // namespace bk::scores
