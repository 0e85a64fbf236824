#pragma once
// The music and sound switches of the pause menus: each is a stored boolean (kMusicOnKey,
// kSoundOnKey, on by default) that sets a volume at once and shows on its button as full or
// faint. The music keeps playing while switched off, at volume 0, so switching it on is heard
// at once.
#include <cstdint>

namespace bk {
class Node;
}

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

// A switch's button as a pause menu opens: full or faint by the stored value.
void showAudioSwitch(AudioSwitch which, bk::Node* button);
// A switch's button tapped: flips the switch and shows the new value on the button (when there
// is one).
void flipAudioSwitch(AudioSwitch which, float onVolume, bk::Node* button);

}  // namespace game
