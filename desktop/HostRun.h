#pragma once
// The host's run, shared by its sources: Host.cpp sets up and shuts down, HostLoop.cpp runs the
// display frames and the game's steps in them (shots, the audio log, pacing, the F3 overlay),
// HostInput.cpp turns the touch script, the bot, keys and window events into touches and
// lifecycle changes. What a window session does on every host (the lifecycle, the pause, the
// pointers, every event on its way to the game, the fit, the notes) is the WindowSession's.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "DebugLog.h"
#include "DesktopWindow.h"
#include "FolderLock.h"
#include "FrameOverlay.h"
#include "Host.h"
#include "LateAudio.h"
#include "LateScoreTransport.h"
#include "MessageFile.h"
#include "MuteSwitch.h"
#include "OutputFile.h"
#include "RunOutputs.h"
#include "RunRecorder.h"
#include "RunStore.h"
#include "ScoreClient.h"
#include "ShotPlan.h"
#include "StepClock.h"
#include "StopSignals.h"
#include "TouchScript.h"
#include "WindowSession.h"
#include "WindowSize.h"
#include "bk/Renderer.h"
#include "bk/Texture.h"

namespace bk::host {

using Clock = std::chrono::steady_clock;

inline void sayError(const std::string& line) {
    std::fprintf(stderr, "brakkel: %s\n", line.c_str());
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

class Host {
public:
    Host(const HostOptions& options, const HostSetup& setup)
        : options_(options),
          setup_(setup),
          shots_(options.shots),
          window_(options),
          session_(sessionSetup()) {}
    ~Host() { shutDown(); }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    int run();

private:
    int openOutputs();
    int lockDataFolder();
    void openDefaultLog();
    void planFrame();
    int openRenderer();
    void adoptRenderer();
    void decodeFirstPictures();
    void setUpDirector();
    bool startGame();
    void minimalStartUp();
    void openAudioDevice();
    void openScoreTransport();
    void loop();
    int finish();
    void shutDown();

    // One step: its input, the update, and the frame drawn when `drawn` or a shot is due.
    // `withWindow`: the window's events since the last step come first. True when it was the
    // run's last.
    bool step(bool withWindow, bool drawn, Clock::time_point frameStart);

    // Input of one step.
    bool pollWindow();  // true when the window was closed
    bool playScript();  // true when the script quits
    void deliver(const TouchEvent& event, Lifecycle::Cause cause);
    void deliverApp(TouchEvent::Kind kind, Lifecycle::Cause cause);
    // --autoplay: the bot's touches of this step; the player's first touch or key takes over.
    void playAutoplay();
    void handBack(const char* what);
    WindowSession::Setup sessionSetup();
    void changed(Lifecycle::Change change);  // the host's part of it
    void handleKey(const SDL_KeyboardEvent& key, bool down);
    void handleWindowEvent(const SDL_WindowEvent& event);
    void toggleMute();
    void recordRuns();
    void finishSubmissions();
    Size visibleDesignSize() const;

    bool shouldDraw(bool shotDue) const;
    void writeShots(bool last);
    void logAudio();
    // The window's time for the step clock: the real one, or the test seam's.
    double windowTime();
    void pace() const;

    bool reportOutputFailures();

    const HostOptions& options_;
    const HostSetup& setup_;
    StopSignals signals_;
    ShotPlan shots_;
    long frame_ = 0;   // the step running: every frame number of the command line counts steps
    StepClock clock_;  // in a window
    std::unique_ptr<DrivenFrameTimes> drivenTimes_;  // BRAKKEL_FRAME_INTERVALS, when set
    bool shotFailed_ = false;

    RunOutputs
        outputs_;  // as checked at the start: each is written in the folder it was checked in
    DebugLog debugLog_;
    TouchScriptPlayer player_;
    std::unique_ptr<TouchScriptWriter> recorder_;
    std::unique_ptr<MessageFile> messages_;  // handed to the director
    std::string dataDir_;
    std::unique_ptr<FolderLock> folderLock_;
    DesktopWindow window_;  // the display and the window's size and place
    PixelSize planned_;     // the window's size (or the offscreen frame's) before it opens
    std::unique_ptr<TextureCache> earlyTextures_;  // the first scene's, until the renderer
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<bk::Application> app_;
    RecordingAudio* recordingAudio_ = nullptr;  // headless, owned by the director
    std::size_t audioCallsLogged_ = 0;
    DrawPolicy drawPolicy_ = DrawPolicy::EveryFrame;

    WindowSession session_;                   // the lifecycle, pause, pointers, fit and notes
    MuteSwitch* mute_ = nullptr;              // owned by the director
    LateAudio* lateAudio_ = nullptr;          // owned by the director, behind mute_
    FrameOverlay overlay_;                    // F3
    std::unique_ptr<Autoplayer> autoplayer_;  // while the bot plays

    std::unique_ptr<RunStore> runStore_;           // the data folder's runs/
    std::unique_ptr<RunRecorder> runRecorder_;     // the game's runs, as they reach it
    std::unique_ptr<ScoreClient> scoreClient_;     // with a scores.json in the data folder
    LateScoreTransport* lateTransport_ = nullptr;  // owned by scoreClient_
    std::unique_ptr<TicketedRuns> runListener_;    // the recorder, a ticket's start before it
    bool directorMade_ = false;
    bool shutDown_ = false;
};

}  // namespace bk::host
