// Node-graph reader: any input gives a root with an animation manager, either the whole tree or
// an empty one with the error; every timeline of a tree that loaded runs, through frames long
// and short, without fault. Refs resolve inside the node-graph fixtures.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "bk/NodeGraph.h"
#include "bk/Scene.h"

namespace {
bk::Ref<bk::Scene> g_scene;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bk::setLogSink([](const std::string&) {});
    bk::Director& director = bk::Director::getInstance();
    director.files().setDefaultRoot("tests/fixtures/nodegraph");
    g_scene = bk::Scene::create();
    director.runWithScene(g_scene);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    bk::Director& director = bk::Director::getInstance();
    bk::NodeGraphReader reader(director.files());
    reader.setStandIns(true);  // no fonts or pictures: the reader is what is under test
    bk::Ref<bk::Node> root = reader.readString(text, "fuzz.ccbi");
    bk::AnimationManager* anim = bk::animationManagerOf(root.get());
    if (!root || !anim) std::abort();
    if (!reader.lastError().empty()) {
        if (root->getChildrenCount() != 0 || !anim->getSequenceNames().empty()) std::abort();
        return 0;
    }
    g_scene->addChild(root);
    anim->setAnimationSpeed(1.8f);
    for (const std::string& name : anim->getSequenceNames()) {
        if (!anim->runAnimationsForSequenceNamed(name)) std::abort();
        if (anim->getRunningSequenceName() != name) std::abort();
        if (!(anim->getSequenceDuration(name) >= 0)) std::abort();
        for (float dt : {0.0f, 1.0f / 60, 0.37f, 5.0f, 1.0f / 60}) director.mainLoop(dt);
        if (!std::isfinite(anim->getRunningSequenceTime())) std::abort();
    }
    root->removeFromParent();
    return 0;
}
