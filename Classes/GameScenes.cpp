#include "GameScenes.h"

#include "BrakkelMain.h"
#include "bk/FileUtils.h"

bk::Ref<bk::Scene> createGameScene(const std::string& name) {
    if (name == "main") return BrakkelMain::scene();  // keep in step with hasGameScene
    return nullptr;
}

bool hasGameScene(const std::string& name) {
    return name == "main";
}

std::vector<std::string> sceneContentFolders(const std::string& name) {
    if (name == "main") return {};
    return {name};
}

void useContentSearchPaths(bk::FileUtils& files, const std::string& firstScene) {
    for (const std::string& folder : sceneContentFolders(firstScene)) files.addSearchPath(folder);
    files.addSearchPath("publish");
    files.addSearchResolutionsOrder("resources-iphonehd");
}
