/*
 * Swaps process-wide state (the director, the log sink, the misuse mode) on construction and
 * releases it on destruction, so two stages must not live at once.
 */
#include "support/Stage.h"

namespace bk::test {

Stage::Stage(Size framePixels) : misuseMode_(setMisuseMode(MisuseMode::Log)) {
    Director::resetInstance();
    Director& d = Director::getInstance();
    d.setFrameSize(framePixels);
    setLogSink([this](const std::string& line) { log_.push_back(line); });
}

Stage::~Stage() {
    // The director goes first, so whatever it logs while going down still reaches log_; the sink
    // captures this and must be cleared before log_ is destroyed.
    Director::resetInstance();
    setLogSink({});
    setMisuseMode(misuseMode_);
}

RecordingAudio& Stage::audio() {
    return static_cast<RecordingAudio&>(director().audio());
}
RecordingPlatform& Stage::platform() {
    return static_cast<RecordingPlatform&>(director().platform());
}

void Stage::step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) director().mainLoop(dt);
}

bool Stage::logged(const std::string& fragment) const {
    for (const auto& l : log_)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace bk::test
