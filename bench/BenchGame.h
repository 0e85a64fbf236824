#pragma once
// The game as the long benchmarks run it: a fresh director set up as the headless host sets it,
// seeded, the game launched with a scene first, and the scene's own layer found by its kind.
// Header only: each benchmark is a program of its own.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "AppDelegate.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/ParticleSystem.h"
#include "bk/Platform.h"
#include "bk/Renderer.h"
#include "bk/Scene.h"
#include "shared/GameRandom.h"
#include "shared/ZefHelper.h"

namespace bench {

inline constexpr float kFrame = 1.0f / 60;
inline constexpr bk::Size kFramePixels{640, 960};

// The platform part of a long run: messages go nowhere, so they do not pile up.
class NoPlatform : public bk::PlatformBridge {
protected:
    void deliver(const bk::PlatformMessage&) override {}
};

// A fresh director drawing with `renderer`, every generator seeded with `seed`. Settings set on
// it before launchGame are what the game starts from.
inline bk::Director& freshDirector(bk::Renderer* renderer, std::uint32_t seed) {
    ZefHelper::destroyInstance();
    bk::Director::resetInstance();
    bk::Director& director = bk::Director::getInstance();
    director.setRenderer(renderer);
    director.setFrameSize(kFramePixels);
    director.files().setDefaultRoot(BK_CONTENT_DIR);
    director.setPlatform(std::make_unique<NoPlatform>());
    director.device().seed = seed;
    bk::ParticleSystem::setSeed(seed);
    game::seedRandom(seed);  // the side scenes draw from the generator the main scene seeds
    return director;
}

// The game started with `scene` first; null, said on stderr for `who`, when it did not start.
inline std::unique_ptr<AppDelegate> launchGame(const std::string& scene, const char* who) {
    auto app = std::make_unique<AppDelegate>(scene);
    if (app->applicationDidFinishLaunching()) return app;
    std::fprintf(stderr, "%s: %s did not launch\n", who, scene.c_str());
    return nullptr;
}

// The game and the director gone, as a process ending would leave them.
inline void endGame(std::unique_ptr<AppDelegate>& app) {
    app.reset();
    bk::Director::resetInstance();
    ZefHelper::destroyInstance();
}

// Draws the frame and finishes it, as a window's present does.
inline void drawFinished(bk::Director& director, bk::Renderer& renderer) {
    renderer.beginFrame();
    director.drawScene(renderer);
    renderer.endFrame();
    (void)renderer.readPixelAt(0, 0);
}

// The scene's own layer (a child of the running scene), if it is of that kind.
template <typename Layer>
Layer* runningLayer() {
    bk::Scene* scene = bk::Director::getInstance().getRunningScene();
    if (!scene) return nullptr;
    for (const auto& child : scene->getChildren()) {
        if (auto* layer = dynamic_cast<Layer*>(child.get())) return layer;
    }
    return nullptr;
}

}  // namespace bench
