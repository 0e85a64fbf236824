/*
 * Records how long each start-up phase took and prints the list to standard error once. All calls
 * share one recorder, which reads its environment switch when first used. startupBegin() must come
 * first, since marks made before it are ignored; each later mark measures from the one before and
 * moves the starting point on.
 */
#include "StartupTimes.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bk::host {

namespace {

using Clock = std::chrono::steady_clock;

struct Phase {
    const char* name;
    double ms;
};

struct Recorder {
    bool on = false, done = false;
    Clock::time_point since;
    std::vector<Phase> phases;

    Recorder() {
        const char* v = std::getenv("BRAKKEL_STARTUP_TIMES");
        on = v && v[0] != '\0';
    }
};

Recorder& recorder() {
    static Recorder r;
    return r;
}

// Milliseconds from the process's start (as the kernel counts it, in clock ticks) to now; -1
// when it cannot be read.
double sinceProcessStartMs() {
    std::ifstream file("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');  // the command name may hold spaces
    if (close == std::string::npos) return -1;
    // Skips the bracket and the space, so the next word is field 3 of the line, and the loop
    // counts on to field 22, the start time in ticks since boot.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long startTicks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22) startTicks = std::strtoull(field.c_str(), nullptr, 10);
    }
    timespec now{};
    // The kernel counts the start time from boot with suspended time included, so the clock
    // compared with it must do so too.
    if (startTicks == 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    // At 100 ticks a second, a start at tick 50000 is 500 s after boot; if the clock now reads
    // 500.03 s, the result is 30 ms.
    return (static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9 - startTicks / ticks) * 1000;
}

}  // namespace

void startupBegin() {
    Recorder& r = recorder();
    // A non-empty list means the run has begun, so a second call cannot restart it.
    if (!r.on || !r.phases.empty()) return;
    // What ran before: the dynamic loader, the libraries' own set-up, the command line.
    r.phases.push_back({"process start to main", sinceProcessStartMs()});
    r.since = Clock::now();
}

void startupPhase(const char* name) {
    Recorder& r = recorder();
    if (!r.on || r.done || r.phases.empty()) return;
    const Clock::time_point now = Clock::now();
    r.phases.push_back({name, std::chrono::duration<double, std::milli>(now - r.since).count()});
    r.since = now;
}

void startupDone() {
    Recorder& r = recorder();
    if (!r.on || r.done) return;
    r.done = true;
    if (r.phases.empty()) return;
    double total = 0;
    for (const Phase& p : r.phases) {
        // The -1 of an unreadable process start is shown as unknown and kept out of the total.
        if (p.ms < 0) {
            std::fprintf(stderr, "startup: %s unknown\n", p.name);
            continue;
        }
        total += p.ms;
        // Only the first phase comes from the kernel's tick count, so only it carries the note on
        // coarse steps.
        std::fprintf(stderr, "startup: %s %.1f ms%s\n", p.name, p.ms,
                     &p == &r.phases.front() ? " (10 ms steps)" : "");
    }
    std::fprintf(stderr, "startup: total %.1f ms\n", total);
}

}  // namespace bk::host
