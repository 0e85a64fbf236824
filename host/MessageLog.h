#pragma once
// The window hosts' platform part: every message the game sends is written to the debug log, a
// host may keep it besides (the desktop's --messages file, MessageFile.h), and the few messages a
// computer answers itself (desktopReplyTo) are answered at once, after the log line; then the
// app's own half of it runs (a share, a link: PlatformAnswers).
#include <functional>
#include <optional>
#include <string>

#include "bk/Platform.h"

namespace bk::host {

// The callback the platform part calls at once in answer to a message the game sends, or
// nothing: "popWindow" is answered with "callBackFromNative" (no data), as a phone's platform
// part answers the line-following scene's test button.
std::optional<std::string> desktopReplyTo(const std::string& message);

class MessageLog : public bk::PlatformBridge {
public:
    using FrameSource = std::function<long()>;

    // `frame` tells the current frame number at send time.
    explicit MessageLog(FrameSource frame) : frame_(std::move(frame)) {}

    // Called with each message after it is logged: the app's own half of it (a share, a link).
    using Answer = std::function<void(const bk::PlatformMessage&)>;
    void setAnswer(Answer answer) { answer_ = std::move(answer); }

    // The JSON line for a message, without the newline:
    //   {"frame": 812, "message": "popShare", "params": {"dir": "...", "score": "12"}}
    // "params" is left out when the message carries no dictionary.
    static std::string formatLine(long frame, const bk::PlatformMessage& message);

protected:
    void deliver(const bk::PlatformMessage& message) override;
    // What the host keeps of a message, after its log line and before its answers.
    virtual void keep(long /*frame*/, const bk::PlatformMessage& /*message*/) {}

private:
    FrameSource frame_;
    Answer answer_;
};

}  // namespace bk::host
