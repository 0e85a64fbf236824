#pragma once
// A scene's best score, kept in the settings under the scene's own key, and the badge an end
// screen shows when a run beats it.
#include <optional>
#include <string>

namespace bk {
class Node;
}

namespace game {

// Only a score above the best is a new best: a tie is not.
constexpr bool isNewBest(int score, int best) {
    return score > best;
}

struct BestScore {
    int best = 0;                // after this run
    std::optional<int> newBest;  // the run's score, when it beat the stored best
};

// Stores `score` under `key` (written at once) when it is a new best.
BestScore keepBestScore(const char* key, int score);

// Puts the picture `file` where the end node's child `placeTag` stands (at its place and z) and
// removes that child; nothing when there is no such child.
void showNewBestBadge(bk::Node* endNode, int placeTag, const std::string& file);

}  // namespace game
