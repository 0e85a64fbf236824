#include "VerifyRun.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ContentFolder.h"
#include "RunRecord.h"
#include "RunReplay.h"
#include "bk/Log.h"

namespace bk::host {

namespace {

std::string executableDir() {
    char* base = SDL_GetBasePath();
    std::string dir = base ? base : "";
    SDL_free(base);
    return dir;
}

std::string claim(std::int32_t score, long endStep) {
    return "score " + std::to_string(score) + ", end step " + std::to_string(endStep);
}

}  // namespace

int verifyRun(const HostOptions& options, const HostSetup& setup) {
    const std::string& path = options.verifyFile;
    const RunRecordRead read = readRunRecord(path);
    if (!read.ok()) {
        std::fprintf(stderr, "brakkel: --verify: %s\n", read.error.c_str());
        return kExitUsage;
    }
    const RunRecord& record = read.record;

    // The game's own log lines are not the verdict; only the one line is.
    bk::setLogSink([](const std::string&) {});
    ReplaySetup replay;
    replay.makeApplication = setup.makeApplication;
    replay.contentDir =
        findContentDir(std::getenv("BRAKKEL_CONTENT"), executableDir(), setup.builtInContentDir);
    const ReplayResult got = replayRun(record, replay);
    bk::setLogSink({});
    if (!got.error.empty()) {
        std::fprintf(stderr, "brakkel: --verify: %s: %s\n", path.c_str(), got.error.c_str());
        return kExitUsage;
    }
    const std::string claimed = claim(record.score, record.endStep);
    if (!got.ended) {
        std::printf("%s: the run did not end by step %ld (the record claims %s)\n", path.c_str(),
                    got.endStep, claimed.c_str());
        return kExitFailed;
    }
    const std::string computed = claim(got.score, got.endStep);
    if (got.matches(record)) {
        std::printf("%s: %s, as the record claims\n", path.c_str(), computed.c_str());
        return kExitOk;
    }
    std::printf("%s: %s (the record claims %s)\n", path.c_str(), computed.c_str(), claimed.c_str());
    return kExitFailed;
}

}  // namespace bk::host
