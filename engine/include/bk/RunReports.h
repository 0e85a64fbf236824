#pragma once
// What the game tells its host about runs: a scene that keeps a score starts, and a run of it
// ended with a score. The host listens (to record a run, or to check a replayed one); with no
// listener nothing happens. Each director update is also told, before anything in it runs, so
// a listener can count a run's steps.
//
//   bk::Director::getInstance().runs().sceneStarts("drimble");   // in the scene's init
//   bk::Director::getInstance().runs().runEnded("drimble", score);
#include <string>

namespace bk {

class RunListener {
public:
    virtual ~RunListener() = default;
    virtual void sceneStarts(const std::string& scene) = 0;
    virtual void runEnded(const std::string& scene, int score) = 0;
    // At the top of every Director::mainLoop, the paused ones too.
    virtual void stepStarts() {}
};

class RunReports {
public:
    // Not owned; null for none. The listener outlives its setting or is unset first.
    void setListener(RunListener* listener) { listener_ = listener; }
    RunListener* listener() const { return listener_; }

    void sceneStarts(const std::string& scene) {
        if (listener_) listener_->sceneStarts(scene);
    }
    void runEnded(const std::string& scene, int score) {
        if (listener_) listener_->runEnded(scene, score);
    }
    void stepStarts() {
        if (listener_) listener_->stepStarts();
    }

private:
    RunListener* listener_ = nullptr;
};

}  // namespace bk
