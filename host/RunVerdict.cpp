/*
 * Replays a record file and compares the outcome with the score and end step the record claims.
 * Each path prints one line and returns the matching code: a record that cannot be read or
 * replayed ends on `err`, a finished comparison on `out`.
 */
#include "RunVerdict.h"

#include "RunRecord.h"
#include "bk/Log.h"

namespace bk::host {

namespace {

std::string claim(std::int32_t score, long endStep) {
    return "score " + std::to_string(score) + ", end step " + std::to_string(endStep);
}

}  // namespace

int verdictOnRecord(const std::string& path, const ReplaySetup& setup, FILE* out, FILE* err,
                    const char* who) {
    const RunRecordRead read = readRunRecord(path);
    if (!read.ok()) {
        std::fprintf(err, "%s: %s\n", who, read.error.c_str());
        return kVerdictRefused;
    }
    const RunRecord& record = read.record;

    // The game's own log lines are not the verdict; only the one line is.
    bk::setLogSink([](const std::string&) {});
    const ReplayResult got = replayRun(record, setup);
    // Cleared before the error check, so the early return does not leave the silent sink in place.
    bk::setLogSink({});
    if (!got.error.empty()) {
        std::fprintf(err, "%s: %s: %s\n", who, path.c_str(), got.error.c_str());
        return kVerdictRefused;
    }
    const std::string claimed = claim(record.score, record.endStep);
    // Without an end there is no final score to compare, so the line gives the step the replay
    // came to.
    if (!got.ended) {
        std::fprintf(out, "%s: the run did not end by step %ld (the record claims %s)\n",
                     path.c_str(), got.endStep, claimed.c_str());
        return kVerdictDiffers;
    }
    const std::string computed = claim(got.score, got.endStep);
    if (got.matches(record)) {
        std::fprintf(out, "%s: %s, as the record claims\n", path.c_str(), computed.c_str());
        return kVerdictMatches;
    }
    std::fprintf(out, "%s: %s (the record claims %s)\n", path.c_str(), computed.c_str(),
                 claimed.c_str());
    return kVerdictDiffers;
}

}  // namespace bk::host
