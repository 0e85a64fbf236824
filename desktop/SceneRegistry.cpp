/*
 * Maps scene names to the factories that make them, in one process-wide map reached through
 * registry(). No lock guards it, so calls have to stay on one thread.
 */
#include "SceneRegistry.h"

#include <map>

namespace bk::host {

namespace {
std::map<std::string, SceneFactory>& registry() {
    // Built on the first call, so it is ready however early a registration comes.
    static std::map<std::string, SceneFactory> scenes;
    return scenes;
}
}  // namespace

void registerScene(const std::string& name, SceneFactory factory) {
    if (factory) {
        registry()[name] = std::move(factory);
    } else {
        registry().erase(name);
    }
}

bool isSceneRegistered(const std::string& name) {
    return registry().count(name) != 0;
}

bk::Ref<bk::Scene> createRegisteredScene(const std::string& name) {
    const auto it = registry().find(name);
    if (it == registry().end()) return nullptr;
    return it->second();
}

std::vector<std::string> registeredSceneNames() {
    std::vector<std::string> names;
    // The map iterates in key order, which is what sorts the names.
    for (const auto& entry : registry()) names.push_back(entry.first);
    return names;
}

void clearSceneRegistry() {
    registry().clear();
}

}  // namespace bk::host
