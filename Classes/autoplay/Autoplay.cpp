/*
 * Offers the running scene's children to the bots in turn and returns the touches gathered in one
 * shared hand.
 */
#include "Autoplay.h"

#include "DrimbleBot.h"
#include "MainGameBot.h"
#include "PellixBot.h"
#include "TundrelBot.h"
#include "bk/Director.h"

using namespace bk;

namespace autoplay {

Player::Player() {
    bots_.push_back(std::make_unique<MainGameBot>());
    bots_.push_back(std::make_unique<DrimbleBot>());
    bots_.push_back(std::make_unique<PellixBot>());
    bots_.push_back(std::make_unique<TundrelBot>());
}

Player::~Player() = default;

std::vector<TouchOut> Player::frame() {
    Director& director = Director::getInstance();
    Scene* scene = director.getRunningScene();
    // Touches are dropped during a fade; a finger held across it would be stuck.
    if (!scene || director.isInTransition()) {
        hand_.letGo();
        return hand_.take();
    }
    for (const Ref<Node>& child : scene->getChildren()) {
        bool played = false;
        for (const auto& bot : bots_) {
            // The first bot to accept a layer ends both loops, so one bot at most plays a frame.
            if (bot->play(*child, hand_)) {
                played = true;
                break;
            }
        }
        if (played) break;
    }
    return hand_.take();
}

std::vector<TouchOut> Player::letGo() {
    hand_.letGo();
    return hand_.take();
}

}  // namespace autoplay
