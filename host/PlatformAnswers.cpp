/*
 * Carries out the game's platform messages with the services the host hands in. answer() picks a
 * service by the message's name and turns the reason it returns into a note, where an empty reason
 * means success and a service that is not set counts as a failure. The addresses it opens are read
 * from a JSON file by readLinks() and filtered by parseLinks() before answer() looks them up.
 * noteText() words a note for the player, and answerWith() joins an answerer and a display
 * function into one message handler.
 */
#include "PlatformAnswers.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "bk/FolderFiles.h"
#include "bk/Log.h"
#include "shared/GameFonts.h"
#include "shared/ScreenshotShare.h"

namespace bk::host {
namespace {

bool isWebAddress(const std::string& address) {
    const auto starts = [&](const char* scheme) { return address.rfind(scheme, 0) == 0; };
    // Only addresses for a browser: a file:, a custom scheme or a command line could open
    // something else entirely on the player's machine.
    if (!(starts("https://") || starts("http://"))) return false;
    // The cast matters for bytes from 0x80 up: where char is signed they are negative and would
    // count as below a space.
    for (const char c : address)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

// "moreApps" is no link: the window session opens the games picker for it.
const char* const kLinkMessages[] = {"popRate", "openFacebook", "popRank"};

}  // namespace

Links parseLinks(const std::string& text) {
    Links links;
    // The last argument turns exceptions off: malformed text gives a discarded value, which is no
    // object and so ends in the branch below.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) {
        bk::log("links: %s is not a JSON object; no addresses are set", kLinksFile);
        return links;
    }
    // Goes by the known names and not by the file's keys, so other keys are ignored, and a bad
    // value leaves only its own link unset.
    for (const char* name : kLinkMessages) {
        const auto it = json.find(name);
        if (it == json.end()) continue;
        if (it->is_string() && isWebAddress(it->get<std::string>())) {
            links[name] = it->get<std::string>();
        } else {
            bk::log("links: \"%s\" is not an http or https address; left unset", name);
        }
    }
    return links;
}

Links readLinks(const std::string& dataDir) {
    if (dataDir.empty()) return {};
    const std::string path = dataDir + (dataDir.back() == '/' ? "" : "/") + kLinksFile;
    const bk::FileRead got = bk::readFileAt(path, kMaxLinksBytes);
    // Having no links file is an ordinary setup, so it is not logged as the other read failures
    // are.
    if (got.status == bk::FileRead::Status::Missing) return {};
    if (got.status != bk::FileRead::Status::Ok) {
        bk::log("links: cannot read %s (%s); no addresses are set", path.c_str(),
                got.fault.c_str());
        return {};
    }
    return parseLinks(got.text);
}

std::optional<std::string> sharedPictureOf(const bk::PlatformMessage& message,
                                           const std::string& writableDir) {
    if (message.name != "popShare" || !message.params || writableDir.empty()) return std::nullopt;
    const auto dir = message.params->find("dir");
    if (dir == message.params->end()) return std::nullopt;
    std::string folder = writableDir;
    if (folder.back() != '/') folder += '/';
    // The whole path is compared as text, so another spelling of the same place, such as one with
    // a doubled slash, is refused.
    if (dir->second != folder + game::kShareFile) return std::nullopt;
    return dir->second;
}

std::optional<Note> PlatformAnswers::answer(const bk::PlatformMessage& message) {
    // The reason goes to the log only; the player gets one of the two notes.
    const auto told = [&](const std::string& why, Note worked, Note failed) {
        if (why.empty()) return worked;
        bk::log("platform: %s: %s", message.name.c_str(), why.c_str());
        return failed;
    };
    if (message.name == "popShare") {
        // The picture comes first when a message holds both a picture and a word. A picture that
        // sharedPictureOf() refuses falls through to the word.
        if (const auto picture = sharedPictureOf(message, writableDir_)) {
            const std::string why = services_.keepPicture ? services_.keepPicture(*picture)
                                                          : std::string("no pictures folder");
            return told(why, Note::PictureKept, Note::PictureNotKept);
        }
        if (message.params && message.params->count("word")) {
            const std::string& text = message.params->at("word");
            const std::string why =
                services_.copyText ? services_.copyText(text) : std::string("no clipboard");
            return told(why, Note::Copied, Note::NotCopied);
        }
        bk::log("platform: popShare with nothing to share");
        return Note::NotAvailable;
    }
    for (const char* name : kLinkMessages) {
        if (message.name != name) continue;
        const auto link = links_.find(name);
        // A known message without an address still gets a note, unlike an unknown message, which
        // ends in nullopt below and shows nothing.
        if (link == links_.end()) return Note::NotAvailable;
        const std::string why =
            services_.openAddress ? services_.openAddress(link->second) : std::string("no browser");
        return told(why, Note::Opened, Note::NotOpened);
    }
    return std::nullopt;
}

std::string noteText(Note note, const std::string& language, const std::string& where) {
    // The traditional texts are OpenCC's s2twp conversion of the simplified ones, as art/make
    // converts the strings table.
    const bool zh = game::isChineseLanguage(language);
    const bool hant = zh && game::isTraditionalChinese(language);
    auto say = [&](const char* english, const char* simplified, const char* traditional) {
        return std::string(!zh ? english : hant ? traditional : simplified);
    };
    switch (note) {
        case Note::PictureKept:
            if (!zh) return "Picture saved to " + where;
            // The Chinese texts know two folders: "Downloads", and the pictures folder for any
            // other name. English prints the name as given.
            if (where == "Downloads") return say("", "图片已保存到“下载”", "圖片已儲存到“下載”");
            return say("", "图片已保存到“图片”", "圖片已儲存到“圖片”");
        case Note::PictureNotKept:
            return say("The picture could not be saved", "图片未能保存", "圖片未能儲存");
        case Note::Copied:
            return say("Copied to the clipboard", "已复制到剪贴板", "已複製到剪貼簿");
        case Note::NotCopied:
            return say("Could not copy to the clipboard", "未能复制到剪贴板", "未能複製到剪貼簿");
        case Note::Opened:
            return say("Opened in your browser", "已在浏览器中打开", "已在瀏覽器中開啟");
        case Note::NotOpened:
            return say("The page could not be opened", "未能打开网页", "未能開啟網頁");
        case Note::NotAvailable:
            return say("Not available in this version", "此版本暂不提供", "此版本暫不提供");
        case Note::SoundOff:
            return say("Sound off until the game closes", "已静音，关闭游戏后恢复",
                       "已靜音，關閉遊戲後恢復");
        case Note::SoundOn:
            return say("Sound on", "声音已打开", "聲音已開啟");
    }
    return {};
}

std::function<void(const bk::PlatformMessage&)> answerWith(PlatformAnswers answers,
                                                           std::function<void(Note)> showNote) {
    // Copies of the returned function share this one answerer, which lives as long as the last of
    // them.
    auto shared = std::make_shared<PlatformAnswers>(std::move(answers));
    return [shared, showNote = std::move(showNote)](const bk::PlatformMessage& message) {
        // The message is answered even when there is no showNote; only the note is dropped then.
        if (const auto note = shared->answer(message); note && showNote) showNote(*note);
    };
}

}  // namespace bk::host
