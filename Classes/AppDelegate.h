#pragma once
// The application object: configures the engine at launch and runs the first scene; stops and
// restarts the frame loop and the audio around the background.
#include <string>

#include "bk/Application.h"
#include "shared/SceneByName.h"

class AppDelegate : public bk::Application {
public:
    // firstScene: "main" (the start-up's own choice), or one of the side scenes run instead.
    explicit AppDelegate(std::string firstScene = game::kMainScene);

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // Another scene of the table in place of the running one, found through its own content
    // folders ahead of the shared ones, as if it had been the first. False for an unknown name.
    bool switchToScene(const std::string& name);

private:
    std::string firstScene_;
};
