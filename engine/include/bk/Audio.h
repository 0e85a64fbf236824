#pragma once
// Audio: background music and sound effects. The window build plays them through SDL_mixer;
// tests and headless runs use RecordingAudio, which plays nothing and remembers every call.
#include <string>
#include <vector>

namespace bk {

using EffectId = unsigned int;  // never 0 for a started effect

class Audio {
public:
    virtual ~Audio() = default;

    virtual void playMusic(const std::string& file, bool loop = true) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual bool isMusicPlaying() const = 0;
    virtual void setMusicVolume(float volume) = 0;  // 0..1
    virtual float musicVolume() const = 0;

    // pitch 1 = as recorded, pan -1 (left) .. 1 (right), gain 0..1 on top of the effects volume.
    virtual EffectId playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                                float pan = 0.0f, float gain = 1.0f) = 0;
    virtual void pauseEffect(EffectId id) = 0;
    virtual void resumeEffect(EffectId id) = 0;
    virtual void stopEffect(EffectId id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;  // 0..1
    virtual float effectsVolume() const = 0;
    virtual void preloadEffect(const std::string& file) = 0;

    // Whole-app pause when the app goes to the background, and back: resumeAll() resumes
    // exactly what pauseAll() paused, never what the game had paused itself.
    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;
};

// Plays nothing; every call is kept in calls() as one line ("playEffect coin.mp3 loop=0 ...").
class RecordingAudio : public Audio {
public:
    struct Effect {
        EffectId id;
        std::string file;
        bool loop;
        float pitch, pan, gain;
        enum class State { Playing, Paused, Stopped } state;
    };

    void playMusic(const std::string& file, bool loop = true) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override { return musicPlaying_ && !musicPaused_; }
    void setMusicVolume(float volume) override;
    float musicVolume() const override { return musicVolume_; }

    EffectId playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                        float pan = 0.0f, float gain = 1.0f) override;
    void pauseEffect(EffectId id) override;
    void resumeEffect(EffectId id) override;
    void stopEffect(EffectId id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override;
    float effectsVolume() const override { return effectsVolume_; }
    void preloadEffect(const std::string& file) override;
    void pauseAll() override;
    void resumeAll() override;

    const std::vector<std::string>& calls() const { return calls_; }
    const std::vector<Effect>& effects() const { return effects_; }
    const std::string& music() const { return musicFile_; }
    bool musicPaused() const { return musicPaused_; }
    // Effects played with this file name, in order.
    std::vector<Effect> effectsNamed(const std::string& file) const;
    void clear();

private:
    Effect* find(EffectId id);
    std::vector<std::string> calls_;
    std::vector<Effect> effects_;
    std::string musicFile_;
    bool musicPlaying_ = false, musicPaused_ = false;
    float musicVolume_ = 1.0f, effectsVolume_ = 1.0f;
    EffectId nextId_ = 1;
    std::vector<EffectId> pausedForBackground_;  // what pauseAll() paused, for resumeAll()
    bool musicPausedForBackground_ = false;
};

}  // namespace bk
