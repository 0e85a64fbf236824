#pragma once
// The SDL_mixer side of bk::SdlAudio (see bk/SdlAudio.h), through the library loaded when the
// device opens (backend/MixerLibrary.h).
#include <SDL_mixer.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bk/SdlAudio.h"

namespace bk {

struct MixerLibrary;

class MixerAudio final : public SdlAudio {
public:
    // Silent when `library` is null.
    MixerAudio(Resolver resolve, const MixerLibrary* library);
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    bool ok() const override { return open_; }

    void playMusic(const std::string& file, bool loop = true) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override;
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

    const Mix_Chunk* chunk(const std::string& file, float pitch = 1.0f) override;

private:
    struct ChunkDeleter {
        const MixerLibrary* mix;  // null: nothing to free with
        void operator()(Mix_Chunk* c) const;
    };
    struct MusicDeleter {
        const MixerLibrary* mix;  // null: nothing to free with
        void operator()(Mix_Music* m) const;
    };
    // A chunk made from our own buffer (Mix_QuickLoad_RAW does not own it).
    struct Resampled {
        std::vector<Uint8> samples;
        std::unique_ptr<Mix_Chunk, ChunkDeleter> chunk;
    };
    struct Channel {
        EffectId id = 0;
        float gain = 1.0f;
        bool pausedForBackground = false;
        unsigned long pausedAt = 0;  // when it was paused (a count of pauses); 0 when not
    };

    std::string pathOf(const std::string& file) const;
    Mix_Chunk* original(const std::string& file, const std::string& path);
    Mix_Chunk* chunkFor(const std::string& file, float pitch);
    std::unique_ptr<Resampled> resample(const Mix_Chunk& source, float pitch) const;
    int channelOf(EffectId id) const;  // -1 when stale
    // A channel for a new effect: a free one, else the one paused the longest ago; -1 when all
    // are playing.
    int channelForNewEffect();
    void pause(int channel);
    void markResumed(int channel) { channels_[static_cast<std::size_t>(channel)].pausedAt = 0; }
    void applyVolume(int channel);
    void logOnce(const std::string& file, const std::string& what);

    Resolver resolve_;
    const MixerLibrary* mix_;
    bool open_ = false;
    int frequency_ = 0, deviceChannels_ = 0;
    Uint16 format_ = 0;

    std::map<std::string, std::unique_ptr<Mix_Chunk, ChunkDeleter>> chunks_;     // by resolved path
    std::map<std::pair<std::string, int>, std::unique_ptr<Resampled>> pitched_;  // path, pitch*100
    std::set<std::string> reported_;  // files already logged as failing

    std::unique_ptr<Mix_Music, MusicDeleter> music_;
    bool musicPausedForBackground_ = false;
    float musicVolume_ = 1.0f, effectsVolume_ = 1.0f;

    std::vector<Channel> channels_;
    unsigned long pauses_ = 0;
    EffectId nextId_ = 1;
};

}  // namespace bk
