#pragma once
// Every key the game keeps in the settings store (settings.json in the writable folder). The
// strings are what players' saved files hold: a changed one loses what was stored under it.
// docs/settings.md lists the same keys for whoever reads or edits the file.
#include <string>

namespace game {

// int: the coin balance; a main-game run adds its score, the shipyard pays from it.
inline constexpr const char* kCoinsKey = "mKey";
// int: the catalogue index of the ship the main game sails, chosen in the shipyard.
inline constexpr const char* kEquippedShipKey = "sIndex";
// bool, one per ship ("sU:N"): ship N has been bought in the shipyard; see ownedKey.
inline constexpr const char* kShipOwnedKeyPrefix = "sU:";
// int: the main game's best score.
inline constexpr const char* kMainBestKey = "bKey";
// int: main-game runs started; the cut-scene plays when it is a multiple of ten.
inline constexpr const char* kRunsStartedKey = "out";
// bool, on by default: the music switch of every pause menu.
inline constexpr const char* kMusicOnKey = "musicOn";
// bool, on by default: the sound-effects switch of every pause menu.
inline constexpr const char* kSoundOnKey = "soundOn";
// int: the best score of drimble and pellix, one value for both.
inline constexpr const char* kSideBestKey = "data";
// int: tundrel's best score.
inline constexpr const char* kTundrelBestKey = "best";
// bool, off by default: the one-dot scene marks each kind of dot with a shape as well as a colour.
inline constexpr const char* kColourMarksKey = "colourMarks";

// The owned flag of ship `index`.
inline std::string ownedKey(int index) {
    return kShipOwnedKeyPrefix + std::to_string(index);
}

}  // namespace game
