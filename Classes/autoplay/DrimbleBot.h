#pragma once
// DrimbleBot: plays the circle-avoiding scene. Every frame it predicts where each ring near the
// point will be over the next two seconds, for every way of holding and letting go (the world
// scrolls only while the finger is down, the rings turn all the time), and holds this frame when
// some way of going on from there stays clear longest, ends where standing still is safe for
// good, and runs as far as any other. After a crash it waits for the end screen and taps replay.
#include <unordered_map>

#include "Autoplay.h"

class Drimble;

namespace autoplay {

class DrimbleBot : public SceneBot {
public:
    bool play(bk::Node& layer, Hand& hand) override;

private:
    bool runNow(const Drimble& scene);

    const Drimble* scene_ = nullptr;
    std::unordered_map<const bk::Node*, float> lastRotation_;  // of each ring group
    int endFrames_ = 0;
};

}  // namespace autoplay
