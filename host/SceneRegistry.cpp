/*
 * Holds the scenes by name in one process-wide registry: a map of factories and a list of names in
 * the order they came. A name can be in the list without a factory, but each factory's name is in
 * the list, because registerScene() changes both together.
 */
#include "SceneRegistry.h"

#include <algorithm>
#include <map>

namespace bk::host {

namespace {
struct Registry {
    std::map<std::string, SceneFactory> factories;
    std::vector<std::string> names;  // in registration order

    void remember(const std::string& name) {
        // A repeated name keeps its first place, so replacing a factory does not move it.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    void forget(const std::string& name) {
        names.erase(std::remove(names.begin(), names.end(), name), names.end());
    }
};

Registry& registry() {
    // Built on first use, so it is there however early a registration comes.
    static Registry scenes;
    return scenes;
}
}  // namespace

void registerScene(const std::string& name, SceneFactory factory) {
    if (factory) {
        registry().factories[name] = std::move(factory);
        registry().remember(name);
    } else {
        registry().factories.erase(name);
        registry().forget(name);
    }
}

void registerSceneName(const std::string& name) {
    registry().remember(name);
}

bool isSceneRegistered(const std::string& name) {
    return registry().factories.count(name) != 0;
}

bk::Ref<bk::Scene> createRegisteredScene(const std::string& name) {
    // find(), as [] would add an empty factory and make the name count as registered.
    const auto it = registry().factories.find(name);
    if (it == registry().factories.end()) return nullptr;
    return it->second();
}

std::vector<std::string> registeredSceneNames() {
    std::vector<std::string> names;
    for (const auto& entry : registry().factories) names.push_back(entry.first);
    return names;
}

std::vector<std::string> knownSceneNames() {
    return registry().names;
}

void clearSceneRegistry() {
    registry() = Registry{};
}

}  // namespace bk::host
