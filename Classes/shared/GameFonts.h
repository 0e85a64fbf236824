#pragma once
// The fonts texts are drawn in by language: the game's own Latin font, and the Chinese font that
// every text on a Chinese device takes instead.
namespace game {

inline constexpr const char* kLatinFont = "ws.ttf";
inline constexpr const char* kChineseFont = "yh.ttf";

// The font for a text in the device's language: the Chinese font on a Chinese device, `latin`
// on any other (a scene with a Latin font of its own passes it).
const char* languageFont(const char* latin = kLatinFont);

}  // namespace game
