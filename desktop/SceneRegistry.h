#pragma once
// The scenes the host can start by name (--scene). The game registers its own; the host runs
// the engine demonstration for the name "demo" and for any name nobody registered.
//
//   bk::host::registerScene("drimble", [] { return DrimbleScene::scene(); });
//   if (auto scene = bk::host::createRegisteredScene("drimble")) director.runWithScene(scene);
//
// Registration happens before the host starts (in main); everything runs on the main thread.
#include <functional>
#include <string>
#include <vector>

#include "bk/Scene.h"

namespace bk::host {

using SceneFactory = std::function<bk::Ref<bk::Scene>()>;

// The built-in demonstration of the engine, always available under this name.
inline constexpr const char* kDemoSceneName = "demo";

// A later registration of the same name replaces the earlier one; an empty factory removes it.
void registerScene(const std::string& name, SceneFactory factory);
bool isSceneRegistered(const std::string& name);
// The factory's scene, or null when the name is not registered (or the factory made none).
bk::Ref<bk::Scene> createRegisteredScene(const std::string& name);
std::vector<std::string> registeredSceneNames();  // sorted
// Forgets every registration (tests).
void clearSceneRegistry();

}  // namespace bk::host
