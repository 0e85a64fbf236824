#pragma once
// What a run record of the game holds besides its touches: the scenes whose runs are recorded
// and checked again by replaying them, and the stored settings a run starts from that change
// its play. Header only: the host layer reads it.
//
// The line-following scene is not among the scenes: it decides play from the pixels it drew,
// which match only on one renderer, so a replay elsewhere could come out otherwise.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bk/Settings.h"
#include "shared/SceneByName.h"
#include "shared/SettingsKeys.h"

namespace game {

inline constexpr std::array<const char*, 3> kRecordedScenes = {kMainScene, kDrimbleScene,
                                                               kPellixScene};

inline bool isRecordedScene(std::string_view name) {
    for (const char* scene : kRecordedScenes)
        if (name == scene) return true;
    return false;
}

// A setting that changes play, and the kind of value it holds.
struct PlaySetting {
    std::string key;
    bool isBool = false;
};

// The settings of the allow-list that decide the run about to start: the equipped ship, whether
// it is owned (a ship not owned is not sailed), and the runs counter (the cut-scene plays on
// every tenth run).
inline std::vector<PlaySetting> playSettingsOf(const bk::Settings& settings) {
    const int ship = settings.getInt(kEquippedShipKey, 0);
    return {{kEquippedShipKey, false}, {ownedKey(ship), true}, {kRunsStartedKey, false}};
}

// The kind of an allowed key, or false when the key is not on the allow-list.
inline bool isPlaySettingKey(std::string_view key, bool& isBool) {
    isBool = false;
    if (key == kEquippedShipKey || key == kRunsStartedKey) return true;
    const std::string_view prefix = kShipOwnedKeyPrefix;
    if (key.size() <= prefix.size() || key.size() > prefix.size() + 9 ||
        key.substr(0, prefix.size()) != prefix)
        return false;
    for (char c : key.substr(prefix.size()))
        if (c < '0' || c > '9') return false;
    if (key[prefix.size()] == '0' && key.size() > prefix.size() + 1) return false;
    isBool = true;
    return true;
}

}  // namespace game
