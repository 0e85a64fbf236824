#pragma once
// Starting the host binary, or any program, from an argument list with no shell in between: each
// argument arrives as it is, spaces, quotes and all. Its output goes to files, its environment is
// the test's with some variables set or removed, and its end tells an exit from a signal and
// from the time limit, past which it is killed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bk::testing {

struct Launch {
    std::string program;            // a path: no search of PATH
    std::vector<std::string> args;  // after the program's own name
    // Variables set to a value, or removed (nullopt); the others are the test's own.
    std::map<std::string, std::optional<std::string>> env;
    std::string out;  // the file stdout writes over; empty: /dev/null
    std::string err;  // stderr's file; empty or the same as out: where stdout goes (2>&1)
    std::chrono::milliseconds limit{120000};  // from the start; then it is killed
};

// How a process ended.
struct Ended {
    bool started = false;   // false: posix_spawn failed with spawnError (an errno)
    int spawnError = 0;     //
    bool exited = false;    // true: by exit, with `code`; false: by `signal`
    int code = -1;          //
    int signal = 0;         //
    bool timedOut = false;  // killed (SIGKILL) at the time limit
    long peakKiB = 0;       // its peak resident memory, as the kernel counted it

    bool ok() const { return started && exited && code == 0; }
};

inline std::ostream& operator<<(std::ostream& os, const Ended& e) {
    if (!e.started) return os << "not started: " << std::strerror(e.spawnError);
    if (e.timedOut) return os << "killed after the time limit";
    if (e.exited) return os << "exited with " << e.code;
    if (e.signal == 0) return os << "ended unseen (waited for elsewhere)";
    return os << "killed by signal " << e.signal << " (" << ::strsignal(e.signal) << ")";
}

// A started process; one still running when this goes is killed and waited for.
class Process {
public:
    explicit Process(const Launch& launch) : limit_(launch.limit) {
        std::vector<std::string> argStore = {launch.program};
        argStore.insert(argStore.end(), launch.args.begin(), launch.args.end());
        std::vector<std::string> envStore;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (launch.env.count(entry.substr(0, entry.find('='))) == 0) envStore.push_back(entry);
        }
        for (const auto& [name, value] : launch.env)
            if (value) envStore.push_back(name + "=" + *value);
        std::vector<char*> argv, envp;
        for (std::string& a : argStore) argv.push_back(a.data());
        for (std::string& e : envStore) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);

        const std::string out = launch.out.empty() ? "/dev/null" : launch.out;
        const int flags = O_WRONLY | O_CREAT | O_TRUNC;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), flags, 0644);
        if (launch.err.empty() || launch.err == launch.out)
            posix_spawn_file_actions_adddup2(&files, 1, 2);
        else
            posix_spawn_file_actions_addopen(&files, 2, launch.err.c_str(), flags, 0644);
        start_ = Clock::now();
        const int failed = ::posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        ended_.started = failed == 0;
        ended_.spawnError = failed;
        if (failed != 0) {
            pid_ = -1;
            done_ = true;
        }
    }

    ~Process() {
        if (done_) return;
        ::kill(pid_, SIGKILL);
        reap(0);
    }

    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return ended_.started; }
    pid_t pid() const { return pid_; }
    void kill(int sig) {
        if (!done_) ::kill(pid_, sig);
    }

    // Waits until it ends, killing it at the time limit.
    Ended wait() {
        while (!done_ && !reap(WNOHANG)) {
            if (Clock::now() - start_ > limit_ && !ended_.timedOut) {
                ended_.timedOut = true;
                ::kill(pid_, SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return ended_;
    }

    // Asks `done` every `every` until it says yes (true), the process ends or `limit` passes
    // (false).
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                   std::chrono::microseconds every = std::chrono::milliseconds(1)) {
        const auto giveUp = Clock::now() + limit;
        while (Clock::now() < giveUp) {
            if (done()) return true;
            if (done_ || reap(WNOHANG)) return done();
            std::this_thread::sleep_for(every);
        }
        return false;
    }

private:
    using Clock = std::chrono::steady_clock;

    // True once the process has ended and its end is kept.
    bool reap(int options) {
        int status = 0;
        rusage usage{};
        const pid_t got = ::wait4(pid_, &status, options, &usage);
        if (got == 0 || (got < 0 && errno == EINTR)) return false;  // still running
        done_ = true;
        if (got < 0) return true;  // waited for elsewhere: how it ended is not known
        ended_.exited = WIFEXITED(status);
        ended_.code = ended_.exited ? WEXITSTATUS(status) : -1;
        ended_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        ended_.peakKiB = usage.ru_maxrss;
        return true;
    }

    std::chrono::milliseconds limit_;
    Clock::time_point start_;
    pid_t pid_ = -1;
    bool done_ = false;
    Ended ended_;
};

// Starts `launch` and waits for its end.
inline Ended run(const Launch& launch) {
    Process process(launch);
    return process.wait();
}

#ifdef BK_HOST_BINARY
// The host binary with `args`, stdout and stderr into `out`.
inline Launch hostLaunch(std::vector<std::string> args, std::string out = {}) {
    Launch launch;
    launch.program = BK_HOST_BINARY;
    launch.args = std::move(args);
    launch.out = std::move(out);
    return launch;
}
#endif

}  // namespace bk::testing
