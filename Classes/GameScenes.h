#pragma once
// The game's scenes by name, for the host's --scene option and the start-up.
#include <string>
#include <vector>

#include "bk/Scene.h"

namespace bk {
class FileUtils;
}

// "main", "drimble", "pellix", "tundrel"; null for a name the game does not have (yet).
bk::Ref<bk::Scene> createGameScene(const std::string& name);
bool hasGameScene(const std::string& name);
// Content folders of a scene, searched ahead of the shared "publish" folder.
std::vector<std::string> sceneContentFolders(const std::string& name);
// The start-up's search order for a first scene: its own folders, then the shared "publish",
// each tried in the 2x resolution folder first.
void useContentSearchPaths(bk::FileUtils& files, const std::string& firstScene);
