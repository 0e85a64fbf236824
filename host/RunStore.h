#pragma once
// The run records a player's game keeps, in the `runs` folder of the data folder: the last 20
// runs and each scene's best (the highest score; the earlier of equal ones), and never more
// than 64 MiB of them together (the oldest of the last runs go first; a best stays).
// Each record is its own file, run-NNNNNN.txt, numbered in the order kept and written whole or
// not at all. A file there that is not a record (damaged, cut short, foreign) is skipped with a
// log line and left as it is.
//
//   RunStore store(dataDir);
//   store.keep(record);   // "runs: kept DIR/runs/run-000012.txt (main, score 1234, end 7199)"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RunRecord.h"

namespace bk::host {

struct RunStoreLimits {
    std::size_t lastRuns = 20;
    // Three bests at the largest record size fit, with room for the last runs beside them.
    std::size_t maxBytes = 64 * 1024 * 1024;
};

class RunStore {
public:
    static constexpr const char* kFolderName = "runs";

    // An empty folder keeps nothing (the settings are in memory too), and says so each time.
    explicit RunStore(std::string dataDir, RunStoreLimits limits = {});

    // Writes the record and lets go of those no longer kept. False (logged) when it could not
    // be written.
    bool keep(const RunRecord& record);

    struct Entry {
        std::string name;  // run-NNNNNN.txt
        long number = 0;
        std::string scene;
        std::int32_t score = 0;
        std::size_t bytes = 0;
    };
    // The records there now, oldest first; what is not a record is logged and left out.
    std::vector<Entry> entries() const;
    const std::string& folder() const { return folder_; }

private:
    void prune(const std::vector<Entry>& entries) const;

    std::string dataDir_;
    RunStoreLimits limits_;
    std::string folder_;  // dataDir_/runs
};

}  // namespace bk::host
