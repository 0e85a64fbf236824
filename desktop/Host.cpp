#include "Host.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "ContentFolder.h"
#include "DemoScene.h"
#include "DesktopServices.h"
#include "FolderLock.h"
#include "HostRun.h"
#include "LateAudio.h"
#include "LateScoreTransport.h"
#include "MessageFile.h"
#include "MuteSwitch.h"
#include "OutputFile.h"
#include "PlatformAnswers.h"
#include "QuietAudioLibrary.h"
#include "RunOutputs.h"
#include "SceneFit.h"
#include "SceneRegistry.h"
#include "ScoreConfig.h"
#include "StartupTimes.h"
#include "TouchScript.h"
#include "WindowPlace.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Label.h"
#include "bk/Log.h"
#include "bk/ParticleSystem.h"
#include "bk/Renderer.h"
#include "bk/Scale9Sprite.h"
#include "bk/Scene.h"
#include "bk/SdlAudio.h"
#include "bk/Settings.h"
#include "bk/Sprite.h"
#include "bk/Texture.h"
#include "shared/DesignSize.h"

namespace bk::host {

namespace {

constexpr const char* kWindowTitle = "Brakkel";
constexpr float kContentScale = 2.0f;
// Threads decoding the first scene's pictures: the largest alone takes most of the time.
constexpr unsigned kDecodeThreads = 3;

std::string executableDir() {
    char* base = SDL_GetBasePath();  // needs no SDL_Init
    std::string dir = base ? base : "";
    SDL_free(base);
    return dir;
}

}  // namespace

int Host::run() {
    startupBegin();
    // A write past the file-size limit fails as a write (EFBIG), told as any failed write is,
    // instead of ending the process with nothing saved.
    std::signal(SIGXFSZ, SIG_IGN);
    // Until the set-up has worked, the debug log is held back: a failure is told in one line of
    // our own, and the held lines matter only on success (or in a file that was asked for).
    int rc = openOutputs();
    startupPhase("outputs and data folder");
    if (rc == kExitOk && !options_.headless) {
        if (const std::string why = window_.openDisplay(); !why.empty()) {
            sayError(why);
            rc = kExitUsage;
        }
        startupPhase("video init");
    }
    // The first scene is built before the renderer opens, and the pictures it shows decode on
    // other threads while the window and its GL context open (80 to 100 ms on a software driver,
    // half the time to the first frame).
    bool started = false;
    if (rc == kExitOk) {
        planFrame();
        setUpDirector();
        started = startGame();
        if (started) decodeFirstPictures();
        startupPhase("first scene (node graphs, fonts; its pictures decode meanwhile)");
    }
    if (rc == kExitOk && started) rc = openRenderer();
    if (rc == kExitOk && started) adoptRenderer();
    TextureCache::setStandIn(nullptr);
    startupPhase(options_.headless ? "offscreen renderer (video init, GL context, shaders)"
                                   : "window and renderer (GL context, shaders)");
    debugLog_.release(rc == kExitOk);
    if (rc != kExitOk) return rc;
    if (!started) {
        sayError("the game did not start (see the log)");
        return kExitFailed;
    }
    loop();
    return finish();
}

// --- set-up ----------------------------------------------------------------------------------

int Host::openOutputs() {
    dataDir_ = options_.dataDir.empty()
                   ? defaultDataDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))
                   : options_.dataDir;
    if (const std::string refused = outputs_.check(options_, dataDir_); !refused.empty()) {
        sayError(refused);
        return kExitUsage;
    }
    // A stream output as checked, opened; null (and said) when it cannot be.
    auto openStream = [this](const char* option, OutputMode mode) {
        std::string error;
        FILE* file = outputs_.openStream(option, mode, error);
        if (!file) sayError(error);
        return file;
    };
    if (!options_.logFile.empty() && options_.logFile != DebugLog::kStandardError) {
        FILE* file = openStream("--log", OutputMode::Replace);
        if (!file) return kExitUsage;
        debugLog_.writeTo(file, options_.logFile);
        debugLog_.release(true);  // a file asked for keeps every line, a failed start's too
    }
    if (const std::string unwritable = outputs_.unwritableShot(); !unwritable.empty()) {
        sayError(unwritable);
        return kExitUsage;
    }
    if (!options_.inputFile.empty()) {
        TouchScriptResult script = readTouchScript(options_.inputFile);
        if (!script.ok()) {
            sayError(script.error);
            return kExitUsage;
        }
        player_ = TouchScriptPlayer(std::move(script.events));
    }
    if (!options_.recordFile.empty()) {
        FILE* file = openStream("--record", OutputMode::Replace);
        if (!file) return kExitUsage;
        recorder_ = std::make_unique<TouchScriptWriter>(options_.recordFile, file);
        session_.observe([this](const TouchEvent& event) { recorder_->write(event); });
    }
    FILE* messagesFile = nullptr;
    if (!options_.messagesFile.empty()) {
        messagesFile = openStream("--messages", OutputMode::Append);
        if (!messagesFile) return kExitUsage;
    }
    messages_ = std::make_unique<MessageFile>([this] { return frame_; }, options_.messagesFile,
                                              messagesFile);

    directorMade_ = true;
    FileUtils& files = Director::getInstance().files();
    std::string why = files.setWritablePath(dataDir_) ? whyFolderUnwritable(dataDir_)
                                                      : std::string("cannot make it");
    if (!why.empty()) {
        if (!options_.dataDir.empty()) {
            sayError("--data: cannot write in the folder '" + dataDir_ + "' (" + why + ")");
            return kExitUsage;
        }
        bk::log("host: cannot write in %s (%s); this run's settings stay in memory",
                dataDir_.c_str(), why.c_str());
        dataDir_.clear();
        return kExitOk;
    }
    if (const int rc = lockDataFolder(); rc != kExitOk) return rc;
    openDefaultLog();
    return kExitOk;
}

// Without --log, the debug log goes to the data folder (a settings file in memory: nowhere but
// standard error).
void Host::openDefaultLog() {
    if (!options_.logFile.empty() || dataDir_.empty()) return;
    const std::string path = (std::filesystem::path(dataDir_) / DebugLog::kFileName).string();
    std::string why;
    if (!debugLog_.writeTo(path, why))
        bk::log("host: cannot write the log %s (%s); it goes to standard error", path.c_str(),
                why.c_str());
}

// Two hosts saving into one folder would each write over the other's settings.
int Host::lockDataFolder() {
    folderLock_ = std::make_unique<FolderLock>(dataDir_);
    switch (folderLock_->state()) {
        case FolderLock::State::Held:
            break;
        case FolderLock::State::Busy:
            if (!options_.dataDir.empty()) {
                sayError("--data: the folder '" + dataDir_ + "' is in use by another brakkel");
                return kExitUsage;
            }
            bk::log("host: %s is in use by another brakkel; this run's settings stay in memory",
                    dataDir_.c_str());
            dataDir_.clear();
            break;
        case FolderLock::State::Failed:
            // Without the lock nothing keeps a second host out, and the last to save would win:
            // the same as a folder in use.
            if (!options_.dataDir.empty()) {
                sayError("--data: cannot lock the folder '" + dataDir_ + "' (" +
                         folderLock_->error() + ")");
                return kExitUsage;
            }
            bk::log("host: cannot lock %s (%s); this run's settings stay in memory",
                    dataDir_.c_str(), folderLock_->error().c_str());
            dataDir_.clear();
            break;
    }
    return kExitOk;
}

// The size the window opens at (or the offscreen frame's), known before either exists.
void Host::planFrame() {
    planned_ =
        options_.headless ? PixelSize{options_.width, options_.height} : window_.plan(dataDir_);
}

int Host::openRenderer() {
    if (options_.headless) {
        // Drawn at the shape a window of this size lays the scene out at; shots add the bands.
        const Size size = layoutForWindow(
            {static_cast<float>(planned_.width), static_cast<float>(planned_.height)});
        renderer_ = Renderer::createOffscreen(size);
        if (!renderer_) {
            sayError(std::string("cannot draw offscreen (") + SDL_GetError() + ")");
            return kExitFailed;
        }
        drawPolicy_ = drawPolicyFromEnv(std::getenv("BRAKKEL_DRAW"));
        return kExitOk;
    }
    const PixelSize size = planned_;
    // The batches draw with a GL program of their own; SDL's OpenGL renderer is left clearing
    // and copying the frame into the window, which its fixed-function path does to the same
    // pixels. Its shaders would be compiled up front, all a dozen of them: a sixth of the time
    // to the first frame on a software GL driver. SDL_RENDER_OPENGL_SHADERS in the environment
    // still wins.
    SDL_SetHint(SDL_HINT_RENDER_OPENGL_SHADERS, "0");
    window_.driverLoaded();
    renderer_ = Renderer::createWindow(
        kWindowTitle, {static_cast<float>(size.width), static_cast<float>(size.height)});
    if (!renderer_) {
        sayError(std::string("cannot open a window (") + SDL_GetError() +
                 "); use --headless to run without one");
        return kExitUsage;
    }
    window_.placeOpened(renderer_->window());
    return kExitOk;
}

// The director draws with the renderer from now on, which keeps the pictures the first scene
// loaded (and their decodes under way); a window that opened at another size than planned is
// followed as a resized one is.
void Host::adoptRenderer() {
    Director& director = Director::getInstance();
    renderer_->textures().takeFrom(*earlyTextures_);
    director.setRenderer(renderer_.get());
    director.setFrameSize(layoutForWindow(renderer_->pixelSize()));
}

// Decodes ahead the pictures of the first scene's nodes that show: visible, with their parents,
// and not fully transparent. Pictures that only show later are decoded when first drawn, as
// before, so memory is not spent on them at the start.
void Host::decodeFirstPictures() {
    Scene* scene = Director::getInstance().getRunningScene();
    if (!scene) return;
    std::vector<Ref<Texture>> shown;
    std::vector<const Node*> todo{scene};
    while (!todo.empty()) {
        const Node* node = todo.back();
        todo.pop_back();
        if (!node->isVisible()) continue;
        if (node->getOpacity() > 0) {
            if (const auto* sprite = dynamic_cast<const Sprite*>(node); sprite && sprite->texture())
                shown.push_back(sprite->texture());
            if (const auto* nine = dynamic_cast<const Scale9Sprite*>(node);
                nine && nine->getTexture())
                shown.push_back(nine->getTexture()->shared_from_this());
        }
        for (const Ref<Node>& child : node->getChildren()) todo.push_back(child.get());
    }
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    earlyTextures_->decodeAhead(shown, std::min(cores - 1, kDecodeThreads));
}

void Host::setUpDirector() {
    Director& director = Director::getInstance();
    // Until the renderer opens, the pictures the game loads wait in a cache of their own.
    earlyTextures_ = std::make_unique<TextureCache>();
    TextureCache::setStandIn(earlyTextures_.get());
    director.setFrameSize(
        layoutForWindow({static_cast<float>(planned_.width), static_cast<float>(planned_.height)}));

    const char* contentEnv = std::getenv("BRAKKEL_CONTENT");
    const std::string content =
        findContentDir(contentEnv, executableDir(), setup_.builtInContentDir);
    if (contentEnv && contentEnv[0] != '\0' && content.rfind(contentEnv, 0) != 0) {
        bk::log("host: BRAKKEL_CONTENT '%s' is not a folder; ignored", contentEnv);
    }
    if (content.empty()) {
        bk::log("host: no content folder found; pictures and sounds will be missing");
    } else {
        bk::log("host: content from %s", content.c_str());
    }
    director.files().setDefaultRoot(content);
    startupPhase("content search");

    director.setSettings(std::make_unique<Settings>(dataDir_));
    startupPhase("settings read");
    // Headless runs are tests: they never reach the player's pictures, clipboard or browser;
    // the host's own screens (the games picker) they do reach.
    std::optional<PlatformAnswers> answers;
    if (!options_.headless)
        answers.emplace(desktopServices(), readLinks(dataDir_), director.files().writablePath());
    session_.answerThrough(*messages_, std::move(answers));
    director.setPlatform(std::move(messages_));

    Device& device = director.device();
    device.language = options_.language;
    device.platform = options_.platform;
    device.seed = options_.seed;
    if (options_.seed) ParticleSystem::setSeed(*options_.seed);

    if (options_.headless) {
        auto audio = std::make_unique<RecordingAudio>();
        if (!options_.logFile.empty()) recordingAudio_ = audio.get();  // asked for a log
        director.setAudio(std::move(audio));
    } else {
        // The device itself comes after the first frame (openAudioDevice).
        auto late = std::make_unique<LateAudio>();
        lateAudio_ = late.get();
        auto audio = std::make_unique<MuteSwitch>(std::move(late));
        mute_ = audio.get();
        director.setAudio(std::move(audio));
        director.setViewTitle(kWindowTitle);
    }
    startupPhase(options_.headless ? "audio (recorder)" : "audio (opened after the first frame)");
}

void Host::openAudioDevice() {
    if (!lateAudio_ || lateAudio_->isOpen()) return;
    quietAudioLibraryErrors();
    lateAudio_->open(createSdlAudio([](const std::string& file) {
        Director* d = Director::instanceIfAlive();
        return d ? d->files().fullPathForFilename(file) : std::string();
    }));
}

void Host::openScoreTransport() {
    if (lateTransport_) lateTransport_->open();
}

// Every run of a scene that keeps a score leaves a record in the data folder; with a score
// service set, a run played from its ticket is sent there too.
void Host::recordRuns() {
    runStore_ = std::make_unique<RunStore>(dataDir_);
    runRecorder_ = std::make_unique<RunRecorder>([this](const RunRecord& record) {
        runStore_->keep(record);
        if (scoreClient_) scoreClient_->runEnded(record);
    });
    if (const ScoreConfig config = readScoreConfig(dataDir_); config.configured()) {
        ScoreClientSetup setup;
        setup.dataDir = dataDir_;
        setup.service = config.service;
        // The network's libraries come after the first frame (openScoreTransport).
        auto transport = std::make_unique<LateScoreTransport>(loadHttpScoreTransport);
        lateTransport_ = transport.get();
        setup.transport = std::move(transport);
        scoreClient_ = std::make_unique<ScoreClient>(std::move(setup));
        // Rank's board comes from the service too, unless the host was given a line of its own.
        if (!setup_.scoreLink) session_.linkScores(scoreClient_.get());
    }
    runListener_ = std::make_unique<TicketedRuns>(*runRecorder_, scoreClient_.get());
    Director::getInstance().runs().setListener(runListener_.get());
    session_.observe([this](const TouchEvent& event) {
        if (runRecorder_) runRecorder_->observed(event);
    });
}

bool Host::startGame() {
    const std::string& name = options_.scene;
    const bool gameScene = name != kDemoSceneName && isSceneRegistered(name);
    if (gameScene && setup_.makeApplication) {
        recordRuns();
        app_ = setup_.makeApplication(name);
        if (!app_ || !app_->applicationDidFinishLaunching()) return false;
        session_.sceneStarted(name);
        return true;
    }
    minimalStartUp();
    Ref<Scene> scene = gameScene ? createRegisteredScene(name) : nullptr;
    if (!scene) {
        if (name != kDemoSceneName) {
            bk::log("host: the game has no scene \"%s\" yet; running the engine demo",
                    name.c_str());
        }
        scene = createDemoScene();
    }
    Director::getInstance().runWithScene(scene);
    return true;
}

// What the game's start-up does when there is no game to do it.
void Host::minimalStartUp() {
    Director& director = Director::getInstance();
    director.setDesignResolutionSize({game::kDesignWidth, game::kDesignHeight});
    director.setContentScaleFactor(kContentScale);
    director.setAnimationInterval(1.0 / 60);
    FileUtils& files = director.files();
    files.addSearchPath("publish");
    files.addSearchPath("sample");
    files.addSearchResolutionsOrder("resources-iphonehd");
}

// --- the end -------------------------------------------------------------------------------------

int Host::finish() {
    if (!options_.headless && renderer_) window_.remember(renderer_->window(), dataDir_);
    int rc = kExitOk;
    Settings& settings = Director::getInstance().settings();
    if (!settings.flush()) {
        sayError("cannot save the settings in " + settings.path() + " (" + settings.saveError() +
                 "); the last changes are lost");
        rc = kExitFailed;
    }
    if (!reportOutputFailures()) rc = kExitFailed;
    for (const ShotRequest& shot : shots_.untaken()) {
        sayError("--shot " + std::to_string(shot.frame) + ":" + shot.file +
                 " not written: the run ended at frame " + std::to_string(frame_));
        rc = kExitFailed;
    }
    if (shotFailed_) rc = kExitFailed;
    finishSubmissions();
    bk::log("host: stopped after frame %ld", frame_);
    shutDown();
    return rc;
}

// A recording, a message file or the log cut short by a write error (a full disk) is a failed
// run.
bool Host::reportOutputFailures() {
    bool ok = true;
    if (!debugLog_.failure().empty()) {
        // The log's own file, which nobody asked for, fails nothing.
        const bool asked = !options_.logFile.empty();
        sayError(std::string(asked ? "--log" : "the log") + ": cannot write '" + debugLog_.path() +
                 "' (" + debugLog_.failure() + "); the log is incomplete");
        if (asked) ok = false;
    }
    if (recorder_ && !recorder_->ok()) {
        sayError("--record: cannot write '" + recorder_->path() + "' (" + recorder_->failure() +
                 "); the recording is incomplete");
        ok = false;
    }
    auto* messages = dynamic_cast<MessageFile*>(&Director::getInstance().platform());
    if (messages && !messages->writeFailure().empty()) {
        sayError("--messages: cannot write '" + messages->path() + "' (" +
                 messages->writeFailure() + "); the file is incomplete");
        ok = false;
    }
    return ok;
}

void Host::shutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    // The game first, while the engine it uses is still there; the scenes and services next,
    // then what draws, and the log last so the rest can still report.
    app_.reset();
    if (directorMade_) Director::resetInstance();
    runListener_.reset();
    if (!setup_.scoreLink) session_.linkScores(nullptr);
    lateTransport_ = nullptr;
    scoreClient_.reset();
    runRecorder_.reset();
    folderLock_.reset();  // the settings are saved and closed
    renderer_.reset();
    earlyTextures_.reset();  // a window that never opened: its decodes ahead end here
    window_.closeDisplay();
    SDL_Quit();
    debugLog_.close();
}

// What is in flight at the end gets a few seconds for its answer (a run just ended is sent
// then); whatever is not answered by then stays in the outbox for the next start.
void Host::finishSubmissions() {
    if (!scoreClient_) return;
    openScoreTransport();
    constexpr auto kGrace = std::chrono::seconds(5);
    const Clock::time_point until = Clock::now() + kGrace;
    scoreClient_->pump();
    // The player has closed the game: it goes from the screen at once, whatever is still sent.
    if (scoreClient_->busy() && renderer_ && renderer_->window())
        SDL_HideWindow(renderer_->window());
    while (scoreClient_->busy() && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        scoreClient_->pump();
    }
    if (scoreClient_->waiting() > 0)
        bk::log("scores: %zu runs wait in the outbox for the next start", scoreClient_->waiting());
}

int runHost(const HostOptions& options, const HostSetup& setup) {
    Host host(options, setup);
    return host.run();
}

}  // namespace bk::host
