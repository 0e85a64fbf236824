#pragma once
// A launched game on a headless stage: the real start-up with the repo's content, recorders for
// audio and platform messages, an in-memory settings store.
#include <gtest/gtest.h>

#include <memory>

#include "AppDelegate.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Settings.h"
#include "brakkel/BrakkelMain.h"
#include "shared/ZefHelper.h"
#include "support/Stage.h"

namespace game::test {

class GameFixture : public ::testing::Test {
protected:
    explicit GameFixture(bk::Size frame = {640, 960}) : stage(frame) {
        ZefHelper::destroyInstance();
        director().files().setDefaultRoot(BK_CONTENT_DIR);
        director().device().seed = 1234;
    }
    ~GameFixture() override { ZefHelper::destroyInstance(); }

    bk::Director& director() { return stage.director(); }
    bk::Settings& settings() { return director().settings(); }

    void launch(const std::string& firstScene = "main") {
        app = std::make_unique<AppDelegate>(firstScene);
        ASSERT_TRUE(app->applicationDidFinishLaunching());
    }
    BrakkelMain* game() {
        bk::Scene* scene = director().getRunningScene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<BrakkelMain*>(scene->getChildren().front().get());
    }
    // A touch that goes down in one frame and up `heldFrames` frames later.
    void press(int id, bk::Vec2 at) {
        stage.touch(bk::TouchPhase::Began, id, at);
        stage.step();
    }
    void release(int id, bk::Vec2 at) {
        stage.touch(bk::TouchPhase::Ended, id, at);
        stage.step();
    }
    static constexpr bk::Vec2 kLeft{60, 240};
    static constexpr bk::Vec2 kRight{260, 240};

    bk::test::Stage stage;
    std::unique_ptr<AppDelegate> app;
};

}  // namespace game::test
