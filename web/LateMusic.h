#pragma once
// The page's audio: the music's file comes after the first frame (its own package), so a
// playMusic whose file is not there yet is kept and plays once it arrives, unless the game
// stopped the music, or while it is paused, in the meantime. Everything else goes straight to the
// audio underneath.
#include <functional>
#include <memory>
#include <string>

#include "bk/Audio.h"

namespace bk::web {

class LateMusic : public Audio {
public:
    // there: whether the file can be found now.
    LateMusic(std::unique_ptr<Audio> audio, std::function<bool(const std::string&)> there);

    // Once a frame: the kept music starts when its file has arrived.
    void poll();
    const std::string& waiting() const { return file_; }

    void playMusic(const std::string& file, bool loop = true) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override { return audio_->isMusicPlaying(); }
    void setMusicVolume(float volume) override { audio_->setMusicVolume(volume); }
    float musicVolume() const override { return audio_->musicVolume(); }

    EffectId playEffect(const std::string& file, bool loop, float pitch, float pan,
                        float gain) override {
        return audio_->playEffect(file, loop, pitch, pan, gain);
    }
    void pauseEffect(EffectId id) override { audio_->pauseEffect(id); }
    void resumeEffect(EffectId id) override { audio_->resumeEffect(id); }
    void stopEffect(EffectId id) override { audio_->stopEffect(id); }
    void stopAllEffects() override { audio_->stopAllEffects(); }
    void pauseAllEffects() override { audio_->pauseAllEffects(); }
    void resumeAllEffects() override { audio_->resumeAllEffects(); }
    void setEffectsVolume(float volume) override { audio_->setEffectsVolume(volume); }
    float effectsVolume() const override { return audio_->effectsVolume(); }
    void preloadEffect(const std::string& file) override { audio_->preloadEffect(file); }

    void pauseAll() override;
    void resumeAll() override;

private:
    std::unique_ptr<Audio> audio_;
    std::function<bool(const std::string&)> there_;
    std::string file_;  // the music kept until its file arrives; empty: none
    bool loop_ = true;
    bool paused_ = false;     // by the game (pauseMusic)
    bool allPaused_ = false;  // by the app going to the background (pauseAll)
};

}  // namespace bk::web
