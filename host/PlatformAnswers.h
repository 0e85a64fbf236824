#pragma once
// The app's own half of the platform messages on a computer: what a phone's share sheet, store
// and leaderboard do, done with what a desktop or a browser has, and a short note that says
// what happened. The services are handed in, so tests give fakes and each host its own.
//
//   PlatformAnswers answers(services, readLinks(dataDir), writableDir);
//   if (auto note = answers.answer(message)) showNote(noteText(*note, language));
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "bk/Platform.h"

namespace bk::host {

// What the host can do for the game. Each returns "" when it worked, else why not (logged).
struct PlatformServices {
    // Keeps a copy of the picture at `path` where the player keeps pictures.
    std::function<std::string(const std::string& path)> keepPicture;
    std::function<std::string(const std::string& text)> copyText;  // to the clipboard
    std::function<std::string(const std::string& address)> openAddress;
};

enum class Note {
    PictureKept,
    PictureNotKept,
    Copied,
    NotCopied,
    Opened,
    NotOpened,
    NotAvailable,
    SoundOff,  // the mute key's, not an answer's
    SoundOn,
};

// The store, social and leaderboard addresses, by the message that opens each ("popRate",
// "openFacebook", "popRank"), from links.json in the data folder. Only http and
// https addresses are taken; anything else is left out and logged, and so is a links.json that
// is not a regular file of at most kMaxLinksBytes.
inline constexpr const char* kLinksFile = "links.json";
inline constexpr std::size_t kMaxLinksBytes = 64 * 1024;  // four addresses
using Links = std::map<std::string, std::string>;
Links parseLinks(const std::string& text);
Links readLinks(const std::string& dataDir);

class PlatformAnswers {
public:
    PlatformAnswers(PlatformServices services, Links links, std::string writableDir)
        : services_(std::move(services)),
          links_(std::move(links)),
          writableDir_(std::move(writableDir)) {}

    // Answers a message the game sent; the note to show, or nothing for a message the app's
    // half leaves alone (ads, the test button, More Games: WindowSession's picker).
    std::optional<Note> answer(const bk::PlatformMessage& message);
    // Whether links.json gave the message an address (Rank's, a score service's page).
    bool linked(const std::string& message) const { return links_.count(message) > 0; }

private:
    PlatformServices services_;
    Links links_;
    std::string writableDir_;
};

// A message log's answer (MessageLog::setAnswer): `answers` answers each message, and
// `showNote` shows the note the answer brings.
std::function<void(const bk::PlatformMessage&)> answerWith(PlatformAnswers answers,
                                                           std::function<void(Note)> showNote);

// The note in the game's language ("en", "zh-Hans" or "zh-Hant"). `where` names the folder a
// picture was kept in, for PictureKept ("Pictures", "Downloads").
std::string noteText(Note note, const std::string& language, const std::string& where = "Pictures");

// The shared picture a "popShare" names: its "dir" when that is share.jpg in the writable
// folder. Anything else is not handed out, so a message cannot reach other files.
std::optional<std::string> sharedPictureOf(const bk::PlatformMessage& message,
                                           const std::string& writableDir);

}  // namespace bk::host
