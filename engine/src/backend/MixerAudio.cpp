/*
 * Plays one music track and a fixed set of effect channels through a loaded table of SDL_mixer
 * functions, staying silent when the library or the device cannot be opened. An effect's name is
 * resolved to a path, its chunk is taken from a cache or loaded, then resampled if another pitch
 * is asked for, and played on a channel picked beforehand. Callers hold ids rather than channels,
 * so an id whose channel went to another effect no longer matches. Pauses made for the background
 * are marked apart from the game's own, so that resuming undoes just the former.
 */
#include "backend/MixerAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "backend/MixerLibrary.h"
#include "bk/Log.h"

namespace bk {
namespace {

constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kBufferFrames = 1024;
constexpr int kPitchSteps = 100;  // pitch is cached in hundredths
// Silent frames fed after the samples in resample(), to push the filter's held-back tail out.
constexpr int kResamplePaddingFrames = 4096;

float clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;  // also NaN
    return std::min(v, 1.0f);
}

// Turns a pitch into the whole number used as cache key, so nearby pitches share one resampled
// chunk: 1.234 gives 123, and 1.004 gives 100, which chunkFor() treats as unchanged. NaN and
// infinity count as 1.0, since clamping does not remove NaN.
int pitchKey(float pitch) {
    if (!std::isfinite(pitch)) pitch = 1.0f;
    pitch = std::clamp(pitch, SdlAudio::kMinPitch, SdlAudio::kMaxPitch);
    return static_cast<int>(std::lround(pitch * kPitchSteps));
}

// SDL_mixer marks a paused channel with the SDL_GetTicks() of the pause, so a pause made while
// that clock reads 0 (its first millisecond, or when the 32-bit count wraps) is lost. When that
// happens, wait for the clock to move on and pause again.
void pauseChannel(const MixerLibrary& mix, int channel) {
    mix.Pause(channel);
    if (mix.Playing(channel) != 0 && mix.Paused(channel) == 0) {
        SDL_Delay(1);  // afterwards the clock reads at least 1
        mix.Pause(channel);
    }
}

}  // namespace

void MixerAudio::ChunkDeleter::operator()(Mix_Chunk* c) const {
    if (mix) mix->FreeChunk(c);
}

void MixerAudio::MusicDeleter::operator()(Mix_Music* m) const {
    if (mix) mix->FreeMusic(m);
}

std::unique_ptr<SdlAudio> createSdlAudio(SdlAudio::Resolver resolve) {
    return std::make_unique<MixerAudio>(std::move(resolve), mixerLibrary());
}

MixerAudio::MixerAudio(Resolver resolve, const MixerLibrary* library)
    : resolve_(std::move(resolve)), mix_(library), music_(nullptr, MusicDeleter{library}) {
    if (!mix_) return;  // said when loading it
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        bk::log("audio: no audio device (%s); playing silently", SDL_GetError());
        return;
    }
    // Lacking MP3 support is only logged, as other formats may still play. Init returns a mask of
    // decoders, hence the test of the one bit.
    if ((mix_->Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
        bk::log("audio: no MP3 decoder (%s)", Mix_GetError());
    }
    if (mix_->OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kOutputChannels, kBufferFrames) != 0) {
        bk::log("audio: cannot open the audio device (%s); playing silently", Mix_GetError());
        // The destructor does nothing unless open_ is set, so what was started above has to be
        // undone here.
        mix_->Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // The device may have opened with another rate, format or channel count than asked for. Chunks
    // are converted to the actual ones on loading, so resample() must work with these values.
    mix_->QuerySpec(&frequency_, &format_, &deviceChannels_);
    mix_->AllocateChannels(kChannels);
    // Sized only once the device is open. Until then the list is empty, so channelOf() finds
    // nothing and setEffectsVolume() has nothing to loop over.
    channels_.resize(kChannels);
    open_ = true;
}

MixerAudio::~MixerAudio() {
    if (!open_) return;
    mix_->HaltChannel(-1);
    mix_->HaltMusic();
    // Chunks and music must go before the device closes.
    music_.reset();
    pitched_.clear();
    chunks_.clear();
    mix_->CloseAudio();
    mix_->Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::logOnce(const std::string& file, const std::string& what) {
    // The insert succeeds only the first time a key is seen. The set is more than a log filter:
    // original() does not try to load a file whose name is in it.
    if (reported_.insert(file).second) bk::log("audio: %s: %s", file.c_str(), what.c_str());
}

// --- music -----------------------------------------------------------------

void MixerAudio::playMusic(const std::string& file, bool loop) {
    if (!open_) return;
    const std::string path = pathOf(file);
    // Checked before the halt below, so a name that cannot be resolved leaves the current track
    // playing.
    if (path.empty()) {
        logOnce(file, "not found");
        return;
    }
    // The old track is stopped before reset() frees it. If the new one then fails to load, there
    // is no music at all.
    mix_->HaltMusic();
    music_.reset(mix_->LoadMUS(path.c_str()));
    // The mark belonged to the previous track; kept, it would let resumeAll() resume the new one.
    musicPausedForBackground_ = false;
    if (!music_) {
        logOnce(file, "cannot load " + path + " (" + Mix_GetError() + ")");
        return;
    }
    mix_->VolumeMusic(static_cast<int>(std::lround(musicVolume_ * MIX_MAX_VOLUME)));
    if (mix_->PlayMusic(music_.get(), loop ? -1 : 0) != 0) {
        logOnce(file, std::string("cannot play (") + Mix_GetError() + ")");
    }
}

void MixerAudio::stopMusic() {
    if (!open_) return;
    mix_->HaltMusic();
    musicPausedForBackground_ = false;
}

void MixerAudio::pauseMusic() {
    if (open_) mix_->PauseMusic();
}

void MixerAudio::resumeMusic() {
    if (open_) mix_->ResumeMusic();
}

bool MixerAudio::isMusicPlaying() const {
    // A paused track still counts as playing for the mixer, hence the second test.
    return open_ && mix_->PlayingMusic() != 0 && mix_->PausedMusic() == 0;
}

void MixerAudio::setMusicVolume(float volume) {
    // Stored even without a device, so musicVolume() reports what was set.
    musicVolume_ = clamp01(volume);
    if (open_) mix_->VolumeMusic(static_cast<int>(std::lround(musicVolume_ * MIX_MAX_VOLUME)));
}

// --- effects ---------------------------------------------------------------

std::string MixerAudio::pathOf(const std::string& file) const {
    return resolve_ ? resolve_(file) : file;
}

Mix_Chunk* MixerAudio::original(const std::string& file, const std::string& path) {
    if (!open_) return nullptr;
    if (path.empty()) {
        logOnce(file, "not found");
        return nullptr;
    }
    // Cached by path, so two names resolving to the same file share a chunk. Entries stay until
    // the destructor, which keeps the returned raw pointers valid.
    auto it = chunks_.find(path);
    if (it != chunks_.end()) return it->second.get();
    if (reported_.count(file)) return nullptr;  // failed before; do not retry every play
    // The final 1 makes the loader close the stream it reads from.
    std::unique_ptr<Mix_Chunk, ChunkDeleter> loaded(
        mix_->LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1), ChunkDeleter{mix_});
    if (!loaded) {
        logOnce(file, "cannot load " + path + " (" + Mix_GetError() + ")");
        return nullptr;
    }
    return chunks_.emplace(path, std::move(loaded)).first->second.get();
}

std::unique_ptr<MixerAudio::Resampled> MixerAudio::resample(const Mix_Chunk& source,
                                                            float pitch) const {
    // Taking the samples as if recorded at frequency * pitch and converting them to the device
    // rate shortens (or lengthens) them by the pitch, which raises (or lowers) the tone.
    const int fromRate = static_cast<int>(std::lround(frequency_ * pitch));
    SDL_AudioStream* stream =
        SDL_NewAudioStream(format_, static_cast<Uint8>(deviceChannels_), fromRate, format_,
                           static_cast<Uint8>(deviceChannels_), frequency_);
    if (!stream) return nullptr;
    // The stream keeps back the tail its filter still needs, even on flush, so silence is fed
    // after the samples and the result cut to the exact resampled length.
    const int frameBytes = SDL_AUDIO_BITSIZE(format_) / 8 * deviceChannels_;
    const long sourceFrames = static_cast<long>(source.alen) / frameBytes;
    // The length is worked out in whole frames. With 16-bit stereo, a frame is 4 bytes, so 30000
    // frames at pitch 1.5 become 20000 frames, or 80000 bytes.
    const auto wantedBytes = static_cast<std::size_t>(std::lround(sourceFrames / pitch)) *
                             static_cast<std::size_t>(frameBytes);
    // Unsigned samples rest at mid-range, so zero bytes would be a loud offset there instead of
    // silence.
    const std::vector<Uint8> silence(static_cast<std::size_t>(kResamplePaddingFrames * frameBytes),
                                     SDL_AUDIO_ISSIGNED(format_) ? 0 : 0x80);
    auto out = std::make_unique<Resampled>();
    if (SDL_AudioStreamPut(stream, source.abuf, static_cast<int>(source.alen)) == 0 &&
        SDL_AudioStreamPut(stream, silence.data(), static_cast<int>(silence.size())) == 0 &&
        SDL_AudioStreamFlush(stream) == 0) {
        out->samples.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)));
        const int got =
            SDL_AudioStreamGet(stream, out->samples.data(), static_cast<int>(out->samples.size()));
        // An error gives a negative count and is taken as no data. A partial frame at the end is
        // dropped: 10 bytes with 4-byte frames leave 8.
        const std::size_t whole = got > 0 ? static_cast<std::size_t>(got - got % frameBytes) : 0;
        out->samples.resize(std::min(whole, wantedBytes));
    }
    SDL_FreeAudioStream(stream);
    if (out->samples.empty()) return nullptr;
    // The chunk points into the samples, so they must not be resized from here on. Being declared
    // after them in Resampled, it is also destroyed before them.
    out->chunk = {
        mix_->QuickLoad_RAW(out->samples.data(), static_cast<Uint32>(out->samples.size())),
        ChunkDeleter{mix_}};
    if (!out->chunk) return nullptr;
    out->chunk->volume = source.volume;
    return out;
}

const Mix_Chunk* MixerAudio::chunk(const std::string& file, float pitch) {
    return chunkFor(file, pitch);
}

Mix_Chunk* MixerAudio::chunkFor(const std::string& file, float pitch) {
    if (!open_) return nullptr;
    const std::string path = pathOf(file);
    Mix_Chunk* base = original(file, path);
    const int key = pitchKey(pitch);
    if (!base || key == kPitchSteps) return base;

    auto& slot = pitched_[{path, key}];
    if (!slot) {
        // The pitch is rebuilt from the key, not taken from the argument, so the cached sound does
        // not depend on which caller came first: 1.234 and 1.226 both give 1.23.
        slot = resample(*base, static_cast<float>(key) / kPitchSteps);
        if (!slot) {
            // The key includes the pitch, as in "name@150", so the plain file is not marked as
            // failed and still loads.
            logOnce(file + "@" + std::to_string(key), "cannot change its pitch; playing as is");
            // The lookup above inserted an empty entry. Removing it ends the life of the slot
            // reference, which is not used again.
            pitched_.erase({path, key});
            return base;
        }
    }
    return slot->chunk.get();
}

int MixerAudio::channelOf(EffectId id) const {
    // Unused slots hold id 0, so without this test 0 would match the first of them.
    if (id == 0) return -1;
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        if (channels_[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

// A paused channel keeps its sound until resumed or stopped, and a game that pauses a loop and
// forgets its id would otherwise use the channels up one by one.
int MixerAudio::channelForNewEffect() {
    int oldestPaused = -1;
    for (int i = 0; i < kChannels; ++i) {
        // A free channel is taken at once, even if a paused one was passed on the way. Paused
        // channels count as playing here, which is why they are told apart next.
        if (mix_->Playing(i) == 0) return i;
        if (mix_->Paused(i) == 0) continue;
        const auto& c = channels_[static_cast<std::size_t>(i)];
        // A lower count means an earlier pause: with counts 3, 1 and 2 the second channel is given
        // up.
        if (oldestPaused < 0 ||
            c.pausedAt < channels_[static_cast<std::size_t>(oldestPaused)].pausedAt)
            oldestPaused = i;
    }
    if (oldestPaused >= 0) mix_->HaltChannel(oldestPaused);  // its id goes stale
    return oldestPaused;
}

void MixerAudio::pause(int channel) {
    pauseChannel(*mix_, channel);
    auto& c = channels_[static_cast<std::size_t>(channel)];
    // An idle channel does not report as paused and gets no count. Pausing again keeps the first
    // count, so the channel's age is not reset; counting up before storing keeps 0 free to mean
    // not paused.
    if (mix_->Paused(channel) != 0 && c.pausedAt == 0) c.pausedAt = ++pauses_;
}

void MixerAudio::applyVolume(int channel) {
    const float gain = channels_[static_cast<std::size_t>(channel)].gain * effectsVolume_;
    // Both factors lie between 0 and 1, so the result stays within the mixer's range: a gain of
    // 0.5 at effects volume 0.5 gives 32 of 128.
    mix_->Volume(channel, static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)));
}

EffectId MixerAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                float gain) {
    // The sound comes before the channel, so a file that cannot be loaded does not cost a paused
    // effect its channel.
    Mix_Chunk* sound = chunkFor(file, pitch);
    if (!sound) return 0;

    // Pick the channel first so volume and pan are set before the first sample plays.
    const int channel = channelForNewEffect();
    if (channel < 0) {
        logOnce("(channels)", "all " + std::to_string(kChannels) + " busy; effect dropped");
        return 0;
    }
    Channel& slot = channels_[static_cast<std::size_t>(channel)];
    // Replaces everything the previous effect left, including its pause marks. It must precede
    // applyVolume(), which reads the gain from the slot.
    slot = Channel{nextId_, clamp01(gain), false};
    applyVolume(channel);
    pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    // Panning only lowers the far side: 0 gives 255 and 255, 0.5 gives 128 and 255, and -1 gives
    // 255 and 0.
    const auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f - pan)));
    const auto right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f + pan)));
    mix_->SetPanning(channel, left, right);
    if (mix_->PlayChannelTimed(channel, sound, loop ? -1 : 0, -1) < 0) {
        // The caller gets 0, so the slot must not keep the id, which the next effect will use.
        slot.id = 0;
        logOnce(file, std::string("cannot play (") + Mix_GetError() + ")");
        return 0;
    }
    const EffectId id = nextId_;
    nextId_ = nextId_ + 1 == 0 ? 1 : nextId_ + 1;  // 0 is never an id
    return id;
}

void MixerAudio::pauseEffect(EffectId id) {
    const int channel = channelOf(id);
    if (channel >= 0) pause(channel);
}

void MixerAudio::resumeEffect(EffectId id) {
    const int channel = channelOf(id);
    if (channel < 0) return;
    mix_->Resume(channel);
    // Clears the pause count, so a later pause gets a new place in the order.
    markResumed(channel);
}

void MixerAudio::stopEffect(EffectId id) {
    const int channel = channelOf(id);
    if (channel < 0) return;
    mix_->HaltChannel(channel);
    channels_[static_cast<std::size_t>(channel)].id = 0;
}

void MixerAudio::stopAllEffects() {
    if (!open_) return;
    mix_->HaltChannel(-1);
    for (auto& channel : channels_) channel = Channel{};
}

void MixerAudio::pauseAllEffects() {
    if (!open_) return;
    // Going channel by channel, rather than pausing all in one call, gives each its own count for
    // channelForNewEffect().
    for (int i = 0; i < kChannels; ++i) pause(i);
}

void MixerAudio::resumeAllEffects() {
    if (!open_) return;
    mix_->Resume(-1);
    for (auto& channel : channels_) {
        // Everything is running again, so a later resumeAll() has no channel left to resume.
        channel.pausedForBackground = false;
        channel.pausedAt = 0;
    }
}

void MixerAudio::setEffectsVolume(float volume) {
    effectsVolume_ = clamp01(volume);
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        // Slots without an id are skipped; playEffect() applies the volume when it fills one.
        if (channels_[i].id != 0) applyVolume(static_cast<int>(i));
    }
}

void MixerAudio::preloadEffect(const std::string& file) {
    // Loads the unchanged sound only; other pitches are made when first asked for.
    if (open_) original(file, pathOf(file));
}

// --- background ------------------------------------------------------------

// Only what was audible is paused, so resumeAll() leaves the game's own pauses alone.
void MixerAudio::pauseAll() {
    if (!open_) return;
    for (int i = 0; i < kChannels; ++i) {
        // A second call in a row finds these channels already paused and leaves their marks as
        // they are.
        if (mix_->Playing(i) != 0 && mix_->Paused(i) == 0) {
            pause(i);
            channels_[static_cast<std::size_t>(i)].pausedForBackground = true;
        }
    }
    if (mix_->PlayingMusic() != 0 && mix_->PausedMusic() == 0) {
        mix_->PauseMusic();
        musicPausedForBackground_ = true;
    }
}

void MixerAudio::resumeAll() {
    if (!open_) return;
    for (int i = 0; i < kChannels; ++i) {
        auto& channel = channels_[static_cast<std::size_t>(i)];
        // A channel reused since pauseAll() had its mark cleared by playEffect(), so the new
        // effect is left alone.
        if (channel.pausedForBackground) {
            mix_->Resume(i);
            markResumed(i);
        }
        channel.pausedForBackground = false;
    }
    if (musicPausedForBackground_) mix_->ResumeMusic();
    musicPausedForBackground_ = false;
}

}  // namespace bk
