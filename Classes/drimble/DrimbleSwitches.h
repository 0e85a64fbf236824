#pragma once
// The music and sound switches of a pause layer: each is a stored boolean ("musicOn",
// "soundOn", on by default) that sets a volume and shows on its button as full or faint.
#include <cstdint>

namespace drimble {

enum class AudioSwitch { Music, Sound };

bool isSwitchOn(AudioSwitch which);
// Flips the stored value, applies the volume (`onVolume` or 0) and returns the new value.
bool toggleSwitch(AudioSwitch which, float onVolume);
// The opacity of a switch's button: full when on, faint when off.
uint8_t switchOpacity(bool on);

}  // namespace drimble
