#pragma once
// Audio: background music and sound effects. The window build plays them through SDL_mixer
// (bk/SdlAudio.h); tests and headless runs use RecordingAudio, which plays nothing and remembers
// what was asked.
#include <cstddef>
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

// Plays nothing and remembers what was asked, within bounds, so a headless run of any length
// stays small:
//  - calls(): the calls as lines ("playEffect coin.mp3 loop=0 ..."), at most kCallHistory; when
//    full, the next call starts the list afresh (a reader that follows it sees it shrink, as
//    after clear()). totalCalls() counts them all.
//  - effects(): the effects played, oldest first: every one that still holds a channel, and of
//    the others at least the last kEffectHistory. effectsPlayed() counts them all.
// Channels are modelled as in the window build: kChannels of them; a playing or paused effect
// holds one, a one-shot counts as finished once a channel is needed, and when every channel is
// held a new effect takes the one paused the longest ago, or is dropped (id 0, logged once) when
// all are playing loops. An effect whose channel was taken shows as stopped.
class RecordingAudio : public Audio {
public:
    static constexpr int kChannels = 32;
    static constexpr std::size_t kCallHistory = 8192;
    static constexpr std::size_t kEffectHistory = 1024;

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
    std::size_t totalCalls() const { return totalCalls_; }
    const std::vector<Effect>& effects() const { return effects_; }
    std::size_t effectsPlayed() const { return effectsPlayed_; }
    const std::string& music() const { return musicFile_; }
    bool musicPaused() const { return musicPaused_; }
    // Effects played with this file name, in order (of those effects() holds).
    std::vector<Effect> effectsNamed(const std::string& file) const;
    // Forgets the calls and the effects (which then hold no channel) and zeroes the counts.
    void clear();

private:
    Effect* find(EffectId id);
    void record(std::string call);
    void setPaused(Effect& e);
    void setPlaying(Effect& e);
    void setStopped(Effect& e);
    // Frees a channel for a new effect if every one is held; false when none can be had.
    bool makeRoom();
    void trimEffects();

    std::vector<std::string> calls_;
    std::size_t totalCalls_ = 0;
    std::vector<Effect> effects_;  // in order of id
    std::size_t effectsPlayed_ = 0;
    std::vector<EffectId> live_;        // effects holding a channel, in the order they started
    std::vector<EffectId> pauseOrder_;  // paused effects, the longest paused first
    bool reportedFull_ = false;
    std::string musicFile_;
    bool musicPlaying_ = false, musicPaused_ = false;
    float musicVolume_ = 1.0f, effectsVolume_ = 1.0f;
    EffectId nextId_ = 1;
    std::vector<EffectId> pausedForBackground_;  // what pauseAll() paused, for resumeAll()
    bool musicPausedForBackground_ = false;
};

}  // namespace bk
