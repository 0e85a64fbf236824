#include "GameScenes.h"

#include "BrakkelMain.h"

bk::Ref<bk::Scene> createGameScene(const std::string& name) {
    if (name == "main") return BrakkelMain::scene();
    return nullptr;
}

std::vector<std::string> sceneContentFolders(const std::string& name) {
    if (name == "main") return {};
    return {name};
}
