/*
 * Looks scenes up by name in one fixed table and acts on the row found: its factory builds the
 * scene and its folders go into the search paths. An unknown name gives null, false or an empty
 * list.
 */
#include "GameScenes.h"

#include "bk/FileUtils.h"
#include "brakkel/BrakkelMain.h"
#include "drimble/Drimble.h"
#include "pellix/PellixMain.h"
#include "tundrel/TundrelMain.h"

// Built once and never changed, so the row pointers from findGameScene stay valid.
const std::vector<GameScene>& gameScenes() {
    static const std::vector<GameScene> scenes = {
        {"main", &BrakkelMain::scene, {}},
        {"drimble", &Drimble::scene, {"drimble"}},
        {"pellix", &PellixMain::scene, {"pellix"}},
        {"tundrel", &TundrelMain::scene, {"tundrel"}},
    };
    return scenes;
}

const GameScene* findGameScene(const std::string& name) {
    for (const GameScene& scene : gameScenes()) {
        if (scene.name == name) return &scene;
    }
    return nullptr;
}

bk::Ref<bk::Scene> createGameScene(const std::string& name) {
    const GameScene* scene = findGameScene(name);
    return scene && scene->create ? scene->create() : nullptr;
}

bool hasGameScene(const std::string& name) {
    const GameScene* scene = findGameScene(name);
    return scene && scene->create;
}

std::vector<std::string> sceneContentFolders(const std::string& name) {
    const GameScene* scene = findGameScene(name);
    return scene ? scene->contentFolders : std::vector<std::string>{};
}

void useContentSearchPaths(bk::FileUtils& files, const std::string& firstScene) {
    // Paths are added in order of preference: a scene's own file hides a shared one of the same
    // name.
    for (const std::string& folder : sceneContentFolders(firstScene)) files.addSearchPath(folder);
    files.addSearchPath("publish");
    files.addSearchResolutionsOrder("resources-iphonehd");
}
