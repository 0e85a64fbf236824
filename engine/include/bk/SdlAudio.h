#pragma once
// Audio on SDL_mixer, for the window build. Music streams from its file; effects are decoded
// once into chunks cached by resolved path, and each play takes one of kChannels mixer channels.
// An EffectId names one play: when its channel is taken by a later play, the old id does nothing.
// When every channel is busy, a new effect takes the channel paused the longest ago; when none
// is paused, the new effect is dropped (id 0, logged once).
//
//   auto audio = bk::createSdlAudio([&](const std::string& name) { return files.fullPath(name); });
//   audio->playMusic("music.mp3");
//   bk::EffectId coin = audio->playEffect("coin.mp3", false, 1.2f);
//   director.setAudio(std::move(audio));
//
// Pitch is made by resampling: a copy of the chunk, cached per file and pitch rounded to 0.01,
// plays faster and higher (or slower and lower). If the audio device cannot be opened, that is
// logged once and every call does nothing.
#include <functional>
#include <memory>
#include <string>

#include "bk/Audio.h"

struct Mix_Chunk;

namespace bk {

class SdlAudio : public Audio {
public:
    // Maps a file name to the path to open; "" means not found.
    using Resolver = std::function<std::string(const std::string& file)>;
    static constexpr int kChannels = 32;
    static constexpr float kMinPitch = 0.25f, kMaxPitch = 4.0f;

    // Whether the audio device is open (false: everything is silent).
    virtual bool ok() const = 0;
    // The chunk playEffect(file, ..., pitch) plays, loading it if needed; null when the file
    // cannot be loaded or the device is not open.
    virtual const Mix_Chunk* chunk(const std::string& file, float pitch = 1.0f) = 0;
};

// Opens the audio device (SDL's audio subsystem and SDL_mixer). Never null: without a device
// the result plays nothing.
std::unique_ptr<SdlAudio> createSdlAudio(SdlAudio::Resolver resolve);

}  // namespace bk
