#include "MessageLog.h"

#include <nlohmann/json.hpp>

#include "bk/Log.h"

namespace bk::host {
namespace {

// A JSON string literal. Bytes that are not UTF-8 become U+FFFD instead of throwing.
std::string jsonString(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Written by hand to keep the key order and the ", " / ": " spacing of the documented line.
std::string jsonObject(const bk::MessageParams& params) {
    std::string out = "{";
    for (const auto& [key, value] : params) {
        if (out.size() > 1) out += ", ";
        out += jsonString(key) + ": " + jsonString(value);
    }
    return out + "}";
}

}  // namespace

std::optional<std::string> desktopReplyTo(const std::string& message) {
    if (message == "popWindow") return std::string("callBackFromNative");
    return std::nullopt;
}

std::string MessageLog::formatLine(long frame, const bk::PlatformMessage& message) {
    std::string line =
        "{\"frame\": " + std::to_string(frame) + ", \"message\": " + jsonString(message.name);
    if (message.params) line += ", \"params\": " + jsonObject(*message.params);
    return line + "}";
}

void MessageLog::deliver(const bk::PlatformMessage& message) {
    const long frame = frame_ ? frame_() : 0;
    if (message.params) {
        bk::log("message %s %s", message.name.c_str(), jsonObject(*message.params).c_str());
    } else {
        bk::log("message %s", message.name.c_str());
    }
    keep(frame, message);
    if (const auto reply = desktopReplyTo(message.name)) invoke(*reply);
    if (answer_) answer_(message);
}

}  // namespace bk::host
