#pragma once
// The desktop host: sets up the engine's services from the command line, starts the game (or
// the engine demo) and runs the frame loop, in a window or headless, until the run ends.
//
//   bk::host::HostSetup setup;
//   setup.builtInContentDir = BK_CONTENT_DIR;
//   setup.makeApplication = [](const std::string& scene) {
//       return std::make_unique<AppDelegate>(scene);
//   };
//   return bk::host::runHost(options, setup);
//
// The game advances in steps of exactly 1/60 s (StepClock): a window runs as many a display
// frame as the real time calls for and draws the latest; a headless run runs one a turn, as fast
// as it goes, and draws offscreen. Every frame number (--frames, --shot, scripts, the log)
// counts steps.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ScoreLink.h"
#include "TouchScript.h"
#include "bk/Application.h"

namespace bk::host {

// Exit codes of runHost.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the run could not start or a picture was not written
inline constexpr int kExitUsage = 2;   // a bad file or folder given, or no display for a window

// The bot of --autoplay, made by the game: it plays the running scene through touches.
class Autoplayer {
public:
    virtual ~Autoplayer() = default;
    // The touches it plays in this step, delivered before the step's update.
    virtual std::vector<TouchEvent> frame() = 0;
    // The touches that lift every finger it holds, when the player takes over.
    virtual std::vector<TouchEvent> letGo() = 0;
};

struct HostSetup {
    // The content folder the build points at; BRAKKEL_CONTENT and an installed "content" folder
    // beside the executable come first (see findContentDir).
    std::string builtInContentDir;
    // Makes the game's app object for a first scene registered by the game; empty when no game
    // is linked in. The app's applicationDidFinishLaunching configures the engine and runs it.
    std::function<std::unique_ptr<bk::Application>(const std::string& firstScene)> makeApplication;
    // Makes the bot for --autoplay; empty when no game is linked in (--autoplay then says so).
    std::function<std::unique_ptr<Autoplayer>()> makeAutoplayer;
    // Starts another first scene of the game in place of the running one (the games picker's
    // cards, the way back); false when it cannot. Empty with no game: no picker, no way back.
    std::function<bool(const std::string& scene)> switchScene;
    // The game's text for an English one, for the host's own screens (the games picker).
    std::function<std::string(const std::string& english)> localize;
    // The main game's ship by its index, for the score service's board.
    std::function<std::string(int ship)> shipName;
    // The line to the score service (outlives the run); null: Rank shows the runs kept here.
    ScoreLink* scoreLink = nullptr;
};

// Runs the whole process's life after the command line was parsed; returns the exit code.
// Errors before the first frame are one line on standard error.
int runHost(const HostOptions& options, const HostSetup& setup);

}  // namespace bk::host
