// The window's fit of a scene laid out for another shape, the keys the window knows, and the mute
// that leaves the game's own volumes alone.
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include "BackControl.h"
#include "FrameOverlay.h"
#include "HostKeys.h"
#include "MuteSwitch.h"
#include "SceneFit.h"

namespace bk::host {
namespace {

TEST(HostFrameFit, BandsOnlyWhereTheShapesDiffer) {
    const Size scene{640, 960};
    struct Case {
        Size window;
        FrameFit fit;
    };
    const Case cases[] = {
        {{640, 960}, {0, 0, 1}},                 // same size: nothing moves
        {{320, 480}, {0, 0, 0.5f}},              // same shape, smaller: no bands
        {{1280, 960}, {320, 0, 1}},              // wide: bands left and right
        {{640, 1920}, {0, 480, 1}},              // tall: bands above and below
        {{200, 200}, {33.333f, 0, 0.2083333f}},  // small and square: whole, centred
    };
    for (const Case& c : cases) {
        const FrameFit fit = fitFrame(scene, c.window);
        SCOPED_TRACE(testing::Message() << c.window.width << "x" << c.window.height);
        EXPECT_NEAR(fit.x, c.fit.x, 0.01f);
        EXPECT_NEAR(fit.y, c.fit.y, 0.01f);
        EXPECT_NEAR(fit.scale, c.fit.scale, 1e-5f);
        const Rect shown = shownRect(fit, scene);
        // Whole, inside the window, and touching it on two opposite sides.
        EXPECT_GE(shown.minX(), -0.01f);
        EXPECT_LE(shown.maxX(), c.window.width + 0.01f);
        EXPECT_GE(shown.minY(), -0.01f);
        EXPECT_LE(shown.maxY(), c.window.height + 0.01f);
        EXPECT_TRUE(std::abs(shown.size.width - c.window.width) < 0.01f ||
                    std::abs(shown.size.height - c.window.height) < 0.01f);
    }
    EXPECT_EQ(fitFrame({0, 0}, {640, 960}), FrameFit{});  // nothing to fit yet
}

// A window's shape is held between 2:3 and 9:21 for the layout; outside it the scene shows at
// the held shape, whole size, centred, with bands.
TEST(HostFrameFit, TheLayoutShapeIsHeldBetweenTwoToThreeAndNineToTwentyOne) {
    struct Case {
        Size window, layout;
        FrameFit fit;
    };
    const Case cases[] = {
        {{640, 960}, {640, 960}, {0, 0, 1}},        // 2:3 itself
        {{720, 1080}, {720, 1080}, {0, 0, 1}},      //
        {{1920, 1080}, {720, 1080}, {600, 0, 1}},   // a landscape monitor: bands beside
        {{1200, 600}, {400, 600}, {400, 0, 1}},     //
        {{1080, 2340}, {1080, 2340}, {0, 0, 1}},    // a 9:19.5 phone
        {{1080, 2520}, {1080, 2520}, {0, 0, 1}},    // 9:21 itself
        {{1080, 3000}, {1080, 2520}, {0, 240, 1}},  // taller: bands above and below
        {{0, 600}, {0, 600}, {}},                   // minimised: nothing to hold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width << "x" << c.window.height);
        const Size layout = layoutForWindow(c.window);
        EXPECT_EQ(layout, c.layout);
        const FrameFit fit = fitFrame(layout, c.window);
        EXPECT_NEAR(fit.x, c.fit.x, 0.01f);
        EXPECT_NEAR(fit.y, c.fit.y, 0.01f);
        EXPECT_NEAR(fit.scale, c.fit.scale, 1e-5f);
    }
}

TEST(HostFrameFit, WindowPixelsMapToTheSceneThroughTheFit) {
    const Size scene{640, 960};  // 320 x 480 points
    const FrameFit wide = fitFrame(scene, {1280, 960});
    // The scene's corners and centre, through the band on the left.
    EXPECT_EQ(windowPixelToDesign(wide, scene, 320, {320, 960}), Vec2(0, 0));
    EXPECT_EQ(windowPixelToDesign(wide, scene, 320, {960, 0}), Vec2(320, 480));
    EXPECT_EQ(windowPixelToDesign(wide, scene, 320, {640, 480}), Vec2(160, 240));
    // In the band: outside the canvas.
    EXPECT_LT(windowPixelToDesign(wide, scene, 320, {100, 480}).x, 0);
    // A small window scales the touch up to the scene.
    const FrameFit small = fitFrame(scene, {320, 480});
    EXPECT_EQ(windowPixelToDesign(small, scene, 320, {160, 240}), Vec2(160, 240));
    // Unfitted is the plain fixed-width canvas.
    EXPECT_EQ(windowPixelToDesign({}, scene, 320, {64, 96}), Vec2(32, 432));
}

TEST(HostKeys, MapToTheirActions) {
    EXPECT_EQ(hostKeyFor(SDLK_ESCAPE, false), HostKey::Pause);
    EXPECT_EQ(hostKeyFor(SDLK_p, false), HostKey::Pause);
    EXPECT_EQ(hostKeyFor(SDLK_F11, false), HostKey::Fullscreen);
    EXPECT_EQ(hostKeyFor(SDLK_RETURN, true), HostKey::Fullscreen);
    EXPECT_EQ(hostKeyFor(SDLK_RETURN, false), HostKey::None);  // Enter alone is no key of ours
    EXPECT_EQ(hostKeyFor(SDLK_m, false), HostKey::Mute);
    EXPECT_EQ(hostKeyFor(SDLK_F3, false), HostKey::Overlay);
    EXPECT_EQ(hostKeyFor(SDLK_LEFT, false), HostKey::None);  // the arrows touch
    EXPECT_EQ(hostKeyFor(SDLK_BACKSPACE, false), HostKey::None);
    // Where the player can go back (an arcade scene, the picker), Escape and Backspace do; P
    // still pauses.
    EXPECT_EQ(hostKeyFor(SDLK_ESCAPE, false, true), HostKey::Back);
    EXPECT_EQ(hostKeyFor(SDLK_BACKSPACE, false, true), HostKey::Back);
    EXPECT_EQ(hostKeyFor(SDLK_p, false, true), HostKey::Pause);
}

// The F3 overlay covers no button: the title's corner buttons (settings, shipyard), the pause
// buttons at the right and the way back at the left, on a short and a tall window.
TEST(FrameOverlay, CoversNoButton) {
    const Size text{96, 62};  // four lines at 12 points, the widest the figures make
    for (const Size layout : {Size{640, 960}, Size{1080, 2340}}) {
        const float top = layout.height * 320 / layout.width;
        const Rect panel = FrameOverlay::panel(layout, 320, text);
        EXPECT_LE(panel.maxY(), top);
        const Rect buttons[] = {
            {30 - 28, top - 30 - 28, 56, 56},   // settings
            {290 - 28, top - 30 - 28, 56, 56},  // shipyard, the main game's pause
            {270 - 24, top - 50 - 24, 48, 48},  // the circle-avoiding scene's pause
            {BackControl::centre({320, top}).x - BackControl::kTouchRadius,
             BackControl::centre({320, top}).y - BackControl::kTouchRadius,
             2 * BackControl::kTouchRadius, 2 * BackControl::kTouchRadius},
        };
        for (const Rect& button : buttons)
            EXPECT_FALSE(panel.intersectsRect(button))
                << button.minX() << "," << button.minY() << " at " << layout.height;
    }
}

TEST(HostMute, SilencesWithoutTheGameSeeingIt) {
    auto inner = std::make_unique<RecordingAudio>();
    RecordingAudio& real = *inner;
    MuteSwitch audio(std::move(inner));
    audio.setMusicVolume(0.8f);
    audio.setEffectsVolume(0.6f);
    audio.setMuted(true);
    EXPECT_EQ(real.musicVolume(), 0.0f);
    EXPECT_EQ(real.effectsVolume(), 0.0f);
    EXPECT_EQ(audio.musicVolume(), 0.8f);  // the game sees what it set
    // The game changing its volume while muted stays silent and is kept for later.
    audio.setEffectsVolume(0.3f);
    EXPECT_EQ(real.effectsVolume(), 0.0f);
    EXPECT_EQ(audio.effectsVolume(), 0.3f);
    audio.setMuted(false);
    EXPECT_EQ(real.musicVolume(), 0.8f);
    EXPECT_EQ(real.effectsVolume(), 0.3f);
}

}  // namespace
}  // namespace bk::host
