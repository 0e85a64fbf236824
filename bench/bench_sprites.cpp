// Sprite throughput: N rotated, scaled, tinted sprites of one 64 x 64 picture, moving every
// frame, in a 640 x 960 window (or offscreen with --headless). Prints one line:
//   brakkel sprites=N ms_per_frame=X
// Environment: SPRITES (default 2000), FRAMES (default 600), SPRITE_SCALE (default 1, multiplies
// every sprite's scale: small sprites make the per-sprite cost dominate), SPRITE_PNG (default: a
// soft-edged disc made in memory). See bench/README.
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/Renderer.h"
#include "bk/Scene.h"
#include "bk/Sprite.h"
#include "bk/Texture.h"

namespace {

constexpr int kWidth = 640, kHeight = 960, kWarmUpFrames = 60;

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (*end != '\0' || n < 0 || n > 10000000) {
        std::fprintf(stderr, "bench_sprites: %s=%s is not a count; using %d\n", name, v, fallback);
        return fallback;
    }
    return static_cast<int>(n);
}

float envScale(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return 1;
    char* end = nullptr;
    const float f = std::strtof(v, &end);
    if (*end != '\0' || !(f > 0 && f <= 100)) {
        std::fprintf(stderr, "bench_sprites: %s=%s is not a scale above 0; using 1\n", name, v);
        return 1;
    }
    return f;
}

// White, opaque inside radius 28, fading out to nothing at 32.
bk::Ref<bk::Texture> softDisc() {
    std::vector<uint8_t> px(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float r = std::hypot(x + 0.5f - 32, y + 0.5f - 32);
            const float a = std::clamp((32 - r) / 4, 0.0f, 1.0f);
            uint8_t* p = &px[(y * 64 + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(std::lround(a * 255));
        }
    }
    return bk::Texture::fromPixels(px.data(), 64, 64);
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = false, software = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            headless = true;
        } else if (std::strcmp(argv[i], "--software") == 0) {
            headless = software = true;
        } else {
            std::fprintf(stderr, "usage: bench_sprites [--headless] [--software]\n");
            return 2;
        }
    }
    const int count = envInt("SPRITES", 2000);
    const int frames = std::max(1, envInt("FRAMES", 600));
    const float spriteScale = envScale("SPRITE_SCALE");

    auto& director = bk::Director::getInstance();
    director.setFrameSize({kWidth, kHeight});
    std::unique_ptr<bk::Renderer> renderer =
        headless ? bk::Renderer::createOffscreen(
                       {kWidth, kHeight},
                       software ? bk::Renderer::Backend::Software : bk::Renderer::Backend::Auto)
                 : bk::Renderer::createWindow("brakkel sprites", {kWidth, kHeight}, false);
    if (!renderer) {
        std::fprintf(stderr, "bench_sprites: no renderer%s\n",
                     headless ? "" : " (no display? try --headless)");
        return 2;
    }
    director.setFrameSize(renderer->pixelSize());
    director.setRenderer(renderer.get());

    bk::Ref<bk::Texture> picture;
    if (const char* path = std::getenv("SPRITE_PNG"); path && *path) {
        picture = bk::Texture::loadFromPath(path);
        if (!picture) return 2;
    } else {
        picture = softDisc();
    }

    auto scene = bk::Scene::create();
    std::vector<bk::Sprite*> sprites;
    sprites.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto s = bk::Sprite::createWithTexture(picture);
        s->setScale((0.5f + static_cast<float>(i % 7) / 10) * spriteScale);
        const uint8_t g = static_cast<uint8_t>(255 * (i % 5) / 5);
        s->setColor({255, g, static_cast<uint8_t>(255 - g)});
        s->setOpacity(204);  // 0.8
        scene->addChild(s);
        sprites.push_back(s.get());
    }
    director.runWithScene(scene);

    // Sprite i starts at window pixel (i*37 mod 640, i*91 mod 960), turned i degrees.
    auto place = [&](int frame) {
        for (int i = 0; i < count; ++i) {
            const float x = static_cast<float>((i * 37) % kWidth);
            const float y = static_cast<float>(((i * 91) % kHeight + frame) % kHeight);
            sprites[i]->setPosition(director.pixelToDesign({x, y}));
            sprites[i]->setRotation(static_cast<float>(i) + 1.15f * static_cast<float>(frame));
        }
    };
    bool quit = false;
    unsigned checksum = 0;
    using Clock = std::chrono::steady_clock;
    Clock::duration engineTime{};
    auto frame = [&](int n) {
        SDL_Event e;
        while (!headless && SDL_PollEvent(&e)) quit |= e.type == SDL_QUIT;
        const auto t0 = Clock::now();
        place(n);
        director.mainLoop(1.0f / 60);
        renderer->beginFrame();
        director.drawScene(*renderer);
        // Up to here the engine's own work: nodes, tree walk, vertices, SDL's queue.
        engineTime += Clock::now() - t0;
        // One pixel read a frame makes the frame's drawing finish inside the timing; read before
        // the present, as a window's drawn pixels are only defined until then.
        checksum += renderer->readPixelAt(n % kWidth, kHeight / 2).r;
        renderer->endFrame();
    };

    int n = 0;
    for (; n < kWarmUpFrames && !quit; ++n) frame(n);
    engineTime = {};
    const auto start = std::chrono::steady_clock::now();
    int timed = 0;
    for (; timed < frames && !quit; ++timed, ++n) frame(n);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    bk::log("bench_sprites: %s, %d draw calls a frame, checksum %u",
            renderer->rendererName().c_str(), renderer->lastFrameStats().drawCalls, checksum);
    const double engineMs = std::chrono::duration<double, std::milli>(engineTime).count();
    std::printf("brakkel sprites=%d scale=%g ms_per_frame=%.3f engine_ms=%.3f\n", count,
                spriteScale, timed ? ms / timed : 0.0, timed ? engineMs / timed : 0.0);
    director.setRenderer(nullptr);
    bk::Director::resetInstance();
    return 0;
}
