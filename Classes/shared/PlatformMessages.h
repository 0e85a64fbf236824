#pragma once
// The messages the game sends to the app's platform part (advertisements, sharing,
// leaderboards, rating, web pages), each with exactly its parameters. None waits for an answer.
#include <optional>
#include <string>

namespace messages {

// After every game over; "best" only when the run just set a new best (otherwise an empty
// dictionary).
void showFullScreenAds(std::optional<int> newBest);
// The main game's share button: the complete share text.
void popShareText(const std::string& word);
// The side scenes' share button: the saved screenshot's full path and the run's score.
void popShareScreenshot(const std::string& path, int score);
void popRank();
void popRate();
void openFacebook();
void moreApps();
void popWindow();

}  // namespace messages
