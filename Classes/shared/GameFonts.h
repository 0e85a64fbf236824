#pragma once
// The fonts texts are drawn in by language: the game's own Latin font, and the Chinese font that
// every text on a Chinese device takes instead. The constants and the language rule are
// header-only, so the hosts draw their own words (the pause, the notes) by the same rule.
#include <string_view>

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

// The font for a text in `language`, as languageFont() picks it for the device's.
inline const char* fontForLanguage(std::string_view language, const char* latin = kLatinFont) {
    return isChineseLanguage(language) ? kChineseFont : latin;
}

}  // namespace game
