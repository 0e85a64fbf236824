#include <algorithm>
#include <cstdio>

#include "bk/Audio.h"

namespace bk {

namespace {

float clampVolume(float volume) {
    return std::clamp(volume, 0.0f, 1.0f);
}

std::string number(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

}  // namespace

void RecordingAudio::playMusic(const std::string& file, bool loop) {
    calls_.push_back("playMusic " + file + " loop=" + (loop ? "1" : "0"));
    musicFile_ = file;
    musicPlaying_ = true;
    musicPaused_ = false;
}

void RecordingAudio::stopMusic() {
    calls_.push_back("stopMusic");
    musicPlaying_ = false;
    musicPaused_ = false;
}

void RecordingAudio::pauseMusic() {
    calls_.push_back("pauseMusic");
    if (musicPlaying_) musicPaused_ = true;
}

void RecordingAudio::resumeMusic() {
    calls_.push_back("resumeMusic");
    musicPaused_ = false;
}

void RecordingAudio::setMusicVolume(float volume) {
    musicVolume_ = clampVolume(volume);
    calls_.push_back("setMusicVolume " + number(musicVolume_));
}

EffectId RecordingAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                    float gain) {
    const EffectId id = nextId_++;
    effects_.push_back({id, file, loop, pitch, pan, gain, Effect::State::Playing});
    calls_.push_back("playEffect " + file + " loop=" + (loop ? "1" : "0") +
                     " pitch=" + number(pitch) + " pan=" + number(pan) + " gain=" + number(gain) +
                     " id=" + std::to_string(id));
    return id;
}

void RecordingAudio::pauseEffect(EffectId id) {
    calls_.push_back("pauseEffect " + std::to_string(id));
    if (Effect* e = find(id); e && e->state == Effect::State::Playing) {
        e->state = Effect::State::Paused;
    }
}

void RecordingAudio::resumeEffect(EffectId id) {
    calls_.push_back("resumeEffect " + std::to_string(id));
    if (Effect* e = find(id); e && e->state == Effect::State::Paused) {
        e->state = Effect::State::Playing;
    }
}

void RecordingAudio::stopEffect(EffectId id) {
    calls_.push_back("stopEffect " + std::to_string(id));
    if (Effect* e = find(id)) e->state = Effect::State::Stopped;
}

void RecordingAudio::stopAllEffects() {
    calls_.push_back("stopAllEffects");
    for (Effect& e : effects_) e.state = Effect::State::Stopped;
}

void RecordingAudio::pauseAllEffects() {
    calls_.push_back("pauseAllEffects");
    for (Effect& e : effects_) {
        if (e.state == Effect::State::Playing) e.state = Effect::State::Paused;
    }
}

void RecordingAudio::resumeAllEffects() {
    calls_.push_back("resumeAllEffects");
    for (Effect& e : effects_) {
        if (e.state == Effect::State::Paused) e.state = Effect::State::Playing;
    }
}

void RecordingAudio::setEffectsVolume(float volume) {
    effectsVolume_ = clampVolume(volume);
    calls_.push_back("setEffectsVolume " + number(effectsVolume_));
}

void RecordingAudio::preloadEffect(const std::string& file) {
    calls_.push_back("preloadEffect " + file);
}

void RecordingAudio::pauseAll() {
    calls_.push_back("pauseAll");
    musicPausedForBackground_ = musicPlaying_ && !musicPaused_;
    if (musicPausedForBackground_) musicPaused_ = true;
    pausedForBackground_.clear();
    for (Effect& e : effects_) {
        if (e.state == Effect::State::Playing) {
            e.state = Effect::State::Paused;
            pausedForBackground_.push_back(e.id);
        }
    }
}

void RecordingAudio::resumeAll() {
    calls_.push_back("resumeAll");
    if (musicPausedForBackground_) musicPaused_ = false;
    musicPausedForBackground_ = false;
    for (EffectId id : pausedForBackground_) {
        if (Effect* e = find(id); e && e->state == Effect::State::Paused)
            e->state = Effect::State::Playing;
    }
    pausedForBackground_.clear();
}

std::vector<RecordingAudio::Effect> RecordingAudio::effectsNamed(const std::string& file) const {
    std::vector<Effect> named;
    for (const Effect& e : effects_) {
        if (e.file == file) named.push_back(e);
    }
    return named;
}

// Ids keep counting so an id from before clear() never names a later effect.
void RecordingAudio::clear() {
    calls_.clear();
    effects_.clear();
}

RecordingAudio::Effect* RecordingAudio::find(EffectId id) {
    for (Effect& e : effects_) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

}  // namespace bk
