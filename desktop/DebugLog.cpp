/*
 * Sends each engine log line through one function, which queues it during set-up, then writes it
 * to the chosen file or, without one, to standard error.
 */
#include "DebugLog.h"

#include <cerrno>
#include <cstring>

#include "OutputFile.h"
#include "bk/Log.h"

namespace bk::host {

DebugLog::DebugLog() {
    bk::setLogSink([this](const std::string& line) { write(line); });
}

DebugLog::~DebugLog() {
    close();
}

void DebugLog::writeTo(FILE* file, const std::string& path) {
    file_.reset(file);
    path_ = file ? path : std::string();
}

bool DebugLog::writeTo(const std::string& path, std::string& why) {
    FILE* file = openOutput(path, OutputMode::Replace, why);
    if (!file) return false;
    writeTo(file, path);
    return true;
}

void DebugLog::release(bool keep) {
    holding_ = false;
    // The lines are moved out and holding_ is already false, so write() passes each one on instead
    // of queueing it again.
    std::vector<std::string> held = std::move(held_);
    held_.clear();
    if (keep)
        for (const std::string& line : held) write(line);
}

void DebugLog::write(const std::string& line) {
    if (holding_) {
        held_.push_back(line);
        return;
    }
    if (!file_) {
        std::fprintf(stderr, "%s\n", line.c_str());
        return;
    }
    // Cleared so that an old error is not blamed on this write. The flush after each line reveals
    // a full disk at once, and the first failure is the one kept.
    errno = 0;
    if ((std::fprintf(file_.get(), "%s\n", line.c_str()) < 0 || std::fflush(file_.get()) != 0) &&
        failure_.empty()) {
        failure_ = errno != 0 ? std::strerror(errno) : "write failed";
    }
}

void DebugLog::close() {
    bk::setLogSink({});
    file_.reset();
}

}  // namespace bk::host
