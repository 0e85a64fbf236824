/*
 * Makes scenes through a plain function pointer, null until useSceneMaker() stores one; a later
 * call replaces it.
 */
#include "SceneByName.h"

#include "bk/Log.h"

namespace game {

namespace {
SceneMaker s_maker = nullptr;
}

void useSceneMaker(SceneMaker make) {
    s_maker = make;
}

bk::Ref<bk::Scene> sceneByName(const std::string& name) {
    bk::Ref<bk::Scene> scene = s_maker ? s_maker(name) : nullptr;
    if (!scene) bk::log("no scene \"%s\" to go to", name.c_str());
    return scene;
}

}  // namespace game
