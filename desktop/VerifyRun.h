#pragma once
// brakkel --verify FILE: replays a run record headless, as fast as it goes, and prints one line
// with the score and the end step the game came to. Exit 0 when they are the record's claim, 1
// when not, 2 for a record it will not replay (damaged, too large, past two hours of play, of
// another build), told in one line on standard error.
#include "Host.h"

namespace bk::host {

int verifyRun(const HostOptions& options, const HostSetup& setup);

}  // namespace bk::host
