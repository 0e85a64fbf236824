#pragma once
// The desktop's --messages file: every message the game sends, besides its log line
// (MessageLog), appended as one JSON line (MessageLog::formatLine), flushed per line.
#include <cstdio>
#include <memory>
#include <string>

#include "MessageLog.h"

namespace bk::host {

class MessageFile : public MessageLog {
public:
    // An empty `path` only logs; a file that cannot be opened is logged once and the messages
    // still reach the log.
    explicit MessageFile(FrameSource frame, const std::string& path = {});
    // Appends to `file`, opened for `path` already (openOutput); the log closes it.
    MessageFile(FrameSource frame, const std::string& path, FILE* file);

    // The file is open and every line so far reached it.
    bool writesFile() const { return file_ != nullptr; }
    // Why writing the file failed (a full disk); from then on messages only reach the log.
    // Empty while it has not failed.
    const std::string& writeFailure() const { return writeFailure_; }
    const std::string& path() const { return path_; }

protected:
    void keep(long frame, const bk::PlatformMessage& message) override;

private:
    std::string path_;
    std::string writeFailure_;
    std::unique_ptr<FILE, int (*)(FILE*)> file_;
};

}  // namespace bk::host
