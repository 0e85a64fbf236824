#pragma once
// The desktop's platform part: every message the game sends is written to the debug log and,
// when a file is given (--messages), appended to it as one JSON line:
//
//   {"frame": 812, "message": "popShare", "params": {"dir": "...", "score": "12"}}
//
// "params" is left out when the message carries no dictionary. The few messages the desktop
// answers (desktopReplyTo in HostParts.h) are answered at once, after the log line.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "bk/Platform.h"

namespace bk::host {

class MessageLog : public bk::PlatformBridge {
public:
    using FrameSource = std::function<long()>;

    // `frame` tells the current frame number at send time. An empty `path` only logs; a file
    // that cannot be opened is logged once and the messages still reach the log.
    explicit MessageLog(FrameSource frame, const std::string& path = {});
    // Appends to `file`, opened for `path` already (openOutput); the log closes it.
    MessageLog(FrameSource frame, const std::string& path, FILE* file);

    // The file is open and every line so far reached it.
    bool writesFile() const { return file_ != nullptr; }
    // Why writing the file failed (a full disk); from then on messages only reach the log.
    // Empty while it has not failed.
    const std::string& writeFailure() const { return writeFailure_; }
    const std::string& path() const { return path_; }

    // Called with each message after it is logged: the app's own half of it (a share, a link).
    using Answer = std::function<void(const bk::PlatformMessage&)>;
    void setAnswer(Answer answer) { answer_ = std::move(answer); }

    // The JSON line for a message, without the newline.
    static std::string formatLine(long frame, const bk::PlatformMessage& message);

protected:
    void deliver(const bk::PlatformMessage& message) override;

private:
    FrameSource frame_;
    std::string path_;
    std::string writeFailure_;
    std::unique_ptr<FILE, int (*)(FILE*)> file_;
    Answer answer_;
};

}  // namespace bk::host
