/*
 * Turns the page's address query and the browser's language tag into the options the game starts
 * with. webOptionsFrom sets the language from the tag, then walks the query pair by pair, so a
 * valid value in the address overrides it. Keys and values pass through decodeQueryValue after the
 * split; a rejected value leaves its option unchanged and adds a line to problems.
 */
#include "WebOptions.h"

#include <cctype>

#include "shared/GameFonts.h"

namespace bk::web {
namespace {

// Returns -1 for a non-hex character, which decodeQueryValue relies on to leave a broken escape
// alone.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Shown in a log line, so kept short and printable.
std::string shown(const std::string& text) {
    std::string out;
    for (const char c : text.substr(0, 40)) {
        // The cast matters: isprint is undefined for a negative char, which bytes above 127 can
        // be.
        out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    }
    return out;
}

}  // namespace

std::string decodeQueryValue(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, 'A'; "%4" at the end fails the length test and is
            // copied as it is.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

WebOptions webOptionsFrom(const std::string& query, const std::string& browserLanguage,
                          const std::function<bool(const std::string&)>& sceneExists) {
    WebOptions options;
    options.language = game::languageFromTag(browserLanguage);
    std::size_t at = !query.empty() && query[0] == '?' ? 1 : 0;
    while (at < query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(at, end - at);
        // May step past the end after the last pair, which ends the loop.
        at = end + 1;
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        // Decoding after the split keeps an escaped '&' or '=' inside its value. Without '=',
        // substr takes the whole pair as the key.
        const std::string key = decodeQueryValue(pair.substr(0, eq));
        const std::string value =
            eq == std::string::npos ? std::string() : decodeQueryValue(pair.substr(eq + 1));
        if (key == "scene") {
            // An empty sceneExists rejects any name. When a key repeats, the last valid value
            // wins.
            if (sceneExists && sceneExists(value)) {
                options.scene = value;
            } else {
                options.problems.push_back("no scene \"" + shown(value) + "\"; starting " +
                                           options.scene);
            }
        } else if (key == "lang") {
            if (value == "en" || value == "zh-Hans" || value == "zh-Hant") {
                options.language = value;
            } else {
                options.problems.push_back("unknown language \"" + shown(value) +
                                           "\" (en, zh-Hans or zh-Hant)");
            }
        } else if (key == "marks") {
            if (value == "1" || value == "0") {
                options.colourMarks = value == "1";
            } else {
                options.problems.push_back("unknown marks \"" + shown(value) + "\" (1 or 0)");
            }
        }
    }
    return options;
}

}  // namespace bk::web
