#pragma once
// Child processes for tests of what happens to a process from outside: test code in a forked
// child under a watch (time, memory, another user), and the host binary started with its own
// arguments and environment, waited for with its peak memory.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bk::testing {

struct Finished {
    bool exited = false;  // ended by exit; otherwise by a signal
    int code = -1;        // the exit code or the signal
    bool killedByWatch = false;
    long peakKiB = 0;  // peak resident memory, as the kernel counted it
    std::string why;   // killedByWatch: what the watch saw
};

struct Watch {
    std::chrono::milliseconds limit{60000};
    long maxKiB = 0;  // 0: no memory watch
};

// A user to run as when the tests run as root; none when there is no such user.
struct User {
    uid_t uid;
    gid_t gid;
};
inline std::optional<User> unprivilegedUser() {
    const passwd* entry = ::getpwnam("nobody");
    if (!entry || entry->pw_uid == 0) return std::nullopt;
    return User{entry->pw_uid, entry->pw_gid};
}

inline long residentKiB(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Waits for `pid` under `watch`; a child that outlives it or grows past it is killed.
inline Finished waitFor(pid_t pid, const Watch& watch) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + watch.limit;
    Finished done;
    for (;;) {
        int status = 0;
        rusage usage{};
        const pid_t got = ::wait4(pid, &status, WNOHANG, &usage);
        if (got == pid) {
            done.exited = WIFEXITED(status);
            done.code = done.exited ? WEXITSTATUS(status) : WTERMSIG(status);
            done.peakKiB = usage.ru_maxrss;
            return done;
        }
        if (got < 0) return done;
        std::string why;
        if (Clock::now() > deadline) why = "still running after the time limit";
        if (watch.maxKiB > 0 && residentKiB(pid) > watch.maxKiB)
            why = "resident memory beyond " + std::to_string(watch.maxKiB) + " KiB";
        if (!why.empty() && !done.killedByWatch) {
            done.killedByWatch = true;
            done.why = why;
            ::kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Runs `body` in a forked child, as `user` when given; its return value is the exit code
// (126 when the user could not be taken on).
inline Finished runInChild(const std::function<int()>& body, const Watch& watch,
                           std::optional<User> user = std::nullopt) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (user &&
            (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0))
            ::_exit(126);
        ::_exit(body());
    }
    if (pid < 0) return {};
    return waitFor(pid, watch);
}

// The host binary started with `args`; its output goes to files. `env` adds or replaces
// variables, an empty value removes one. `maxFileBytes` (0: none) is a full disk for the
// process: no file it writes grows past that size, and the write that would fails.
struct HostProcess {
    pid_t pid = -1;
    bool started() const { return pid > 0; }
};

inline HostProcess startProcess(const std::string& program, const std::vector<std::string>& args,
                                const std::string& outPath, const std::string& errPath,
                                const std::map<std::string, std::string>& env = {},
                                std::optional<User> user = std::nullopt, rlim_t maxFileBytes = 0) {
    std::vector<std::string> argStore = {program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (env.count(entry.substr(0, entry.find('='))) == 0) envStore.push_back(entry);
    }
    for (const auto& [name, value] : env) {
        if (!value.empty()) envStore.push_back(name + "=" + value);
    }
    std::vector<char*> argv, envp;
    for (std::string& a : argStore) argv.push_back(a.data());
    for (std::string& e : envStore) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
        if (user &&
            (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0))
            ::_exit(126);
        if (maxFileBytes > 0) {
            const rlimit limit{maxFileBytes, maxFileBytes};
            ::signal(SIGXFSZ, SIG_IGN);  // kept across exec: the write fails with EFBIG instead
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return {pid};
}

// Waits until `done` says yes or the process ends; false when it ended first or time ran out.
inline bool waitUntil(pid_t pid, const std::function<bool()>& done,
                      std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Whether the tests themselves run under AddressSanitizer (so the host binary does too).
constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

}  // namespace bk::testing
