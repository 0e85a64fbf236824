#pragma once
// A main game brought to the start of play: the guide (not the cut-scene) has run, the rounds
// have begun and the first round tick is next. Small fixture patterns in tests/fixtures/rounds/
// can stand in for the real ones through a round table of the test's own.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GameFixture.h"
#include "bk/NodeGraph.h"
#include "brakkel/BrakkelRules.h"

namespace game::test {

class RoundsFixture : public GameFixture {
protected:
    explicit RoundsFixture(bk::Size frame = {640, 960}) : GameFixture(frame) {}

    void startPlay(const brakkel::RoundTable* rounds = nullptr, int lives = 0) {
        settings().setInt("out", 3);
        launch();
        director().files().addSearchPath(BK_FIXTURES_DIR "/rounds/");
        if (rounds) game()->useRoundTable(*rounds);
        if (lives > 0) game()->setLives(lives);
        stage.step();
        press(0, {160, 100});
        release(0, {160, 100});
        ASSERT_TRUE(stepUntil([this] { return game()->isRoundsStarted(); }));
    }

    // Steps frame by frame until `done` (at most `limit` frames); the frames stepped.
    int stepUntil(const std::function<bool()>& done, int limit = 60 * 60) {
        int frames = 0;
        while (!done() && frames < limit) {
            stage.step();
            ++frames;
        }
        EXPECT_TRUE(done()) << "not reached within " << limit << " frames";
        return frames;
    }

    // Patterns launched since play began.
    int launches() {
        return game()->getRoundIndex() * brakkel::kPatternsPerRound + game()->getSubRoundIndex();
    }
    // Steps until the next pattern is launched; the frames stepped.
    int untilLaunch(int limit = 60 * 10) {
        const int before = launches();
        return stepUntil([this, before] { return launches() != before; }, limit);
    }

    bk::Node* lastPattern() {
        const bk::RefList<bk::Node>& patterns = game()->getActivePatterns();
        return patterns.empty() ? nullptr : patterns.back();
    }
    static std::string fileOf(const bk::Node* pattern) {
        const auto* root = dynamic_cast<const bk::NodeGraphRoot*>(pattern);
        return root ? root->getFileName() : std::string();
    }

    // A table whose every launch is `file` (gold launches too).
    static brakkel::RoundTable onlyPattern(const std::string& file) {
        return {std::vector<brakkel::PatternList>(11, {file}), {file}};
    }

    // The test's own round table: the scene keeps a pointer to it.
    brakkel::RoundTable table;
};

}  // namespace game::test
