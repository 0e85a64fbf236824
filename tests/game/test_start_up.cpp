/*
 * Runs the game's own start-up on a headless stage and checks what is in place afterwards: music,
 * volumes, the director's view and scale, and the resource folders. Tests that need saved settings
 * write them first, then call launch(), then read the state back through the stage and the
 * director. One test goes in through the native entry point instead, and the last runs on a taller
 * screen.
 */
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "bk/Actions.h"
#include "shared/VisibleRect.h"

// Passed only as a null pointer here, so a declaration without a body is enough.
struct JNIEnvStub;
extern "C" void bk_android_app_init(JNIEnvStub* env);

using namespace bk;
using game::test::GameFixture;

TEST_F(GameFixture, FreshInstallStartsTheMainSceneWithMusicAtAThird) {
    launch();
    EXPECT_NE(game(), nullptr);
    EXPECT_EQ(stage.audio().music(), "bgm.mp3");
    EXPECT_TRUE(stage.audio().isMusicPlaying());
    EXPECT_FLOAT_EQ(stage.audio().musicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(stage.audio().effectsVolume(), 1.0f);
    EXPECT_TRUE(settings().getBool("sU:0", false));
    EXPECT_TRUE(director().hasView());
    EXPECT_FLOAT_EQ(director().getContentScaleFactor(), 2.0f);
    EXPECT_DOUBLE_EQ(director().getAnimationInterval(), 1.0 / 60);
    EXPECT_FALSE(director().isDisplayStats());
    EXPECT_EQ(director().files().searchResolutionsOrder().front(), "resources-iphonehd/");
    EXPECT_NE(
        director().files().fullPathForFilename("bk_logo.png").find("publish/resources-iphonehd"),
        std::string::npos);
}

TEST_F(GameFixture, MusicOffStillStartsTheMusicAtZero) {
    // Written before launch(), so that start-up already finds both switches off. They lower the
    // volumes to zero but do not keep the track from playing.
    settings().setBool("musicOn", false);
    settings().setBool("soundOn", false);
    launch();
    EXPECT_EQ(stage.audio().music(), "bgm.mp3");
    EXPECT_TRUE(stage.audio().isMusicPlaying());
    EXPECT_FLOAT_EQ(stage.audio().musicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(stage.audio().effectsVolume(), 0.0f);
}

TEST_F(GameFixture, BackgroundStopsFramesAndTimersContinueAfterwards) {
    settings().setInt("out", 1);  // the guide, not the cut-scene
    launch();
    press(0, kLeft);  // the first touch starts the intro; the guide needs 1.8 s
    release(0, kLeft);
    stage.step(50);
    app->applicationDidEnterBackground();
    EXPECT_TRUE(stage.audio().musicPaused());
    stage.step(500);  // the host keeps ticking, the game does not
    EXPECT_FALSE(game()->isRoundsStarted());
    app->applicationWillEnterForeground();
    EXPECT_FALSE(stage.audio().musicPaused());
    // 52 frames ran before; 1.8 s = 108 frames, plus the timeless first frame after the return.
    int frames = 0;
    // The expected count is 57. The limit of 200 turns a guide that never finishes into a failed
    // check instead of an endless loop.
    while (!game()->isRoundsStarted() && frames < 200) {
        stage.step();
        ++frames;
    }
    EXPECT_EQ(frames, 1 + 108 - 52);
}

TEST_F(GameFixture, NativeEntryPointLogsUnderMainAndCreatesTheApp) {
    bk_android_app_init(nullptr);
    EXPECT_TRUE(stage.logged("main/3: "));
    EXPECT_NE(Application::getInstance(), nullptr);
}

class TallScreen : public GameFixture {
protected:
    TallScreen() : GameFixture({720, 1280}) {}
};

// The width stays at 320 points, so 720 pixels give a scale of 2.25. 1280 / 2.25 is 568.9,
// expected here as the whole number 569, and the centre lies at half of that, 284.5.
TEST_F(TallScreen, NineBySixteenKeepsTheFullWidth) {
    launch();
    EXPECT_EQ(director().getWinSize().width, 320);
    EXPECT_EQ(director().getWinSize().height, 569);
    EXPECT_EQ(VisibleRect::right().x, 320);
    EXPECT_EQ(VisibleRect::top().y, 569);
    EXPECT_EQ(VisibleRect::center(), (Vec2{160, 284.5f}));
}
