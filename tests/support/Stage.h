#pragma once
// Stage: a fresh director for one test, with recorders in place of audio and the platform
// part, an in-memory settings store, and frame stepping at a fixed time. Engine misuse is
// logged (as in release builds) rather than aborting, so tests can check how it is handled.
#include <string>
#include <vector>

#include "bk/Assert.h"
#include "bk/Director.h"
#include "bk/Log.h"

namespace bk::test {

class Stage {
public:
    explicit Stage(Size framePixels = {640, 960});
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    Director& director() { return Director::getInstance(); }
    RecordingAudio& audio();
    RecordingPlatform& platform();

    // Runs `frames` frames of `dt` seconds each.
    void step(int frames = 1, float dt = 1.0f / 60);
    void touch(TouchPhase phase, int id, Vec2 point) { director().queueTouch(phase, id, point); }

    const std::vector<std::string>& logLines() const { return log_; }
    bool logged(const std::string& fragment) const;
    void clearLog() { log_.clear(); }

private:
    std::vector<std::string> log_;
    MisuseMode misuseMode_;
};

}  // namespace bk::test
