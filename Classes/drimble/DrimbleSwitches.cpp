/*
 * Keeps two audio switches in the settings; a toggle stores the flipped value first and then sets
 * the matching volume.
 */
#include "DrimbleSwitches.h"

#include "DrimbleRules.h"
#include "bk/Director.h"
#include "bk/Settings.h"

namespace drimble {

namespace {
// Reading and writing both take their key from here, so they cannot drift apart.
const char* keyOf(AudioSwitch which) {
    return which == AudioSwitch::Music ? "musicOn" : "soundOn";
}
}  // namespace

bool isSwitchOn(AudioSwitch which) {
    return bk::Director::getInstance().settings().getBool(keyOf(which), true);
}

bool toggleSwitch(AudioSwitch which, float onVolume) {
    bk::Director& director = bk::Director::getInstance();
    const bool on = !isSwitchOn(which);
    director.settings().setBool(keyOf(which), on);
    // With onVolume 0.8, switching on sets 0.8 and switching off sets 0.
    const float volume = on ? onVolume : 0.0f;
    if (which == AudioSwitch::Music)
        director.audio().setMusicVolume(volume);
    else
        director.audio().setEffectsVolume(volume);
    return on;
}

uint8_t switchOpacity(bool on) {
    return on ? kSwitchOnOpacity : kSwitchOffOpacity;
}

}  // namespace drimble
