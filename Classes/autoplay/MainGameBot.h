#pragma once
// MainGameBot: plays the main game. Past the title with a tap; in the rounds it looks two seconds
// ahead every frame: each pattern child's next positions from how it moved in the last frame,
// and the ship's from the steering (hold left, hold right or let go, and a change of mind part
// way). It takes the plan that keeps furthest from obstacles, preferring the ones that pass
// coins and treasure boxes, and plays its first frame. On the game-over panel it waits as a
// player reading it would, then taps replay.
#include <unordered_map>

#include "Autoplay.h"
#include "bk/Geometry.h"

class BrakkelMain;

namespace autoplay {

class MainGameBot : public SceneBot {
public:
    bool play(bk::Node& layer, Hand& hand) override;

    enum class Steer { Left, Right, Coast };

private:
    void steer(const BrakkelMain& game, Hand& hand);
    void hold(Steer steer, Hand& hand);

    // What is remembered from the previous frame, for the layer it was seen in.
    const BrakkelMain* game_ = nullptr;
    std::unordered_map<const bk::Node*, bk::Vec2> lastSeen_;
    Steer holding_ = Steer::Coast;
    int overFrames_ = 0;
    int waitFrames_ = 0;
};

}  // namespace autoplay
