#pragma once
// Autoplay: bots that play the game's scenes as a good player would, for long runs and as the
// desktop's attract mode. Each bot reads its scene through the scene's own objects (read-only)
// and plays through touches only, so a run with a bot is a run a person could have played; for
// a given seed and frame size it is the same run every time.
//
//   autoplay::Player player;
//   each frame, before Director::mainLoop:
//       for (const autoplay::TouchOut& t : player.frame()) director.queueTouch(t.phase, t.id,
//       t.at);
//   when the person takes over:
//       for (const autoplay::TouchOut& t : player.letGo()) director.queueTouch(...);
//
// One bot per scene (MainGameBot, DrimbleBot, PellixBot, TundrelBot); the player hands each
// frame to the bot of the scene running. A scene no bot knows (the shipyard) is left alone.
#include <memory>
#include <vector>

#include "Hand.h"
#include "bk/Node.h"

namespace autoplay {

// The bot of one scene.
class SceneBot {
public:
    virtual ~SceneBot() = default;
    // Plays one frame when `layer` is this bot's scene layer; false when it is not.
    virtual bool play(bk::Node& layer, Hand& hand) = 0;
};

class Player {
public:
    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // The touches to deliver before this frame's update.
    std::vector<TouchOut> frame();
    // Lifts every finger the bots hold: the touches that do it.
    std::vector<TouchOut> letGo();

private:
    Hand hand_;
    std::vector<std::unique_ptr<SceneBot>> bots_;
};

}  // namespace autoplay
