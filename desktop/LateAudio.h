#pragma once
// The audio device, opened once the first frame is on screen: opening it (connecting to the
// sound server, or trying every driver on a machine without one) takes up to a tenth of a second
// the player would otherwise spend looking at an empty window. Until the device is given, what
// the game asks for is kept and handed over: the music and whether it is paused, both volumes,
// the effects to preload, a pause of everything. Effects played before then are not heard (their
// id is 0, which every later call ignores).
#include <memory>
#include <string>
#include <vector>

#include "bk/Audio.h"

namespace bk::host {

class LateAudio : public Audio {
public:
    // Hands the game's requests so far to `device` and forwards everything from now on.
    void open(std::unique_ptr<Audio> device);
    bool isOpen() const { return device_ != nullptr; }

    void playMusic(const std::string& file, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override;
    void setMusicVolume(float volume) override;
    float musicVolume() const override;

    EffectId playEffect(const std::string& file, bool loop, float pitch, float pan,
                        float gain) override;
    void pauseEffect(EffectId id) override;
    void resumeEffect(EffectId id) override;
    void stopEffect(EffectId id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override;
    float effectsVolume() const override;
    void preloadEffect(const std::string& file) override;

    void pauseAll() override;
    void resumeAll() override;

private:
    std::unique_ptr<Audio> device_;
    // Kept until the device comes.
    std::string music_;
    bool musicLoops_ = true, musicPaused_ = false, allPaused_ = false;
    float musicVolume_ = 1.0f, effectsVolume_ = 1.0f;
    std::vector<std::string> preloads_;
};

}  // namespace bk::host
