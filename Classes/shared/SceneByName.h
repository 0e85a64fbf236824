#pragma once
// The way from one scene to another: by the name of its row in the scene table, so that no scene
// knows another's class. The table itself (GameScenes) knows every scene; the start-up hands its
// maker in here, which keeps the scenes below the table.
//   if (auto shop = game::sceneByName(game::kShipyardScene)) leaveFor(shop);
#include <string>

#include "bk/Scene.h"

namespace game {

// Names of the table's rows that other scenes go to.
inline constexpr const char* kMainScene = "main";
inline constexpr const char* kShipyardScene = "shipyard";
inline constexpr const char* kDrimbleScene = "drimble";
inline constexpr const char* kPellixScene = "pellix";

using SceneMaker = bk::Ref<bk::Scene> (*)(const std::string& name);
void useSceneMaker(SceneMaker make);

// A new scene of that name, or null (logged) when the game has none or no maker was handed in.
bk::Ref<bk::Scene> sceneByName(const std::string& name);

}  // namespace game
