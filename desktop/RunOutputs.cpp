/*
 * Checks the outputs a run names before any of them is opened, and keeps each result for later
 * use. check() fills the two maps; unwritableShot() and openStream() only read them, so check()
 * has to run first. An output over a data file is refused in check(), while a shot that cannot be
 * written is only noted there and told by unwritableShot().
 */
#include "RunOutputs.h"

#include <utility>
#include <vector>

#include "DebugLog.h"

namespace bk::host {

std::string RunOutputs::check(const HostOptions& options, const std::string& dataDir) {
    std::string why;
    const bk::Folder data = bk::Folder::open(dataDir, why);  // none yet: nothing in it to keep
    std::vector<std::pair<const char*, std::string>> streams = {
        {"--log", options.logFile},
        {"--record", options.recordFile},
        {"--messages", options.messagesFile}};
    for (const auto& [option, path] : streams) {
        // An empty path or standard error gets no entry, so openStream() for that option would
        // throw from at().
        if (!path.empty() && path != DebugLog::kStandardError)
            streams_.emplace(option, checkOutput(path, OutputKind::Stream, data));
    }
    for (const ShotRequest& shot : options.shots) {
        // Several shots may name one file; it is checked once and they share the entry.
        if (!shots_.count(shot.file))
            shots_.emplace(shot.file, checkOutput(shot.file, OutputKind::Whole, data));
    }
    auto refused = [](const std::string& option, const Output& output) {
        return option + ": '" + output.path + "' is the data folder's " + output.dataFile +
               "; name another file";
    };
    for (const auto& [option, output] : streams_)
        if (!output.dataFile.empty()) return refused(option, output);
    for (const auto& [file, output] : shots_)
        if (!output.dataFile.empty()) return refused("--shot", output);
    return {};
}

std::string RunOutputs::unwritableShot() const {
    for (const auto& [file, output] : shots_) {
        if (!output.why.empty()) return "--shot: cannot write '" + file + "' (" + output.why + ")";
    }
    return {};
}

FILE* RunOutputs::openStream(const char* option, OutputMode mode, std::string& error) const {
    const Output& output = streams_.at(option);
    std::string why;
    FILE* file = openOutput(output, mode, why);
    if (!file) error = std::string(option) + ": cannot write '" + output.path + "' (" + why + ")";
    return file;
}

}  // namespace bk::host
