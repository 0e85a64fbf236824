// Sprite throughput: N rotated, scaled, tinted sprites of one 64 x 64 picture, moving every
// frame, in a 640 x 960 window (or offscreen with --headless; on the page, its canvas). Prints:
//   brakkel sprites=N scale=S ms_per_frame=X engine_ms=Y renderer=NAME
//   brakkel phases_ms update=U draw=D end=E read=R   (end: handing the frame to the render
//   thread, which waits for the one before it to be drawn; read: the wait for the last frame's
//   drawing, shared out over the frames)
// Environment (on the page, the address's ?n=&scale=&frames=): SPRITES (default 2000), FRAMES
// (default 600), SPRITE_SCALE (default 1, multiplies every sprite's scale: small sprites make the
// per-sprite cost dominate), SPRITE_PNG (desktop only; default: a soft-edged disc made in
// memory). See bench/README.
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/Renderer.h"
#include "bk/Scene.h"
#include "bk/Sprite.h"
#include "bk/Texture.h"

namespace {

constexpr int kWidth = 640, kHeight = 960, kWarmUpFrames = 60;

#ifdef __EMSCRIPTEN__
// clang-format off
// The page address's ?key= value: its length in UTF-8, copied into out when out has room;
// -1 when the address has none.
EM_JS(int, queryValue, (const char* key, char* out, int size), {
    var v = new URLSearchParams(location.search).get(UTF8ToString(key));
    if (v === null) return -1;
    if (out) stringToUTF8(v, out, size);
    return lengthBytesUTF8(v);
});
// clang-format on
#endif

// A setting as given (empty when not given) and the name it was given under: the environment's
// on the desktop, the address's on the page.
struct Setting {
    const char* name;
    std::string text;
};

Setting setting([[maybe_unused]] const char* envName, [[maybe_unused]] const char* queryKey) {
#ifdef __EMSCRIPTEN__
    const int length = queryValue(queryKey, nullptr, 0);
    if (length <= 0) return {queryKey, {}};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    queryValue(queryKey, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return {queryKey, text};
#else
    const char* v = std::getenv(envName);
    return {envName, v ? v : ""};
#endif
}

int countSetting(const Setting& s, int fallback) {
    if (s.text.empty()) return fallback;
    char* end = nullptr;
    const long n = std::strtol(s.text.c_str(), &end, 10);
    if (end != s.text.c_str() + s.text.size() || n < 0 || n > 10000000) {
        std::fprintf(stderr, "bench_sprites: %s=%s is not a count; using %d\n", s.name,
                     s.text.c_str(), fallback);
        return fallback;
    }
    return static_cast<int>(n);
}

float scaleSetting(const Setting& s) {
    if (s.text.empty()) return 1;
    char* end = nullptr;
    const float f = std::strtof(s.text.c_str(), &end);
    if (end != s.text.c_str() + s.text.size() || !(f > 0 && f <= 100)) {
        std::fprintf(stderr, "bench_sprites: %s=%s is not a scale above 0; using 1\n", s.name,
                     s.text.c_str());
        return 1;
    }
    return f;
}

// Milliseconds on a steady clock: performance.now() on the page.
double nowMs() {
#ifdef __EMSCRIPTEN__
    return emscripten_get_now();
#else
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
#endif
}

#ifdef __EMSCRIPTEN__
// clang-format off
// The timed frames as a CPU profile of their own for a DevTools client that listens
// (web/bench/profile.mjs); nothing without one.
EM_JS(void, markTimedFrames, (int start), {
    if (start) console.profile('timed frames');
    else console.profileEnd('timed frames');
});
// clang-format on
#else
void markTimedFrames(int) {}
#endif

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

// Where a frame's time goes, summed over the timed frames.
struct Phases {
    double update = 0;  // setting the sprites, the director's step (actions, scheduler)
    double draw = 0;    // the tree walk and the vertices, into the renderer's batches
    double end = 0;     // the frame handed over: waits while the render thread draws the last one
    double read = 0;    // after the last frame: the wait for its drawing
};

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
    const int count = countSetting(setting("SPRITES", "n"), 2000);
    const int frames = std::max(1, countSetting(setting("FRAMES", "frames"), 600));
    const float spriteScale = scaleSetting(setting("SPRITE_SCALE", "scale"));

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
#ifndef __EMSCRIPTEN__
    if (const char* path = std::getenv("SPRITE_PNG"); path && *path) {
        picture = bk::Texture::loadFromPath(path);
        if (!picture) return 2;
    }
#endif
    if (!picture) picture = softDisc();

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
    Phases phases;
    auto frame = [&](int n) {
        SDL_Event e;
        while (!headless && SDL_PollEvent(&e)) quit |= e.type == SDL_QUIT;
        const double t0 = nowMs();
        place(n);
        director.mainLoop(1.0f / 60);
        const double t1 = nowMs();
        renderer->beginFrame();
        director.drawScene(*renderer);
        const double t2 = nowMs();
#ifdef __EMSCRIPTEN__
        // The page draws in place, but the browser's GPU process draws later: one pixel read a
        // frame, before the present (a canvas's pixels are defined until then), waits for it.
        checksum += renderer->readPixelAt(n % kWidth, kHeight / 2).r;
#endif
        const double t3 = nowMs();
        renderer->endFrame();
        const double t4 = nowMs();
        phases.update += t1 - t0;
        phases.draw += t2 - t1;
        phases.read += t3 - t2;
        phases.end += t4 - t3;
    };
    // The render thread draws a frame while the next is built: waiting for the last frame's
    // drawing puts all of it inside the timing.
    auto finish = [&] {
        const double t0 = nowMs();
        renderer->finishDrawing();
        phases.read += nowMs() - t0;
    };

    int n = 0;
    for (; n < kWarmUpFrames && !quit; ++n) frame(n);
    phases = {};
    markTimedFrames(1);
    const double start = nowMs();
    int timed = 0;
    for (; timed < frames && !quit; ++timed, ++n) frame(n);
    finish();
    const double ms = nowMs() - start;
    // Offscreen frames stay readable; a window's pixels are gone once shown.
    if (headless) checksum += renderer->readPixelAt(n % kWidth, kHeight / 2).r;
    markTimedFrames(0);

    bk::log("bench_sprites: %s, %d draw calls a frame, checksum %u",
            renderer->rendererName().c_str(), renderer->lastFrameStats().drawCalls, checksum);
    const double per = timed ? 1.0 / timed : 0.0;
    // engine_ms: the engine's own work, nodes to the renderer's batches (endFrame not included).
    std::printf("brakkel sprites=%d scale=%g ms_per_frame=%.3f engine_ms=%.3f renderer=%s\n", count,
                spriteScale, ms * per, (phases.update + phases.draw) * per,
                renderer->rendererName().c_str());
    std::printf("brakkel phases_ms update=%.3f draw=%.3f end=%.3f read=%.3f\n", phases.update * per,
                phases.draw * per, phases.end * per, phases.read * per);
    std::fflush(stdout);
    director.setRenderer(nullptr);
    bk::Director::resetInstance();
    return 0;
}
