/*
 * Turns a settings file into one service address in a fixed form, or into an empty one, which
 * means no service. The reader hands the text to the parser, and the parser hands the address to
 * the normaliser, whose refusal comes back as an empty string with a reason for the log. The
 * normaliser builds its result only after the last check, so no partly checked address gets out.
 */
#include "ScoreConfig.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "bk/FolderFiles.h"
#include "bk/Log.h"

namespace bk::host {
namespace {

constexpr std::size_t kMaxConfigBytes = 64 * 1024;

bool hostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

}  // namespace

std::string normalServiceAddress(const std::string& address, std::string& why) {
    // Lowercasing byte by byte keeps the length, so an offset found in this copy also fits the
    // original address.
    std::string lower;
    for (char c : address) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t at = 0;
    if (lower.rfind("https://", 0) == 0) {
        at = 8;
    } else if (lower.rfind("http://", 0) == 0) {
        at = 7;
    } else {
        why = "it is not an http or https address";
        return {};
    }
    for (char c : address) {
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
            why = "it has a space, a control character or a character past ASCII";
            return {};
        }
    }
    if (address.find_first_of("?#@\\") != std::string::npos) {
        why = "it has a user, a query or a fragment";
        return {};
    }
    const std::size_t pathAt = address.find('/', at);
    const std::string authority =
        address.substr(at, pathAt == std::string::npos ? std::string::npos : pathAt - at);
    std::string host = authority;
    std::string port;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        // At least two characters must lie between the brackets: [::] closes at index 3 and
        // passes, [:] closes at 2 and is refused.
        if (close == std::string::npos || close < 3) {
            why = "its IPv6 host is not closed";
            return {};
        }
        host = authority.substr(0, close + 1);
        for (char c : host.substr(1, close - 1))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') {
                why = "its IPv6 host is not an address";
                return {};
            }
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') {
                why = "something follows its IPv6 host";
                return {};
            }
            port = authority.substr(close + 2);
            if (port.empty()) {
                why = "its port is empty";
                return {};
            }
        }
    } else {
        // Splitting at the first colon shuts out IPv6 without brackets: fe80::1 gives host fe80
        // and port :1, which the digit check below refuses.
        const std::size_t colon = authority.find(':');
        if (colon != std::string::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) {
                why = "its port is empty";
                return {};
            }
        }
        if (host.empty()) {
            why = "it names no host";
            return {};
        }
        for (char c : host)
            if (!hostCharacter(c)) {
                why = "its host has a character a host name cannot";
                return {};
            }
    }
    if (!port.empty()) {
        long value = 0;
        // The length test comes before the arithmetic, so value stays at 99999 or less and cannot
        // overflow. Port 0 passes this loop and fails the range test.
        for (char c : port) {
            if (c < '0' || c > '9' || port.size() > 5) {
                why = "its port is not a number from 1 to 65535";
                return {};
            }
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535) {
            why = "its port is not a number from 1 to 65535";
            return {};
        }
    }
    // Only the scheme is lowercased, since a path can be case-sensitive. Requests are formed by
    // appending to the result, so the final slash must be there.
    std::string normal = lower.substr(0, at) + address.substr(at);
    if (pathAt == std::string::npos || normal.back() != '/') normal += '/';
    return normal;
}

ScoreConfig parseScoreConfig(const std::string& text, const std::string& where) {
    // Passing false makes bad JSON a discarded value instead of an exception, and is_object is
    // false for it. contains must run before the indexing, because a const json must not be
    // indexed with a missing key.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object() || !json.contains("service") || !json["service"].is_string()) {
        bk::log("scores: %s is not {\"service\": ADDRESS}; no score service", where.c_str());
        return {};
    }
    std::string why;
    ScoreConfig config;
    config.service = normalServiceAddress(json["service"].get<std::string>(), why);
    if (!config.configured())
        bk::log("scores: %s: the service address is refused (%s); no score service", where.c_str(),
                why.c_str());
    return config;
}

ScoreConfig readScoreConfig(const std::string& dir) {
    if (dir.empty()) return {};
    const std::string path = dir + (dir.back() == '/' ? "" : "/") + kScoreConfigFile;
    const FileRead got = readFileAt(path, kMaxConfigBytes);
    if (got.status == FileRead::Status::Missing) return {};
    if (got.status != FileRead::Status::Ok) {
        bk::log("scores: cannot read %s (%s); no score service", path.c_str(), got.fault.c_str());
        return {};
    }
    return parseScoreConfig(got.text, path);
}

}  // namespace bk::host
