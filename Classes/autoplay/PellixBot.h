#pragma once
// PellixBot: plays the one-dot scene. It holds one finger down and slides it; every frame it
// predicts each dot's path over the next frames (from how its container moved and turned in the
// last one) and picks,
// over a grid of places across the screen and a finger no faster than a quick hand, the way
// that touches no red dot and gathers the most blue and green ones; the dot goes one frame
// along it. During the all-blue skill the red dots count as blue until the skill is nearly
// over. On the end screen it taps replay.
#include <unordered_map>

#include "Autoplay.h"
#include "bk/Geometry.h"

class PellixMain;

namespace autoplay {

class PellixBot : public SceneBot {
public:
    bool play(bk::Node& layer, Hand& hand) override;

private:
    // Where the dot should be in the next frame.
    float nextX(const PellixMain& scene);

    const PellixMain* scene_ = nullptr;
    // Of each dot container, as last seen: its segment's place in the window, its own place in
    // the segment (a sliding mode moves it) and its turn.
    struct Motion {
        bk::Vec2 segment, slide;
        float rotation;
    };
    std::unordered_map<const bk::Node*, Motion> lastSeen_;
    long frame_ = 0;
    long skillSince_ = -1;  // frame the running skill began; -1 when none
    int endFrames_ = 0;
};

}  // namespace autoplay
