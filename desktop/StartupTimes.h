#pragma once
// Where the time to the first frame goes: with BRAKKEL_STARTUP_TIMES set (to anything but
// empty), the host writes one line per start-up phase to standard error once the first frame is
// drawn, each with the milliseconds since the phase before, then the whole:
//
//   startup: process start to main 10 ms (10 ms steps)
//   startup: video init 4.1 ms
//   ...
//   startup: total 212.3 ms
//
// Off by default; then each call is one check of a flag.

namespace bk::host {

// The host's run begins: what came before it is the first phase.
void startupBegin();
// Ends the phase that ran since the previous mark and names it.
void startupPhase(const char* name);
// Ends the last phase and writes the lines; later calls do nothing.
void startupDone();

}  // namespace bk::host
