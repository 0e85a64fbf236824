/*
 * Looks scenes up by name in one fixed table and sets the search paths their content needs. Two
 * views of the table exist: the full one, which building a scene uses, and the rows that may start
 * the game, which every other lookup uses. A scene left out of the second can therefore still be
 * built by name, but is refused as a starting point.
 */
#include "GameScenes.h"

#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "brakkel/BrakkelMain.h"
#include "drimble/Drimble.h"
#include "pellix/PellixMain.h"
#include "shared/GameFonts.h"
#include "shared/SceneByName.h"
#include "shipyard/ZefShop.h"
#include "tundrel/TundrelMain.h"

namespace {

const std::vector<GameScene>& allScenes() {
    // Rows that omit the last field keep its default of true and count as first scenes.
    static const std::vector<GameScene> scenes = {
        {game::kMainScene, &BrakkelMain::scene, {}},
        {game::kDrimbleScene, &Drimble::scene, {"drimble"}},
        {game::kPellixScene, &PellixMain::scene, {"pellix"}},
        {"tundrel", &TundrelMain::scene, {"tundrel"}},
        {game::kShipyardScene, &ZefShop::scene, {}, false},
    };
    return scenes;
}

const GameScene* findIn(const std::vector<GameScene>& scenes, const std::string& name) {
    for (const GameScene& scene : scenes) {
        if (scene.name == name) return &scene;
    }
    return nullptr;
}

}  // namespace

const std::vector<GameScene>& gameScenes() {
    // Copied once and never changed afterwards, so the row pointers findGameScene returns stay
    // valid.
    static const std::vector<GameScene> first = [] {
        std::vector<GameScene> scenes;
        for (const GameScene& scene : allScenes())
            if (scene.firstScene) scenes.push_back(scene);
        return scenes;
    }();
    return first;
}

const GameScene* findGameScene(const std::string& name) {
    return findIn(gameScenes(), name);
}

bk::Ref<bk::Scene> createGameScene(const std::string& name) {
    // Searches the full table, so the main game can reach the shipyard even though hasGameScene is
    // false for it.
    const GameScene* scene = findIn(allScenes(), name);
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
    // An unknown name yields no folders, leaving just "publish", the same as the main game's row.
    std::vector<std::string> folders = sceneContentFolders(firstScene);
    folders.push_back("publish");
    // Pictures with words in traditional characters keep their simplified names under hant/.
    const bool traditional =
        game::isTraditionalChinese(bk::Director::getInstance().device().language);
    // For the "drimble" folder on a traditional Chinese device the order is hant/drimble, drimble,
    // hant/publish, publish.
    for (const std::string& folder : folders) {
        if (traditional) files.addSearchPath("hant/" + folder);
        files.addSearchPath(folder);
    }
    files.addSearchResolutionsOrder("resources-iphonehd");
}
