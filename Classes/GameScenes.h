#pragma once
// The game's scenes: one table of names, factories and content folders, read by the start-up,
// the host's --scene option and its --help, and (through game::sceneByName) by the scenes that
// lead to one another. Adding a scene is one row in GameScenes.cpp.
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
    // False for a scene only reached from another one (the shipyard, from the main game): it
    // starts no game, so the hosts neither start with it nor switch to it.
    bool firstScene = true;
};

// The first scenes, in the order --help lists them; the first row is the start-up's own.
const std::vector<GameScene>& gameScenes();
// The first scene of that name, or null.
const GameScene* findGameScene(const std::string& name);

// A scene of that name, first scene or not; null for a name the game does not have (yet).
bk::Ref<bk::Scene> createGameScene(const std::string& name);
// Whether a first scene of that name can be built: what a host may start with or switch to.
bool hasGameScene(const std::string& name);
std::vector<std::string> sceneContentFolders(const std::string& name);
// The start-up's search order for a first scene: its own folders, then the shared "publish",
// each tried in the 2x resolution folder first. On a traditional Chinese device each folder F
// is preceded by "hant/F", which holds that language's variants of the worded pictures.
void useContentSearchPaths(bk::FileUtils& files, const std::string& firstScene);
