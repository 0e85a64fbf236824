// brakkel: parses the command line and hands over to the host. When the game is linked in, its
// scenes are registered and its app object starts them; otherwise the host runs the engine demo.
#include <cstdio>
#include <memory>
#include <string>

#include "CommandLine.h"
#include "Host.h"
#include "SceneRegistry.h"
#include "VerifyRun.h"

#if __has_include("AppDelegate.h") && __has_include("GameScenes.h")
#include "GameHostSetup.h"
#include "RegisterGameScenes.h"
#include "shared/ColourMarks.h"
#define BK_WITH_GAME 1
#endif

#ifndef BK_CONTENT_DIR
#define BK_CONTENT_DIR ""
#endif

int main(int argc, char** argv) {
#ifdef BK_WITH_GAME
    bk::host::registerGameScenes();  // before the command line: --scene and --help read it
#endif
    const bk::host::CommandLineResult parsed = bk::host::parseCommandLine(argc, argv);
    if (!parsed.ok()) {
        std::fprintf(stderr, "brakkel: %s\n", parsed.error.c_str());
        return bk::host::kExitUsage;
    }
    if (parsed.options->help) {
        std::fputs(bk::host::usageText().c_str(), stdout);
        return bk::host::kExitOk;
    }

#ifdef BK_WITH_GAME
    bk::host::HostSetup setup = bk::host::gameHostSetup(BK_CONTENT_DIR);
    game::setColourMarksForRun(parsed.options->colourMarks);
#else
    bk::host::HostSetup setup;
    setup.builtInContentDir = BK_CONTENT_DIR;
#endif
    if (!parsed.options->verifyFile.empty()) return bk::host::verifyRun(*parsed.options, setup);
    return bk::host::runHost(*parsed.options, setup);
}
