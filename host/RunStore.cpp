/*
 * Writes finished runs as numbered files, lists them again and deletes the ones past the limits.
 * keep() goes in order: format the record, list what is there, write the new file under the next
 * number, then give that list plus the new entry to prune(). No list is held between calls: each
 * one opens the folder anew, so the files themselves are the state.
 */
#include "RunStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "NumberedNames.h"
#include "bk/FolderFiles.h"
#include "bk/Log.h"

namespace bk::host {
namespace {

constexpr const char* kTempName = "run.tmp";

constexpr NumberedNames kNames{"run", ".txt"};

// Gives an unopened Folder, with the reason in `why`, when either folder cannot be opened. Without
// `make` a missing runs folder is not created, so a plain listing leaves the disk as it was.
Folder openRuns(const std::string& dataDir, bool make, std::string& why) {
    Folder data = Folder::open(dataDir, why);
    if (!data.isOpen()) return {};
    if (make && ::mkdirat(data.fd(), RunStore::kFolderName, 0700) != 0 && errno != EEXIST) {
        why = std::string("cannot make it (") + std::strerror(errno) + ")";
        return {};
    }
    return data.openIn(RunStore::kFolderName, why);
}

}  // namespace

RunStore::RunStore(std::string dataDir, RunStoreLimits limits)
    : dataDir_(std::move(dataDir)), limits_(limits) {
    if (!dataDir_.empty()) folder_ = dataDir_ + "/" + kFolderName;
}

std::vector<RunStore::Entry> RunStore::entries() const {
    std::vector<Entry> out;
    if (dataDir_.empty()) return out;
    std::string why;
    Folder runs = openRuns(dataDir_, false, why);
    if (!runs.isOpen()) return out;
    for (const std::string& name : runs.names()) {
        if (name == "." || name == ".." || name == kTempName) continue;
        const long number = kNames.numberOf(name);
        if (number < 0) {
            bk::log("runs: %s is not a run record; skipped", runs.pathOf(name).c_str());
            continue;
        }
        const FileRead file = readFileAt(runs.pathOf(name), kMaxRunRecordBytes, Links::Refuse);
        if (file.status != FileRead::Status::Ok) {
            bk::log("runs: cannot read %s (%s); skipped", runs.pathOf(name).c_str(),
                    file.fault.c_str());
            continue;
        }
        // Records of earlier builds are still the player's.
        const RunRecordRead read = parseRunRecord(file.text, runs.pathOf(name), {kAnyBuild});
        if (!read.ok()) {
            bk::log("runs: %s; skipped", read.error.c_str());
            continue;
        }
        out.push_back({name, number, read.record.scene, read.record.score, file.text.size()});
    }
    std::sort(out.begin(), out.end(),
              [](const Entry& a, const Entry& b) { return a.number < b.number; });
    return out;
}

bool RunStore::keep(const RunRecord& record) {
    if (dataDir_.empty()) {
        bk::log("runs: the settings stay in memory, so the %s run is not kept",
                record.scene.c_str());
        return false;
    }
    const std::string text = formatRunRecord(record);
    // entries() reads with this same limit, so a larger file would take up space and never be
    // listed or pruned.
    if (text.size() > kMaxRunRecordBytes) {
        bk::log("runs: the %s run's record is %s; not kept", record.scene.c_str(),
                largerThan(kMaxRunRecordBytes).c_str());
        return false;
    }
    std::string why;
    Folder runs = openRuns(dataDir_, true, why);
    if (!runs.isOpen()) {
        bk::log("runs: cannot keep the %s run in %s (%s)", record.scene.c_str(), folder_.c_str(),
                why.c_str());
        return false;
    }
    const std::vector<Entry> before = entries();
    // Numbers go on from the highest there, so the newest has the highest.
    long next = 1;
    // Goes over the raw names, not `before`, so a damaged record's number counts too: with 3
    // readable and 7 damaged, the next is 8.
    for (const std::string& name : runs.names()) next = std::max(next, kNames.numberOf(name) + 1);
    const std::string name = saveNewFileIn(
        runs, [next](int i) { return i < 1000 ? kNames.nameOf(next + i) : std::string(); },
        kTempName, text, why);
    if (name.empty()) {
        bk::log("runs: cannot keep the %s run in %s (%s)", record.scene.c_str(), folder_.c_str(),
                why.c_str());
        return false;
    }
    bk::log("runs: kept %s (%s, score %d, end %ld)", runs.pathOf(name).c_str(),
            record.scene.c_str(), static_cast<int>(record.score), record.endStep);
    // The new run has the highest number, so adding it at the back keeps the oldest-first order
    // prune() needs.
    std::vector<Entry> now = before;
    now.push_back({name, kNames.numberOf(name), record.scene, record.score, text.size()});
    prune(now);
    return true;
}

// Needs the entries oldest first. With 25 small runs of one scene, the best being number 3, the
// default limits keep 3 and 6 to 25 and remove 1, 2, 4 and 5.
void RunStore::prune(const std::vector<Entry>& entries) const {
    std::string why;
    Folder runs = openRuns(dataDir_, false, why);
    if (!runs.isOpen()) return;
    // Each scene's best: the highest score, the earliest of equal ones.
    std::map<std::string, const Entry*> best;
    for (const Entry& e : entries) {
        auto it = best.find(e.scene);
        // Strictly greater, so of scores 50, 80, 80 the first 80 stays the best.
        if (it == best.end() || e.score > it->second->score) best[e.scene] = &e;
    }
    std::set<std::string> bests;
    std::size_t bytes = 0;
    for (const auto& [scene, e] : best) {
        bests.insert(e->name);
        bytes += e->bytes;
    }
    // The newest runs while they fit beside the bests.
    std::set<std::string> kept = bests;
    std::size_t last = 0;
    // A best among the newest still uses up one of the `lastRuns` places, but its bytes are
    // already counted and are not added again.
    for (auto it = entries.rbegin(); it != entries.rend() && last < limits_.lastRuns;
         ++it, ++last) {
        if (bests.count(it->name) != 0) continue;
        // Stops at the first run that does not fit, so an older, smaller one is not kept in place
        // of a newer.
        if (bytes + it->bytes > limits_.maxBytes) break;
        bytes += it->bytes;
        kept.insert(it->name);
    }
    // Files that entries() left out are not in this list, so damaged and foreign ones are not
    // removed.
    for (const Entry& e : entries) {
        if (kept.count(e.name) != 0) continue;
        if (::unlinkat(runs.fd(), e.name.c_str(), 0) != 0)
            bk::log("runs: cannot remove %s (%s)", runs.pathOf(e.name).c_str(),
                    std::strerror(errno));
    }
}

}  // namespace bk::host
