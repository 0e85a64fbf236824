// brakkel-scores: the score service. Listens on 127.0.0.1 only; the first line it prints is
// its address. See docs/scores.md.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PgScoreStore.h"
#include "Service.h"
#include "SqliteScoreStore.h"
#include "Verifier.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: brakkel-scores --db FILE|postgresql://... --port N [--verifier PATH]\n"
                 "       [--origin URL]... [--work DIR] [--workers N] [--ticket-life SECONDS]\n"
                 "       [--replay-cpu SECONDS] [--replay-memory MIB] [--replay-timeout MS]\n"
                 "       [--player-rate PER_MINUTE] [--player-burst N]\n");
}

// Accepts a decimal number within min and max, and leaves out untouched otherwise. errno is
// cleared first because strtol sets it on overflow but never resets it. "80x" fails on the
// leftover x and "" fails because nothing was read.
bool wholeNumber(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

}  // namespace

// Exit codes: 2 for bad options, a missing verifier or a PostgreSQL store that fails to open; 1
// for other failures; 0 when listen() reports success.
int main(int argc, char** argv) {
    // Must come before option parsing: the Verifier starts this same binary again as its launcher,
    // and the loop below would reject --exec-limited as unknown.
    if (argc >= 2 && std::strcmp(argv[1], "--exec-limited") == 0)
        return bk::scores::execLimited(argc, argv);

    std::string db, work;
    // -1 marks a port that was not given; 0 is a valid value, so it cannot serve for that.
    long port = -1, workers = 2, ticketLife = 2 * 60 * 60;
    long playerRate = 30, playerBurst = 20;
    long replayCpu = 60, replayMemoryMiB = 2048, replayTimeoutMs = 120000;
    bk::scores::ServiceOptions options;
    std::error_code ec;
    // The path of the running binary serves twice: as the launcher, and to find the default
    // verifier beside it. /opt/bin/brakkel-scores gives /opt/bin/brakkel.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string verifier = ec ? std::string() : (self.parent_path() / "brakkel").string();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Every option takes a value, so the loop moves in pairs, and a last argument standing
        // alone is refused before its name is looked at.
        if (!value) {
            std::fprintf(stderr, "brakkel-scores: %s wants a value\n", arg.c_str());
            usage();
            return 2;
        }
        ++i;
        bool ok = true;
        if (arg == "--db") {
            db = value;
        } else if (arg == "--port") {
            ok = wholeNumber(value, 0, 65535, port);
        } else if (arg == "--verifier") {
            verifier = value;
        } else if (arg == "--origin") {
            // The one option that adds up when repeated; for the others the last value wins.
            options.origins.emplace_back(value);
        } else if (arg == "--work") {
            work = value;
        } else if (arg == "--workers") {
            ok = wholeNumber(value, 1, 64, workers);
        } else if (arg == "--replay-cpu") {
            ok = wholeNumber(value, 1, 3600, replayCpu);
        } else if (arg == "--replay-memory") {
            // 0 turns the address-space limit off, since execLimited() skips setrlimit for 0
            // bytes.
            ok = wholeNumber(value, 0, 1L << 20, replayMemoryMiB);
        } else if (arg == "--replay-timeout") {
            ok = wholeNumber(value, 1, 3600L * 1000, replayTimeoutMs);
        } else if (arg == "--player-rate") {
            ok = wholeNumber(value, 1, 100000, playerRate);
        } else if (arg == "--player-burst") {
            ok = wholeNumber(value, 1, 100000, playerBurst);
        } else if (arg == "--ticket-life") {
            ok = wholeNumber(value, 0, 30L * 24 * 60 * 60, ticketLife);
        } else if (arg == "--test-ticket-state") {
            char* end = nullptr;
            // Read as hexadecimal, with at most 48 bits. The option is set even for a bad value,
            // but the check after the chain then ends the program.
            const unsigned long long v = std::strtoull(value, &end, 16);
            ok = *value != '\0' && *end == '\0' && v <= 0xffffffffffffULL;
            options.fixedTicketState = v;
        } else {
            std::fprintf(stderr, "brakkel-scores: unknown option %s\n", arg.c_str());
            usage();
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "brakkel-scores: bad value for %s: %s\n", arg.c_str(), value);
            return 2;
        }
    }
    if (db.empty() || port < 0) {
        usage();
        return 2;
    }
    options.ticketSeconds = ticketLife;
    options.playerPerMinute = static_cast<double>(playerRate);
    options.playerBurst = static_cast<double>(playerBurst);
    if (work.empty()) {
        // An empty TMPDIR counts as unset.
        const char* tmp = std::getenv("TMPDIR");
        work = tmp && *tmp ? tmp : "/tmp";
    }
    // Checked before the store is opened, so a wrong path stops the start instead of failing each
    // replay later.
    if (::access(verifier.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "brakkel-scores: no verifier at %s (--verifier PATH)\n",
                     verifier.c_str());
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);

    // Declared outside the try blocks so that it outlives the service, which uses it by reference.
    std::unique_ptr<bk::scores::ScoreStore> store;
    try {
        if (bk::scores::PgScoreStore::isAddress(db))
            store = std::make_unique<bk::scores::PgScoreStore>(db);
        else
            store = std::make_unique<bk::scores::SqliteScoreStore>(db);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brakkel-scores: %s\n", e.what());
        // A server that cannot be reached is a setup fault, like a bad option.
        return bk::scores::PgScoreStore::isAddress(db) ? 2 : 1;
    }

    try {
        bk::scores::VerifierOptions vo;
        vo.program = verifier;
        vo.launcher = self.string();
        vo.workFolder = work;
        vo.workers = static_cast<int>(workers);
        vo.cpuSeconds = static_cast<int>(replayCpu);
        // MiB to bytes: 2048 << 20 is 2147483648.
        vo.memoryBytes = static_cast<std::size_t>(replayMemoryMiB) << 20;
        vo.timeout = std::chrono::milliseconds(replayTimeoutMs);
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's shadow memory is far past any sensible address-space limit.
        vo.memoryBytes = 0;
#endif
        // The service is built on the verifier and so is destroyed before it; only then does the
        // verifier join its workers.
        bk::scores::Verifier replays(vo);
        bk::scores::Service service(*store, replays, options);
        const int bound = service.bind(static_cast<int>(port));
        if (bound < 0) {
            std::fprintf(stderr, "brakkel-scores: cannot listen on 127.0.0.1:%ld\n", port);
            return 1;
        }
        // Prints the port bind() returned, not the one asked for.
        std::printf("http://127.0.0.1:%d/\n", bound);
        // Output to a pipe is buffered, so without the flush a parent process waiting for the
        // address might not see it while listen() runs.
        std::fflush(stdout);
        return service.listen() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brakkel-scores: %s\n", e.what());
        return 1;
    }
}
