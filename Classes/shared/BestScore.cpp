/*
 * Keeps the highest score under a key and swaps an end screen's placeholder for a badge.
 */
#include "BestScore.h"

#include "bk/Director.h"
#include "bk/Settings.h"
#include "bk/Sprite.h"

namespace game {

BestScore keepBestScore(const char* key, int score) {
    bk::Settings& settings = bk::Director::getInstance().settings();
    // A missing key reads as 0, so a first run of 0 points is no new best. With 120 stored, 150
    // gives {150, 150}.
    BestScore result{settings.getInt(key, 0), std::nullopt};
    if (isNewBest(score, result.best)) {
        settings.setInt(key, score);
        result = {score, score};
    }
    return result;
}

void showNewBestBadge(bk::Node* endNode, int placeTag, const std::string& file) {
    bk::Node* place = endNode->getChildByTag(placeTag);
    if (!place) return;
    auto badge = bk::Sprite::create(file);
    badge->setPosition(place->getPosition());
    // The place's position and z are read before it is removed.
    endNode->addChild(badge, place->getLocalZOrder());
    place->removeFromParent();
}

}  // namespace game
