#pragma once
// The game's side of the desktop host: its app object, its bots behind --autoplay, the switch
// between scenes, its strings and its ships' names. Only for what links the game in (brakkel and
// the tests that run the host with it).
#include <memory>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "Host.h"
#include "TouchScript.h"
#include "autoplay/Autoplay.h"
#include "shared/ZefHelper.h"

namespace bk::host {

// The game's bots behind the host's --autoplay: their touches as touch-script events.
class GameAutoplayer : public Autoplayer {
public:
    std::vector<TouchEvent> frame() override { return events(player_.frame()); }
    std::vector<TouchEvent> letGo() override { return events(player_.letGo()); }

private:
    static std::vector<TouchEvent> events(const std::vector<autoplay::TouchOut>& touches) {
        std::vector<TouchEvent> out;
        for (const autoplay::TouchOut& t : touches)
            out.push_back(touchEventOf(t.phase, t.id, t.at));
        return out;
    }
    autoplay::Player player_;
};

inline HostSetup gameHostSetup(const std::string& builtInContentDir) {
    HostSetup setup;
    setup.builtInContentDir = builtInContentDir;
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
    return setup;
}

}  // namespace bk::host
