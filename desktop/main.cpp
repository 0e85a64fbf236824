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
#include "AppDelegate.h"
#include "RegisterGameScenes.h"
#include "autoplay/Autoplay.h"
#include "shared/ColourMarks.h"
#include "shared/ZefHelper.h"
#define BK_WITH_GAME 1
#endif

#ifndef BK_CONTENT_DIR
#define BK_CONTENT_DIR ""
#endif

#ifdef BK_WITH_GAME
namespace {

// The game's bots behind the host's --autoplay: their touches as touch-script events.
class GameAutoplayer : public bk::host::Autoplayer {
public:
    std::vector<bk::host::TouchEvent> frame() override { return events(player_.frame()); }
    std::vector<bk::host::TouchEvent> letGo() override { return events(player_.letGo()); }

private:
    static std::vector<bk::host::TouchEvent> events(
        const std::vector<autoplay::TouchOut>& touches) {
        std::vector<bk::host::TouchEvent> out;
        for (const autoplay::TouchOut& t : touches)
            out.push_back(bk::host::touchEventOf(t.phase, t.id, t.at));
        return out;
    }
    autoplay::Player player_;
};

}  // namespace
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

    bk::host::HostSetup setup;
    setup.builtInContentDir = BK_CONTENT_DIR;
#ifdef BK_WITH_GAME
    setup.makeApplication = [](const std::string& firstScene) {
        return std::make_unique<AppDelegate>(firstScene);
    };
    setup.makeAutoplayer = [] { return std::make_unique<GameAutoplayer>(); };
    setup.switchScene = [](const std::string& scene) {
        auto* app = dynamic_cast<AppDelegate*>(bk::Application::getInstance());
        return app && app->switchToScene(scene);
    };
    setup.localize = [](const std::string& english) {
        return ZefHelper::getInstance()->localizedString(english);
    };
    setup.shipName = [](int ship) {
        const auto ships = ZefHelper::getInstance()->getAllShipInfos();
        return ship >= 0 && ship < static_cast<int>(ships.size())
                   ? ships[static_cast<std::size_t>(ship)].name
                   : std::string();
    };
    game::setColourMarksForRun(parsed.options->colourMarks);
#endif
    if (!parsed.options->verifyFile.empty()) return bk::host::verifyRun(*parsed.options, setup);
    return bk::host::runHost(*parsed.options, setup);
}
