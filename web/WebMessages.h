#pragma once
// The page's platform part: each message is logged (the browser's console shows it) as the
// desktop logs it, the desktop's answers are given, and a "popShare" with a screenshot offers
// that picture as a download.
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
    // `offer` hands a file of the page's file system to the player under a download name.
    using Offer = std::function<void(const std::string& path, const std::string& downloadName)>;

    WebMessages(FrameSource frame, std::string writableDir, Offer offer);

protected:
    void deliver(const bk::PlatformMessage& message) override;

private:
    std::string writableDir_;
    Offer offer_;
};

}  // namespace bk::web
