#pragma once
// The game's scenes: one table of names, factories and content folders, read by the start-up,
// the host's --scene option and its --help. Adding a scene is one row in GameScenes.cpp.
#include <string>
#include <vector>

#include "bk/Scene.h"

namespace bk {
class FileUtils;
}

struct GameScene {
    std::string name;
    // Builds the scene; null while the scene is still being written (the host then runs its
    // engine demonstration under that name).
    bk::Ref<bk::Scene> (*create)() = nullptr;
    // Content folders searched ahead of the shared "publish" when this is the first scene.
    std::vector<std::string> contentFolders;
};

// In the order --help lists them; the first row is the start-up's own first scene.
const std::vector<GameScene>& gameScenes();
// The row of that name, or null.
const GameScene* findGameScene(const std::string& name);

// The scene of that name; null for a name the game does not have (yet).
bk::Ref<bk::Scene> createGameScene(const std::string& name);
bool hasGameScene(const std::string& name);
std::vector<std::string> sceneContentFolders(const std::string& name);
// The start-up's search order for a first scene: its own folders, then the shared "publish",
// each tried in the 2x resolution folder first.
void useContentSearchPaths(bk::FileUtils& files, const std::string& firstScene);
