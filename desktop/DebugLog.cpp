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

bool DebugLog::writeTo(const std::string& path, std::string& why) {
    if (path == kStandardError) {
        file_.reset();
        path_.clear();
        return true;
    }
    std::unique_ptr<FILE, FileCloser> file(openOutput(path, OutputMode::Replace, why));
    if (!file) return false;
    file_ = std::move(file);
    path_ = path;
    return true;
}

void DebugLog::release(bool keep) {
    holding_ = false;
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
