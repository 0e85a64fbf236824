#pragma once
// A stage whose files are the repo's content as the main game's start-up finds them, with an
// empty running scene to show node graphs in.
#include <string>

#include "GameScenes.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/NodeGraph.h"
#include "bk/Scene.h"
#include "support/Stage.h"

namespace game::test {

struct ContentStage : bk::test::Stage {
    ContentStage() {
        bk::FileUtils& files = director().files();
        files.setDefaultRoot(BK_CONTENT_DIR);
        useContentSearchPaths(files, "main");
        scene = bk::Scene::create();
        director().runWithScene(scene);
    }
    bk::Ref<bk::Node> show(const std::string& file) {
        bk::Ref<bk::Node> root = bk::loadNodeGraph(file, scene.get());
        scene->addChild(root);
        return root;
    }
    bk::Ref<bk::Scene> scene;
};

}  // namespace game::test
