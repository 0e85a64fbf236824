/*
 * Calls go straight to the device once there is one; before that they update a small record of
 * what the game wants, and the getters answer from it. open() replays this record once, and from
 * then on it is neither read nor updated. Apart from the list of preloads, the record holds the
 * latest state, not the sequence of calls.
 */
#include "LateAudio.h"

#include <algorithm>

namespace bk::host {

void LateAudio::open(std::unique_ptr<Audio> device) {
    // A null device leaves the record in use, and a second device is dropped, so the replay
    // happens at most once.
    if (!device || device_) return;
    device_ = std::move(device);
    // Volumes go first so the music doesn't start at the device's own level.
    device_->setMusicVolume(musicVolume_);
    device_->setEffectsVolume(effectsVolume_);
    for (const std::string& file : preloads_) device_->preloadEffect(file);
    preloads_.clear();
    if (!music_.empty()) {
        device_->playMusic(music_, musicLoops_);
        if (musicPaused_) device_->pauseMusic();
    }
    // Last, so that it also covers the music just started.
    if (allPaused_) device_->pauseAll();
}

void LateAudio::playMusic(const std::string& file, bool loop) {
    if (device_) return device_->playMusic(file, loop);
    music_ = file;
    musicLoops_ = loop;
    // allPaused_ is left alone: music asked for during a pause of everything is still handed over
    // paused.
    musicPaused_ = false;
}

void LateAudio::stopMusic() {
    if (device_) return device_->stopMusic();
    music_.clear();
    musicPaused_ = false;
}

void LateAudio::pauseMusic() {
    if (device_) return device_->pauseMusic();
    if (!music_.empty()) musicPaused_ = true;
}

void LateAudio::resumeMusic() {
    if (device_) return device_->resumeMusic();
    musicPaused_ = false;
}

bool LateAudio::isMusicPlaying() const {
    if (device_) return device_->isMusicPlaying();
    // The two pauses are separate flags, so resumeAll() doesn't restart music that pauseMusic()
    // had stopped.
    return !music_.empty() && !musicPaused_ && !allPaused_;
}

void LateAudio::setMusicVolume(float volume) {
    if (device_) return device_->setMusicVolume(volume);
    // Clamped here because musicVolume() reads it back before a device exists: 1.4 is kept as 1.0.
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

float LateAudio::musicVolume() const {
    return device_ ? device_->musicVolume() : musicVolume_;
}

EffectId LateAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                               float gain) {
    return device_ ? device_->playEffect(file, loop, pitch, pan, gain) : 0;
}

void LateAudio::pauseEffect(EffectId id) {
    if (device_) device_->pauseEffect(id);
}

void LateAudio::resumeEffect(EffectId id) {
    if (device_) device_->resumeEffect(id);
}

void LateAudio::stopEffect(EffectId id) {
    if (device_) device_->stopEffect(id);
}

void LateAudio::stopAllEffects() {
    if (device_) device_->stopAllEffects();
}

void LateAudio::pauseAllEffects() {
    if (device_) device_->pauseAllEffects();
}

void LateAudio::resumeAllEffects() {
    if (device_) device_->resumeAllEffects();
}

void LateAudio::setEffectsVolume(float volume) {
    if (device_) return device_->setEffectsVolume(volume);
    effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

float LateAudio::effectsVolume() const {
    return device_ ? device_->effectsVolume() : effectsVolume_;
}

void LateAudio::preloadEffect(const std::string& file) {
    if (device_) return device_->preloadEffect(file);
    preloads_.push_back(file);
}

void LateAudio::pauseAll() {
    if (device_) return device_->pauseAll();
    allPaused_ = true;
}

void LateAudio::resumeAll() {
    if (device_) return device_->resumeAll();
    allPaused_ = false;
}

}  // namespace bk::host
