#pragma once
// A lock on the data folder, so that two hosts on one folder never write over each other's
// settings. The first to take it holds it while it lives; the system drops it when the process
// ends in any way, a kill included, so a lock is never left stale.
//
//   bk::host::FolderLock lock(dataDir);
//   if (lock.state() == bk::host::FolderLock::State::Busy) { /* another host has the folder */ }
#include <string>

namespace bk::host {

class FolderLock {
public:
    enum class State { Held, Busy, Failed };
    static constexpr const char* kFileName = "brakkel.lock";

    // Tries once, without waiting: <folder>/brakkel.lock is made when missing and locked.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return state_; }
    // Failed: why the lock could not be taken.
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    State state_ = State::Failed;
    std::string error_;
};

}  // namespace bk::host
