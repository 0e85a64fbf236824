#include "StopSignals.h"

#include <SDL.h>

namespace bk::host {

namespace {
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int number) {
    stopSignal = number;
}
}  // namespace

StopSignals::StopSignals() {
    stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &action, &oldTerm_);
    sigaction(SIGINT, &action, &oldInt_);
    // SDL's own handlers would only queue a quit event, which a headless run never reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

StopSignals::~StopSignals() {
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGINT, &oldInt_, nullptr);
}

int StopSignals::pending() {
    return stopSignal;
}

}  // namespace bk::host
