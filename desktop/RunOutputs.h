#pragma once
// The outputs a run's command line names (--log, --record, --messages and each --shot), all
// checked, their folders opened, before any is opened: an output over one of the data folder's
// files would destroy it before it is read (--log .../settings.json empties the settings), so
// none is opened while one names such a file. Each is written in the folder it was checked in.
#include <cstdio>
#include <map>
#include <string>

#include "CommandLine.h"
#include "OutputFile.h"

namespace bk::host {

class RunOutputs {
public:
    // Checks every output of `options` against the data folder `dataDir` (none there yet: nothing
    // in it to keep). "" when none names one of its files, else the line that says which.
    std::string check(const HostOptions& options, const std::string& dataDir);
    // The line that says why the first --shot cannot be written, or "" when all can.
    std::string unwritableShot() const;
    // The stream output of `option` as checked, opened; null with `error` set to the line that
    // says why.
    FILE* openStream(const char* option, OutputMode mode, std::string& error) const;
    const Output& shot(const std::string& file) const { return shots_.at(file); }

private:
    std::map<std::string, Output> streams_;  // by option
    std::map<std::string, Output> shots_;    // by --shot file
};

}  // namespace bk::host
