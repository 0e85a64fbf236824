/*
 * Appends each message it is given as one JSON line to a file that is either open or null. Both
 * constructors settle which, and keep() writes only while it is open; the first failed write
 * stores its reason and closes the file for the rest of the run.
 */
#include "MessageFile.h"

#include <cerrno>
#include <cstring>

#include "OutputFile.h"
#include "bk/Log.h"

namespace bk::host {

MessageFile::MessageFile(FrameSource frame, const std::string& path)
    : MessageLog(std::move(frame)), path_(path), file_(nullptr, std::fclose) {
    if (path.empty()) return;
    file_.reset(openOutput(path, OutputMode::Append, writeFailure_));
    if (!file_) bk::log("messages: cannot append to %s (%s)", path.c_str(), writeFailure_.c_str());
}

MessageFile::MessageFile(FrameSource frame, const std::string& path, FILE* file)
    : MessageLog(std::move(frame)), path_(path), file_(file, std::fclose) {}

void MessageFile::keep(long frame, const bk::PlatformMessage& message) {
    if (!file_) return;
    const std::string line = formatLine(frame, message) + "\n";
    // Flushed per line: end-to-end tests read the file while or right after the host runs.
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size() ||
        std::fflush(file_.get()) != 0) {
        // errno was cleared before the write, so zero here means the failure left no reason of its
        // own.
        writeFailure_ = errno != 0 ? std::strerror(errno) : "write failed";
        bk::log("messages: writing %s failed (%s); later messages only go to the log",
                path_.c_str(), writeFailure_.c_str());
        file_.reset();
    }
}

}  // namespace bk::host
