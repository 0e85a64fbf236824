// The test binary knows the game's scenes by name as the brakkel host does, so the host's
// command line accepts and lists them.
#include "RegisterGameScenes.h"

namespace {
const bool registered = [] {
    bk::host::registerGameScenes();
    return true;
}();
}  // namespace
