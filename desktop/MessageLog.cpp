#include "MessageLog.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "HostParts.h"
#include "OutputFile.h"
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

MessageLog::MessageLog(FrameSource frame, const std::string& path)
    : frame_(std::move(frame)), path_(path), file_(nullptr, std::fclose) {
    if (path.empty()) return;
    file_.reset(openOutput(path, OutputMode::Append, writeFailure_));
    if (!file_) bk::log("messages: cannot append to %s (%s)", path.c_str(), writeFailure_.c_str());
}

MessageLog::MessageLog(FrameSource frame, const std::string& path, FILE* file)
    : frame_(std::move(frame)), path_(path), file_(file, std::fclose) {}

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
    if (file_) {
        const std::string line = formatLine(frame, message) + "\n";
        // Flushed per line: end-to-end tests read the file while or right after the host runs.
        errno = 0;
        if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size() ||
            std::fflush(file_.get()) != 0) {
            writeFailure_ = errno != 0 ? std::strerror(errno) : "write failed";
            bk::log("messages: writing %s failed (%s); later messages only go to the log",
                    path_.c_str(), writeFailure_.c_str());
            file_.reset();
        }
    }
    if (const auto reply = desktopReplyTo(message.name)) invoke(*reply);
    if (answer_) answer_(message);
}

}  // namespace bk::host
