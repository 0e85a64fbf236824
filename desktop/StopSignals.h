#pragma once
// StopSignals: while one exists, SIGTERM or SIGINT asks the run to end after the current frame,
// saving the settings as a closed window does. The handlers go back to the default once they
// fired, so a second signal ends the process at once.
#include <csignal>

namespace bk::host {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that asked for the stop, or 0.
    static int pending();

private:
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
};

}  // namespace bk::host
