// The one-dot scene's colour marks: a shape over each kind of dot (red a cross, green a ring,
// blue a bar) when the switch is on, following what the dot is while the all-blue skill runs,
// and play that is the same frame by frame with and without them.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "autoplay/Autoplay.h"
#include "bk/Renderer.h"
#include "pellix/PellixMarks.h"
#include "shared/ColourMarks.h"
#include "shared/SettingsKeys.h"
#include "test_pellix_fixture.h"

using namespace bk;
using namespace pellix;
using pellix::test::Dot;
using pellix::test::PellixFixture;

namespace {

const char* kindName(DotKind kind) {
    switch (kind) {
        case DotKind::Red:
            return "red";
        case DotKind::Blue:
            return "blue";
        case DotKind::Green:
            return "green";
        case DotKind::Collected:
            break;
    }
    return "collected";
}

// The marks of the oldest segment, in its dots' order.
std::vector<PellixMarks::Mark> firstSegmentMarks(PellixMain* game, std::size_t dots) {
    std::vector<PellixMarks::Mark> all = game->getColourMarks()->marks();
    if (all.size() > dots) all.resize(dots);
    return all;
}

std::string kinds(const std::vector<PellixMarks::Mark>& marks) {
    std::string out;
    for (const auto& m : marks) out += std::string(out.empty() ? "" : " ") + kindName(m.kind);
    return out;
}

bool nearWhite(Color4B c) {
    return c.r > 215 && c.g > 215 && c.b > 215;
}

}  // namespace

class PellixMarksTest : public PellixFixture {
protected:
    explicit PellixMarksTest(Size frame = {640, 960}) : PellixFixture(frame) {
        game::setColourMarksForRun(false);
    }
    ~PellixMarksTest() override {
        game::setColourMarksForRun(false);
        director().setRenderer(nullptr);
    }

    // Draws the running scene as the host does after each frame.
    void draw() {
        if (!renderer) {
            renderer = Renderer::createOffscreen(director().getFrameSize(),
                                                 Renderer::Backend::Software);
            ASSERT_NE(renderer, nullptr);
            director().setRenderer(renderer.get());
        }
        renderer->beginFrame();
        director().drawScene(*renderer);
        renderer->endFrame();
    }

    std::unique_ptr<Renderer> renderer;
};

TEST_F(PellixMarksTest, OnlyWhenSwitchedOnAndTheRunsSwitchIsNotStored) {
    EXPECT_EQ(open()->getColourMarks(), nullptr) << "off by default";

    game::setColourMarksForRun(true);
    PellixMain* game = open();
    ASSERT_NE(game->getColourMarks(), nullptr);
    EXPECT_EQ(game->getColourMarks()->getLocalZOrder(), kColourMarksZ);
    EXPECT_FALSE(settings().hasKey(game::kColourMarksKey));

    game::setColourMarksForRun(false);
    settings().setBool(game::kColourMarksKey, true);
    EXPECT_NE(open()->getColourMarks(), nullptr) << "the stored switch";
}

// Each kind's mark over its dot, in the list and on the screen: a white stroke where the mark's
// shape has one (the cross's and the bar's middle, the ring's rim), the dot's colour without it.
TEST_F(PellixMarksTest, EachKindOfDotShowsItsOwnShape) {
    writeMode("three.ccbi", {{'r', -100, 0}, {'g', -40, 0}, {'b', 60, 0}}, false);
    struct Probe {
        DotKind kind;
        Vec2 dot, offset;
    };
    const Probe probes[] = {{DotKind::Red, {60, 380}, {0, 0}},
                            {DotKind::Green, {120, 380}, {6.3f, 0}},
                            {DotKind::Blue, {220, 380}, {4, 0}}};
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "marks on" : "marks off");
        settings().setBool(game::kColourMarksKey, on);
        PellixMain* game = open({{"three.ccbi", 200}});
        stage.step();
        // The first segment is brought down beside the player, clear of it and of the logo.
        game->getSegments().front()->setPositionY(380);
        stage.step();
        draw();
        if (on) {
            const auto marks = firstSegmentMarks(game, 3);
            ASSERT_EQ(kinds(marks), "red green blue");
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_NEAR(marks[i].at.distance(probes[i].dot), 0, 0.01f) << i;
                EXPECT_EQ(marks[i].opacity, 255);
            }
        }
        for (const Probe& p : probes) {
            const Color4B c = renderer->readPixel(p.dot + p.offset);
            EXPECT_EQ(nearWhite(c), on)
                << kindName(p.kind) << ": " << int(c.r) << "," << int(c.g) << "," << int(c.b);
        }
    }
}

// A red dot's mark turns to the blue one's while the skill runs, and after it either back (a
// segment far up) or stays (a one-child segment, whose dots stay blue for good). Green and blue
// keep theirs. A collected dot shows no mark, and a dot fading out at game over takes its mark
// along.
TEST_F(PellixMarksTest, AMarkFollowsWhatItsDotIsThroughTheSkill) {
    struct Case {
        bool contained;
        const char* after;
    };
    for (const Case& c : {Case{false, "red green blue red"}, Case{true, "blue green blue blue"}}) {
        SCOPED_TRACE(c.contained ? "one-child segment" : "dots under the segment");
        game::setColourMarksForRun(true);
        writeMode("mixed.ccbi", {{'r', -120, 0}, {'g', -80, 0}, {'b', -40, 0}, {'r', 0, 0}},
                  c.contained);
        PellixMain* game = open({{"mixed.ccbi", 200}});
        stage.step();
        EXPECT_EQ(kinds(firstSegmentMarks(game, 4)), "red green blue red");
        game->startSkillAllBlueWithDuration(3);
        EXPECT_EQ(kinds(firstSegmentMarks(game, 4)), "blue green blue blue");
        stage.step(60);
        EXPECT_EQ(kinds(firstSegmentMarks(game, 4)), "blue green blue blue");
        ASSERT_TRUE(stepUntil([&] { return !game->getIsSkillActive(); }, 200));
        stage.step();
        EXPECT_EQ(kinds(firstSegmentMarks(game, 4)), c.after);
    }

    writeMode("path.ccbi", {{'b', pellix::test::kInPath, 0}, {'r', -120, 0}}, false);
    PellixMain* game = open({{"path.ccbi", 100}});
    startRun();
    Node* blue = dotContainerOf(game->getSegments().front())->getChildren().front().get();
    ASSERT_TRUE(stepUntil([&] { return blue->getTag() == kCollectedTag; }));
    stage.step();
    for (const auto& m : game->getColourMarks()->marks())
        EXPECT_GT(m.at.distance(worldOf(blue)), 1) << "the collected dot's mark is gone";

    game->getSegments().front()->setPositionY(380);
    Node* red = dotContainerOf(game->getSegments().front())->getChildren().back().get();
    red->setPosition({game->getPlayerNode()->getPositionX() - 160, 220 - 380});
    ASSERT_TRUE(stepUntil([&] { return game->getIsGameOver(); }, 5));
    stage.step(12);  // past the first segment's delay, into its fade
    ASSERT_FALSE(game->getColourMarks()->marks().empty());
    const uint8_t fading = game->getColourMarks()->marks().front().opacity;
    EXPECT_TRUE(fading > 0 && fading < 255) << "fading with the dots: " << int(fading);
    stage.step(120);
    EXPECT_TRUE(game->getColourMarks()->marks().empty()) << "gone with the dots";
}

// The same seed and the same fingers play the same run with and without marks: every frame's
// score, speed, skill, segments and player position, the sounds, the log and the settings.
class PellixMarksPlay : public PellixMarksTest {
protected:
    PellixMarksPlay() : PellixMarksTest({160, 240}) {}

    struct Run {
        std::vector<std::string> frames;
        std::vector<std::string> audio, log;
        std::string settings;
        std::vector<std::string> messages;
        bool skill = false, over = false;
        int score = 0;
    };

    // `weave`: one finger sweeps across until the run ends; else the scene's bot plays.
    Run play(bool marks, bool weave, int frames) {
        Run run;
        draw();  // the renderer first, so its log line is in neither run
        game::seedRandom(11);
        director().device().seed = 11u;
        settings().setBool(game::kColourMarksKey, marks);
        settings().setInt(game::kSideBestKey, 0);  // each run a first run
        PellixMain* game = open();
        EXPECT_EQ(game->getColourMarks() != nullptr, marks);
        stage.clearLog();
        autoplay::Player bot;
        for (int f = 0; f < frames; ++f) {
            if (weave) {
                const Vec2 at{174 + 100 * std::sin(f / 40.0f), 150};
                stage.touch(f == 0 ? TouchPhase::Began : TouchPhase::Moved, 0, at);
            } else {
                for (const autoplay::TouchOut& t : bot.frame()) stage.touch(t.phase, t.id, t.at);
            }
            stage.step();
            draw();
            std::ostringstream line;
            line << f << " " << game->getScore() << " " << game->getScrollSpeed() << " "
                 << game->getIsSkillActive() << " " << game->getIsGameOver() << " "
                 << game->getSegmentCount() << " " << game->getComboPoints() << " "
                 << game->getPlayerNode()->getPositionX();
            run.frames.push_back(line.str());
            run.skill = run.skill || game->getIsSkillActive();
        }
        run.over = game->getIsGameOver();
        run.score = game->getScore();
        // Without the effects' ids, which count on from the run before.
        for (std::string call : stage.audio().calls())
            run.audio.push_back(call.substr(0, call.find(" id=")));
        run.log = stage.logLines();
        for (const auto& m : stage.platform().messages()) run.messages.push_back(m.name);
        run.settings = std::to_string(settings().getInt(game::kSideBestKey, -1)) + " " +
                       std::to_string(settings().getBool(game::kMusicOnKey, true)) + " " +
                       std::to_string(settings().getBool(game::kSoundOnKey, true));
        stage.audio().clear();
        stage.platform().clear();
        return run;
    }
};

TEST_F(PellixMarksPlay, TheSameFingersPlayTheSameRunWithAndWithoutMarks) {
    struct Case {
        const char* name;
        bool weave;
        int frames;
    };
    for (const Case& c : {Case{"the bot", false, 1800}, Case{"a weaving finger", true, 900}}) {
        SCOPED_TRACE(c.name);
        const Run plain = play(false, c.weave, c.frames);
        const Run marked = play(true, c.weave, c.frames);
        EXPECT_GT(plain.score + plain.over, 0) << "something happened";
        EXPECT_EQ(plain.over, c.weave) << "only the finger runs into red";
        EXPECT_EQ(plain.skill, !c.weave) << "the bot fills the meter";
        ASSERT_EQ(plain.frames.size(), marked.frames.size());
        for (std::size_t i = 0; i < plain.frames.size(); ++i)
            ASSERT_EQ(plain.frames[i], marked.frames[i]) << "frame " << i;
        EXPECT_EQ(plain.audio, marked.audio);
        EXPECT_EQ(plain.messages, marked.messages);
        EXPECT_EQ(plain.log, marked.log);
        EXPECT_EQ(plain.settings, marked.settings);
    }
}
