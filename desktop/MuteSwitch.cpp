/*
 * Muting zeroes the inner volumes while the game's own are kept here; one set while muted reaches
 * the inner audio at the unmute.
 */
#include "MuteSwitch.h"

namespace bk::host {

void MuteSwitch::setMuted(bool muted) {
    muted_ = muted;
    inner_->setMusicVolume(muted ? 0.0f : musicVolume_);
    inner_->setEffectsVolume(muted ? 0.0f : effectsVolume_);
}

void MuteSwitch::setMusicVolume(float volume) {
    musicVolume_ = volume;
    if (!muted_) inner_->setMusicVolume(volume);
}

void MuteSwitch::setEffectsVolume(float volume) {
    effectsVolume_ = volume;
    if (!muted_) inner_->setEffectsVolume(volume);
}

}  // namespace bk::host
