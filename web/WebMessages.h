#pragma once
// The page's platform part: each message is logged (the browser's console shows it) as the
// desktop logs it, the desktop's answers are given, and the app's half is done with what a
// browser has: a shared picture offered to the browser's share or as a download, a shared text
// to the clipboard, a store or social address in a new tab; a note says what happened.
#include <functional>
#include <optional>
#include <string>

#include "MessageLog.h"
#include "PlatformAnswers.h"

namespace bk::web {

// The picture a "popShare" offers: share.jpg in the writable folder, as on the desktop.
using bk::host::sharedPictureOf;

class WebMessages : public bk::host::MessageLog {
public:
    using ShowNote = std::function<void(bk::host::Note)>;

    WebMessages(FrameSource frame, bk::host::PlatformAnswers answers, ShowNote showNote);

protected:
    void deliver(const bk::PlatformMessage& message) override;

private:
    bk::host::PlatformAnswers answers_;
    ShowNote showNote_;
};

}  // namespace bk::web
