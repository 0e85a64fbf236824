#pragma once
// The size in points the game is laid out for. The width is fixed on every screen; the visible
// height follows the screen's shape, and layouts made for the design height are placed from it.
namespace game {

inline constexpr float kDesignWidth = 320;
inline constexpr float kDesignHeight = 480;

}  // namespace game
