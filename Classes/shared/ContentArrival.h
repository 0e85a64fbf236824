#pragma once
// Whether a part of the game's content is there yet. Where the content is on disk it always is;
// the page fetches what the main game's title does not show while the title plays, and hands its
// check in here, so that a tap that leaves the title waits for the files it needs.
//   if (!game::contentHere(game::kMainPlayContent)) holdTheTap();
#include <string>

namespace game {

// The main game past its title: its play and intro, pause menu, game over and the shipyard.
inline constexpr const char* kMainPlayContent = "main/play";

// Answers for every part; null (the start) means all content is there. Asking may set off the
// fetch of what is missing.
using ContentCheck = bool (*)(const std::string& part);
void useContentCheck(ContentCheck check);

bool contentHere(const std::string& part);

}  // namespace game
