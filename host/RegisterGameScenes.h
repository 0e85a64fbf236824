#pragma once
// Hands the game's scene table to the host's registry: scenes the game has get a factory, the
// others are known by name only (the host runs its demo for them). Header-only, because the
// host library itself is built without the game.
#include "GameScenes.h"
#include "SceneRegistry.h"

namespace bk::host {

inline void registerGameScenes() {
    for (const GameScene& scene : gameScenes()) {
        if (scene.create) {
            registerScene(scene.name, [create = scene.create] { return create(); });
        } else {
            registerSceneName(scene.name);
        }
    }
}

}  // namespace bk::host
