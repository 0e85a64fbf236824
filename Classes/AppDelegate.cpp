#include "AppDelegate.h"

#include "GameScenes.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "bk/Settings.h"
#include "shared/DesignSize.h"
#include "shared/SceneByName.h"
#include "shared/SettingsKeys.h"

namespace {
constexpr float kContentScale = 2.0f;
constexpr float kMusicVolume = 0.3f;
constexpr float kSwitchFade = 0.5f;
}  // namespace

AppDelegate::AppDelegate(std::string firstScene) : firstScene_(std::move(firstScene)) {}

bool AppDelegate::applicationDidFinishLaunching() {
    bk::Director& director = bk::Director::getInstance();
    if (!director.hasView()) director.setViewTitle("My Game");
    director.setDesignResolutionSize({game::kDesignWidth, game::kDesignHeight});
    director.setContentScaleFactor(kContentScale);

    useContentSearchPaths(director.files(), firstScene_);

    director.setDisplayStats(false);
    director.setAnimationInterval(1.0 / 60);

    // The scenes go from one to another through the table.
    game::useSceneMaker(&createGameScene);
    bk::Ref<bk::Scene> scene = hasGameScene(firstScene_) ? createGameScene(firstScene_) : nullptr;
    if (!scene) {
        bk::log("unknown first scene \"%s\"; running the main game", firstScene_.c_str());
        scene = createGameScene(game::kMainScene);
    }
    director.runWithScene(scene);

    bk::Audio& audio = director.audio();
    bk::Settings& settings = director.settings();
    audio.playMusic("bgm.mp3", true);
    audio.setEffectsVolume(settings.getBool(game::kSoundOnKey, true) ? 1.0f : 0.0f);
    audio.setMusicVolume(settings.getBool(game::kMusicOnKey, true) ? kMusicVolume : 0.0f);
    settings.setBool(game::ownedKey(0), true);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    bk::Director& director = bk::Director::getInstance();
    director.stopAnimation();
    // Pauses only what is playing, so the return resumes exactly that and no effect the game
    // itself had paused.
    director.audio().pauseAll();
}

void AppDelegate::applicationWillEnterForeground() {
    bk::Director& director = bk::Director::getInstance();
    director.startAnimation();
    director.audio().resumeAll();
}

bool AppDelegate::switchToScene(const std::string& name) {
    // Tested before the search paths are cleared, so an unknown name leaves the running scene and
    // its folders untouched.
    if (!hasGameScene(name)) return false;
    bk::Director& director = bk::Director::getInstance();
    // Folders of two scenes hold files of the same name: only the new scene's are searched.
    director.files().setSearchPaths({});
    useContentSearchPaths(director.files(), name);
    director.replaceSceneWithFade(createGameScene(name), kSwitchFade);
    return true;
}
