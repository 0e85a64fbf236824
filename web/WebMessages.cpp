#include "WebMessages.h"

#include <utility>

namespace bk::web {

namespace {
constexpr const char* kSharedPicture = "share.jpg";
}

std::optional<std::string> sharedPictureOf(const bk::PlatformMessage& message,
                                           const std::string& writableDir) {
    if (message.name != "popShare" || !message.params || writableDir.empty()) return std::nullopt;
    const auto dir = message.params->find("dir");
    if (dir == message.params->end()) return std::nullopt;
    std::string folder = writableDir;
    if (folder.back() != '/') folder += '/';
    if (dir->second != folder + kSharedPicture) return std::nullopt;
    return dir->second;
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
