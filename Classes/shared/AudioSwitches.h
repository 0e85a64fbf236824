#pragma once
// The music and sound switches of the pause menus: each is a stored boolean ("musicOn",
// "soundOn", on by default) that sets a volume at once and shows on its button as full or
// faint. The music keeps playing while switched off, at volume 0, so switching it on is heard
// at once.
#include <cstdint>

namespace game {

enum class AudioSwitch { Music, Sound };

constexpr uint8_t kSwitchOnOpacity = 255;
constexpr uint8_t kSwitchOffOpacity = 100;
constexpr float kSoundOnVolume = 1.0f;

const char* audioSwitchKey(AudioSwitch which);
bool isAudioSwitchOn(AudioSwitch which);
// Flips the stored value (written at once), sets the volume to `onVolume` or 0, and returns
// the new value.
bool toggleAudioSwitch(AudioSwitch which, float onVolume);
constexpr uint8_t audioSwitchOpacity(bool on) {
    return on ? kSwitchOnOpacity : kSwitchOffOpacity;
}

}  // namespace game
