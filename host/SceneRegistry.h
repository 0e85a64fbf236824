#pragma once
// The scenes the host can start by name (--scene). The game registers its own; the host runs
// the engine demonstration for the name "demo" and for a name whose scene is not built yet.
//
//   bk::host::registerScene("drimble", [] { return DrimbleScene::scene(); });
//   bk::host::registerSceneName("pellix");   // known to --scene and --help, runs the demo
//   if (auto scene = bk::host::createRegisteredScene("drimble")) director.runWithScene(scene);
//
// Registration happens before the command line is read (in main); everything runs on the main
// thread.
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
// A name the game has no scene for yet: --scene accepts it, and the host runs the demo.
void registerSceneName(const std::string& name);
bool isSceneRegistered(const std::string& name);  // has a factory
// The factory's scene, or null when the name is not registered (or the factory made none).
bk::Ref<bk::Scene> createRegisteredScene(const std::string& name);
std::vector<std::string> registeredSceneNames();  // with a factory, sorted
// Every name --scene accepts but "demo", in the order of registration (the first is the
// default first scene).
std::vector<std::string> knownSceneNames();
// Forgets every registration (tests).
void clearSceneRegistry();

}  // namespace bk::host
