#pragma once
// The circle-avoiding scene launched as the first scene on a headless stage, with ring layouts
// of the test's choosing when it asks for them.
#include <string>
#include <vector>

#include "GameFixture.h"
#include "bk/Plist.h"
#include "drimble/Drimble.h"
#include "drimble/DrimbleRules.h"
#include "shared/GameRandom.h"
#include "shared/VisibleRect.h"
#include "support/files_test_util.h"

namespace drimble::test {

class DrimbleFixture : public game::test::GameFixture {
public:
    explicit DrimbleFixture(bk::Size frame = {640, 960}) : GameFixture(frame) {
        game::seedRandom(7);
    }

    // A "bk.plist" holding these layouts, found ahead of the scene's own.
    void useLayouts(const std::vector<std::string>& layouts) {
        bk::ValueVector list(layouts.begin(), layouts.end());
        bk::testing::writeFile(layoutsDir / "bk.plist", bk::writePlist(bk::Value(list)));
        director().files().addSearchPath(layoutsDir.path(), true);
    }

    // The start-up with this scene first. Launching again replaces the running scene at the end
    // of one frame, which the new scene does not take part in.
    void launchDrimble() {
        const bool replacing = director().getRunningScene() != nullptr;
        launch("drimble");
        if (replacing) stage.step();
    }
    Drimble* drimble() {
        bk::Scene* scene = director().getRunningScene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<Drimble*>(scene->getChildren().front().get());
    }

    void down(int id, bk::Vec2 at = kAnywhere) {
        stage.touch(bk::TouchPhase::Began, id, at);
        stage.step();
    }
    void up(int id, bk::Vec2 at = kAnywhere) {
        stage.touch(bk::TouchPhase::Ended, id, at);
        stage.step();
    }
    void tap(bk::Vec2 at, int id = 9) {
        down(id, at);
        up(id, at);
    }
    // Holds a finger down for `frames` frames, then lifts it.
    void runFor(int frames, int id = 0) {
        down(id);
        stage.step(frames - 1);
        up(id);
    }
    static bk::Vec2 pauseButton() {
        return {VisibleRect::right().x - 50, VisibleRect::top().y - 50};
    }
    // The pause layer's buttons, from the window's centre.
    static bk::Vec2 pauseItem(int index) {
        return VisibleRect::center() + kPauseItemOffsets[index];
    }
    // Where an end-screen button of that tag shows.
    bk::Vec2 endItem(int tag) {
        bk::Node* item = drimble()->getEndNode()->getChildByTag(kEndMenuTag)->getChildByTag(tag);
        return item->getParent()->convertToWorldSpace(item->getPosition());
    }

    int effectsPlaying(const std::string& file) {
        int n = 0;
        for (const auto& e : stage.audio().effectsNamed(file))
            n += e.state == bk::RecordingAudio::Effect::State::Playing;
        return n;
    }

    static constexpr bk::Vec2 kAnywhere{40, 330};
    bk::testing::TempDir layoutsDir;
};

}  // namespace drimble::test
