#pragma once
// The M key's mute: an Audio in front of the real one that silences everything while muted and
// gives the game back the volumes it set, so the game's own sound settings never see the mute.
#include <memory>

#include "bk/Audio.h"

namespace bk::host {

class MuteSwitch : public Audio {
public:
    explicit MuteSwitch(std::unique_ptr<Audio> inner) : inner_(std::move(inner)) {}

    void setMuted(bool muted);
    bool muted() const { return muted_; }

    void playMusic(const std::string& file, bool loop) override { inner_->playMusic(file, loop); }
    void stopMusic() override { inner_->stopMusic(); }
    void pauseMusic() override { inner_->pauseMusic(); }
    void resumeMusic() override { inner_->resumeMusic(); }
    bool isMusicPlaying() const override { return inner_->isMusicPlaying(); }
    void setMusicVolume(float volume) override;
    float musicVolume() const override { return musicVolume_; }

    EffectId playEffect(const std::string& file, bool loop, float pitch, float pan,
                        float gain) override {
        return inner_->playEffect(file, loop, pitch, pan, gain);
    }
    void pauseEffect(EffectId id) override { inner_->pauseEffect(id); }
    void resumeEffect(EffectId id) override { inner_->resumeEffect(id); }
    void stopEffect(EffectId id) override { inner_->stopEffect(id); }
    void stopAllEffects() override { inner_->stopAllEffects(); }
    void pauseAllEffects() override { inner_->pauseAllEffects(); }
    void resumeAllEffects() override { inner_->resumeAllEffects(); }
    void setEffectsVolume(float volume) override;
    float effectsVolume() const override { return effectsVolume_; }
    void preloadEffect(const std::string& file) override { inner_->preloadEffect(file); }

    void pauseAll() override { inner_->pauseAll(); }
    void resumeAll() override { inner_->resumeAll(); }

private:
    std::unique_ptr<Audio> inner_;
    bool muted_ = false;
    float musicVolume_ = inner_->musicVolume();
    float effectsVolume_ = inner_->effectsVolume();
};

}  // namespace bk::host
