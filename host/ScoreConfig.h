#pragma once
// Where the score service is: `scores.json` in the data folder (the desktop) or beside the page,
// `{"service": "http://127.0.0.1:8090/"}`. No file: no service. A file that cannot be used is
// one log line and no service, so a typo never sends a player's runs somewhere unintended.
//
//   const ScoreConfig config = readScoreConfig(dataDir);
//   if (config.configured()) ... requests go to config.service + "v1/..." ...
#include <string>

namespace bk::host {

inline constexpr const char* kScoreConfigFile = "scores.json";

struct ScoreConfig {
    // The service's address, ending in '/'; empty for no service.
    std::string service;
    bool configured() const { return !service.empty(); }
};

// The address itself: http or https, a host, an optional port (1 to 65535) and path; nothing
// else (no user or password, query, fragment, spaces or control characters). The address with
// its path ending in '/', or "" with `why`.
std::string normalServiceAddress(const std::string& address, std::string& why);

// `text` of a scores.json (`where` names it in the log line of a file it will not take).
ScoreConfig parseScoreConfig(const std::string& text, const std::string& where);
// DIR/scores.json: a regular file of at most 64 KiB; missing is no service, without a line.
ScoreConfig readScoreConfig(const std::string& dir);

}  // namespace bk::host
