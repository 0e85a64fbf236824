#include "WebMessages.h"

#include <utility>

namespace bk::web {

namespace {
constexpr const char* kSharedPicture = "share.jpg";
}

WebMessages::WebMessages(FrameSource frame, std::string writableDir, Offer offer)
    : MessageLog(std::move(frame)),
      writableDir_(std::move(writableDir)),
      offer_(std::move(offer)) {}

void WebMessages::deliver(const bk::PlatformMessage& message) {
    MessageLog::deliver(message);
    if (const auto picture = sharedPictureOf(message, writableDir_); picture && offer_) {
        offer_(*picture, kSharedPicture);
    }
}

}  // namespace bk::web
