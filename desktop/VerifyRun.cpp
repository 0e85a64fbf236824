/*
 * Sets up a replay from the host's setup and hands the record to verdictOnRecord(), whose verdict
 * becomes the exit code.
 */
#include "VerifyRun.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ContentFolder.h"
#include "RunVerdict.h"

namespace bk::host {

namespace {

std::string executableDir() {
    char* base = SDL_GetBasePath();
    // SDL returns null when it cannot tell the path, and a std::string must not be built from
    // null.
    std::string dir = base ? base : "";
    SDL_free(base);
    return dir;
}

}  // namespace

int verifyRun(const HostOptions& options, const HostSetup& setup) {
    // The verdict is returned unconverted, so its values must equal the exit codes.
    static_assert(kVerdictMatches == kExitOk && kVerdictDiffers == kExitFailed &&
                  kVerdictRefused == kExitUsage);
    ReplaySetup replay;
    replay.makeApplication = setup.makeApplication;
    replay.contentDir =
        findContentDir(std::getenv("BRAKKEL_CONTENT"), executableDir(), setup.builtInContentDir);
    return verdictOnRecord(options.verifyFile, replay, stdout, stderr, "brakkel: --verify");
}

}  // namespace bk::host
