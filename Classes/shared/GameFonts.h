#pragma once
// The fonts texts are drawn in by language: the game's own Latin font, and the Chinese font that
// every text on a Chinese device takes instead. The constants and the language rule are
// header-only, so the hosts draw their own words (the pause, the notes) by the same rule.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace game {

inline constexpr const char* kLatinFont = "ws.ttf";
inline constexpr const char* kChineseFont = "yh.ttf";

// The font for a text in the device's language: the Chinese font on a Chinese device, `latin`
// on any other (a scene with a Latin font of its own passes it).
const char* languageFont(const char* latin = kLatinFont);

// Whether a device language ("en", "zh-Hans", "zh-TW") is Chinese: any "zh" language is.
inline bool isChineseLanguage(std::string_view language) {
    return language.substr(0, 2) == "zh";
}

// The game's language for a locale or a language tag ("zh_TW.UTF-8", "zh-Hant-HK", "en-GB"):
// "zh-Hant" for Chinese in traditional characters (the script subtag says so, else the region is
// Taiwan, Hong Kong or Macao), "zh-Hans" for any other Chinese, "en" for everything else.
inline std::string languageFromTag(std::string_view tag) {
    tag = tag.substr(0, tag.find_first_of(".@"));  // a locale's codeset and modifier
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        return out;
    };
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= tag.size();) {
        const std::size_t end = std::min(tag.find_first_of("-_", at), tag.size());
        parts.push_back(lower(tag.substr(at, end - at)));
        at = end + 1;
    }
    if (parts[0] != "zh") return "en";
    bool traditional = false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (parts[i] == "hans") return "zh-Hans";
        if (parts[i] == "hant") return "zh-Hant";
        if (parts[i] == "tw" || parts[i] == "hk" || parts[i] == "mo") traditional = true;
    }
    return traditional ? "zh-Hant" : "zh-Hans";
}

// Whether a device language is Chinese in traditional characters ("zh-Hant", "zh-TW", ...).
inline bool isTraditionalChinese(std::string_view language) {
    return languageFromTag(language) == "zh-Hant";
}

// The font for a text in `language`, as languageFont() picks it for the device's.
inline const char* fontForLanguage(std::string_view language, const char* latin = kLatinFont) {
    return isChineseLanguage(language) ? kChineseFont : latin;
}

}  // namespace game
