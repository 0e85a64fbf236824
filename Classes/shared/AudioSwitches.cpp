/*
 * Keeps the two audio switches in the settings and makes volume and button follow them. A tap runs
 * through flipAudioSwitch into toggleAudioSwitch, which stores the value and sets the volume; an
 * opening menu only reads it.
 */
#include "AudioSwitches.h"

#include "SettingsKeys.h"
#include "bk/Director.h"
#include "bk/Node.h"
#include "bk/Settings.h"

namespace game {

const char* audioSwitchKey(AudioSwitch which) {
    return which == AudioSwitch::Music ? kMusicOnKey : kSoundOnKey;
}

// A switch never stored counts as on.
bool isAudioSwitchOn(AudioSwitch which) {
    return bk::Director::getInstance().settings().getBool(audioSwitchKey(which), true);
}

bool toggleAudioSwitch(AudioSwitch which, float onVolume) {
    bk::Director& director = bk::Director::getInstance();
    const bool on = !isAudioSwitchOn(which);
    director.settings().setBool(audioSwitchKey(which), on);
    const float volume = on ? onVolume : 0.0f;
    if (which == AudioSwitch::Music)
        director.audio().setMusicVolume(volume);
    else
        director.audio().setEffectsVolume(volume);
    return on;
}

void showAudioSwitch(AudioSwitch which, bk::Node* button) {
    if (button) button->setOpacity(audioSwitchOpacity(isAudioSwitchOn(which)));
}

// Uses the returned value, so the button shows exactly what was just stored.
void flipAudioSwitch(AudioSwitch which, float onVolume, bk::Node* button) {
    const bool on = toggleAudioSwitch(which, onVolume);
    if (button) button->setOpacity(audioSwitchOpacity(on));
}

}  // namespace game
