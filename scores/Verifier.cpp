/*
 * Runs each queued record through an outside program and turns the way that process ends into a
 * Replay. submit() puts a job with its promise on jobs_, a worker thread takes it, and replay()
 * writes the record into a new folder and spawns the launcher. execLimited() is what runs inside
 * that child: it limits itself, then becomes the program. mutex_ guards jobs_ and stopping_
 * between callers and workers, while replay() reads only options_, so replays can run side by
 * side. Shutdown sets stopping_, joins the workers, then fails the jobs still queued.
 */
#include "Verifier.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace bk::scores {

namespace {

// Caps what firstLine() reads into memory, not what the child may write to its output file.
constexpr std::size_t kMaxOutput = 4096;

// A folder only this process can enter, removed with what is in it.
class PrivateFolder {
public:
    explicit PrivateFolder(const std::string& under) {
        std::string pattern = under + "/replay-XXXXXX";
        // mkdtemp fills in the X's in place, so pattern holds the real name afterwards. On failure
        // path_ stays empty, which replay() tests for and the destructor takes as nothing to
        // remove.
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;  // mkdtemp makes it 0700
    }
    ~PrivateFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// O_EXCL makes an existing file an error instead of overwriting it. write() may take only part of
// the text, so the loop goes on from done; success needs every byte written and a clean close.
bool writePrivate(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && done == text.size();
}

// A file that cannot be opened gives an empty string, since gcount() is then 0. "ok\nmore" gives
// "ok"; a line longer than the cap is cut there.
std::string firstLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(kMaxOutput, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace

Verifier::Verifier(VerifierOptions options) : options_(std::move(options)) {
    // Zero or a negative count still starts one thread, as otherwise queued jobs would never be
    // taken.
    for (int i = 0; i < std::max(1, options_.workers); ++i)
        workers_.emplace_back([this] { work(); });
}

Verifier::~Verifier() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // A worker in the middle of a replay finishes it first, so this can wait as long as that
    // replay takes. Once all are joined nothing else pops from jobs_, and the leftover promises
    // can be answered so that no caller waits on them forever.
    for (std::thread& t : workers_) t.join();
    for (Job& job : jobs_) job.done.set_value({Replay::Outcome::Failed, "the service stopped"});
}

std::optional<std::future<Replay>> Verifier::submit(std::string record) {
    std::future<Replay> result;
    {
        std::lock_guard lock(mutex_);
        // Only waiting jobs count, as a worker pops its job before running it: with 2 workers and
        // a queue of 32, up to 34 records can be in hand.
        if (stopping_ || jobs_.size() >= options_.queue) return std::nullopt;
        jobs_.push_back(Job{std::move(record), {}});
        // The future must be taken under the lock; after it a worker may already have moved this
        // job out of the deque.
        result = jobs_.back().done.get_future();
    }
    wake_.notify_one();
    return result;
}

void Verifier::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Stopping wins over waiting jobs; the destructor answers those.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs outside the lock, so a long replay holds up neither submit() nor the other workers.
        job.done.set_value(replay(job.record));
    }
}

Replay Verifier::replay(const std::string& record) const {
    // Declared first, so it is destroyed last: the folder goes on every return path, after the
    // output has been read.
    const PrivateFolder folder(options_.workFolder);
    if (folder.path().empty())
        return {Replay::Outcome::Failed, "no private folder in " + options_.workFolder};
    const std::string input = folder.path() + "/record.txt";
    const std::string output = folder.path() + "/verify.out";
    if (!writePrivate(input, record)) return {Replay::Outcome::Failed, "cannot write the record"};

    std::vector<std::string> args = {options_.launcher,
                                     "--exec-limited",
                                     std::to_string(options_.cpuSeconds),
                                     std::to_string(options_.memoryBytes),
                                     options_.program,
                                     "--verify",
                                     input};
    // Only what a headless replay needs; nothing of the service's own environment.
    std::vector<std::string> env = {"HOME=" + folder.path(), "TMPDIR=" + folder.path(),
                                    "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=dummy"};
    // These pointers borrow from the strings in args and env, which must stay unchanged until
    // posix_spawn returns. Both arrays need the closing null.
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order added, so descriptor 1 must be open before it is copied to 2.
    // Error messages then land in verify.out too.
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawn_file_actions_addchdir_np(&files, folder.path().c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so that a kill at the time limit takes whatever it started.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none;
    sigemptyset(&none);
    // Without this the child would inherit the signal mask of the calling thread.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, hence strerror(failed) and not errno.
    const int failed = ::posix_spawn(&pid, argv[0], &files, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (failed != 0)
        return {Replay::Outcome::Failed, std::string("cannot start: ") + std::strerror(failed)};

    // Wall-clock time covers a child that sleeps or hangs without using CPU. The loop polls every
    // 5 ms, sends the kill once, and keeps going until waitpid has reaped the child.
    const auto giveUp = std::chrono::steady_clock::now() + options_.timeout;
    int status = 0;
    bool timedOut = false;
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) break;
        if (got < 0 && errno != EINTR) return {Replay::Outcome::Failed, "lost the verifier"};
        if (!timedOut && std::chrono::steady_clock::now() > giveUp) {
            timedOut = true;
            ::kill(-pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string line = firstLine(output);
    // Tested before the signal, because the kill sent above also shows up as SIGKILL and would be
    // reported as used-up CPU time.
    if (timedOut) return {Replay::Outcome::TimedOut, "the replay took too long"};
    // Past its CPU seconds: the soft limit's signal, or the hard limit's kill a second later.
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
        return {Replay::Outcome::TimedOut, "the replay used up its CPU time"};
    if (!WIFEXITED(status))
        return {Replay::Outcome::Failed,
                "the verifier ended by signal " + std::to_string(WTERMSIG(status))};
    // The launcher's own failures, 125 and 126, fall to the default case, with the message it
    // printed as line.
    switch (WEXITSTATUS(status)) {
        case 0:
            return {Replay::Outcome::Matches, line};
        case 1:
            return {Replay::Outcome::Differs, line};
        case 2:
            return {Replay::Outcome::Refused, line};
        default:
            return {Replay::Outcome::Failed, "the verifier exited with " +
                                                 std::to_string(WEXITSTATUS(status)) + ": " + line};
    }
}

int execLimited(int argc, char** argv) {
    // argv: self --exec-limited CPU BYTES PROGRAM ARGS...
    if (argc < 5) {
        std::fprintf(stderr, "--exec-limited CPU BYTES PROGRAM [ARGS...]\n");
        return 125;
    }
    char* end = nullptr;
    const unsigned long long cpu = std::strtoull(argv[2], &end, 10);
    const unsigned long long bytes = std::strtoull(argv[3], &end, 10);
    // For 60, SIGXCPU comes at 60 CPU seconds and SIGKILL at 61, so a program that handles the
    // first is still ended.
    const rlimit cpuLimit{static_cast<rlim_t>(cpu), static_cast<rlim_t>(cpu + 1)};
    if (::setrlimit(RLIMIT_CPU, &cpuLimit) != 0) {
        std::perror("setrlimit CPU");
        return 125;
    }
    if (bytes > 0) {
        const rlimit memory{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        if (::setrlimit(RLIMIT_AS, &memory) != 0) {
            std::perror("setrlimit AS");
            return 125;
        }
    }
    // A crashing program leaves no core file. Like the other limits, this one holds across execve.
    const rlimit noCores{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCores);
    ::execve(argv[4], argv + 4, environ);
    // Reached only if execve failed; on success the program has replaced this code, with argv[4]
    // as its own argv[0].
    std::perror("exec");
    return 126;
}

}  // namespace bk::scores
