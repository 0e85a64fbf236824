// The one-dot scene's colour marks: a shape over each kind of dot (red a cross, green a ring,
// blue a bar) when the switch is on, following what the dot is while the all-blue skill runs,
// and play that is the same frame by frame with and without them.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../tools/ColourVision.h"
#include "autoplay/Autoplay.h"
#include "bk/Renderer.h"
#include "pellix/PellixMarks.h"
#include "shared/ColourMarks.h"
#include "shared/SettingsKeys.h"
#include "shared/VisibleRect.h"
#include "support/RunHost.h"
#include "support/files_test_util.h"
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
            renderer =
                Renderer::createOffscreen(director().getFrameSize(), Renderer::Backend::Software);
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

// The guide at the first touch shows each kind with its mark, so the shapes are learnt there;
// without marks its dots stay plain.
TEST_F(PellixMarksTest, TheGuideShowsEachKindWithItsMark) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "marks on" : "marks off");
        game::setColourMarksForRun(on);
        PellixMain* game = open();
        startRun();
        ASSERT_NE(game->getGuideNode(), nullptr);
        const std::pair<int, DotKind> samples[] = {{kGuideRedTag, DotKind::Red},
                                                   {kGuideBlueTag, DotKind::Blue},
                                                   {kGuideGreenTag, DotKind::Green}};
        for (const auto& [tag, kind] : samples) {
            Node* sample = game->getGuideNode()->getChildByTag(tag);
            ASSERT_NE(sample, nullptr) << tag;
            if (!on) {
                EXPECT_EQ(sample->getChildrenCount(), 0u);
                continue;
            }
            ASSERT_EQ(sample->getChildrenCount(), 1u) << kindName(kind);
            auto* mark = dynamic_cast<Sprite*>(sample->getChildren().front().get());
            ASSERT_NE(mark, nullptr);
            EXPECT_EQ(mark->getTexture(), game->getColourMarks()->pictureOf(kind)->getTexture())
                << kindName(kind);
            EXPECT_EQ(mark->getPosition(), (Vec2{sample->getContentSize().width / 2,
                                                 sample->getContentSize().height / 2}));
        }
        if (!on) continue;
        stage.step(10);  // the guide is fading in: its marks with it
        Node* red = game->getGuideNode()->getChildByTag(kGuideRedTag);
        const uint8_t shown = red->getChildren().front()->getDisplayedOpacity();
        EXPECT_EQ(shown, red->getDisplayedOpacity());
        EXPECT_TRUE(shown > 0 && shown < 255) << int(shown);
    }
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

// --- through a red-green colour blindness simulation
// ----------------------------------------------

namespace {

// The shapes of the three marks (pelx_mark_*.svg) in points from the dot's centre: where each
// one's white stroke lies.
double segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a, ap = p - a;
    const double t =
        std::clamp((ap.x * ab.x + ap.y * ab.y) / double(ab.x * ab.x + ab.y * ab.y), 0.0, 1.0);
    return std::hypot(ap.x - t * ab.x, ap.y - t * ab.y);
}

bool inShape(DotKind kind, Vec2 p) {
    switch (kind) {
        case DotKind::Red:
            return std::min(segmentDistance(p, {-4.5f, -4.5f}, {4.5f, 4.5f}),
                            segmentDistance(p, {4.5f, -4.5f}, {-4.5f, 4.5f})) <= 1.4;
        case DotKind::Green:
            return std::fabs(std::hypot(p.x, p.y) - 6.3) <= 1.3;
        case DotKind::Blue:
            return segmentDistance(p, {-5.5f, 0}, {5.5f, 0}) <= 1.4;
        case DotKind::Collected:
            break;
    }
    return false;
}

// A frame read back: RGBA rows top-down, `scale` pixels per point.
struct Shot {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    float scale = 1;

    colourvision::Rgb at(Vec2 point) const {
        const int x = std::clamp(static_cast<int>(point.x * scale), 0, width - 1);
        const int y = std::clamp(static_cast<int>(height - point.y * scale), 0, height - 1);
        const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // How well the white pixels round `centre` match each mark's shape (intersection over
    // union), by kind: Red, Blue, Green.
    std::array<double, 3> shapeMatch(Vec2 centre) const {
        const DotKind kinds[3] = {DotKind::Red, DotKind::Blue, DotKind::Green};
        std::array<int, 3> both{}, either{};
        const float reach = 9;
        for (float y = centre.y - reach; y <= centre.y + reach; y += 1 / scale) {
            for (float x = centre.x - reach; x <= centre.x + reach; x += 1 / scale) {
                const colourvision::Rgb c = at({x, y});
                const bool white = std::min({c.r, c.g, c.b}) >= 200;
                for (int k = 0; k < 3; ++k) {
                    const bool shape = inShape(kinds[k], {x - centre.x, y - centre.y});
                    both[k] += white && shape;
                    either[k] += white || shape;
                }
            }
        }
        std::array<double, 3> match{};
        for (int k = 0; k < 3; ++k) match[k] = either[k] ? double(both[k]) / either[k] : 0;
        return match;
    }
};

int kindIndex(DotKind kind) {
    return kind == DotKind::Red ? 0 : kind == DotKind::Blue ? 1 : 2;
}

}  // namespace

class PellixMarksVision : public PellixMarksTest, public ::testing::WithParamInterface<Size> {
protected:
    PellixMarksVision() : PellixMarksTest(GetParam()) {}

    Shot shoot(bool marks) {
        settings().setBool(game::kColourMarksKey, marks);
        PellixMain* game = open({{"row.ccbi", 200}});
        stage.step();
        game->getSegments().front()->setPositionY(VisibleRect::top().y - 110);
        stage.step();
        draw();
        Shot shot;
        shot.rgba = renderer->readFrame();
        shot.width = static_cast<int>(renderer->pixelSize().width);
        shot.height = static_cast<int>(renderer->pixelSize().height);
        shot.scale = director().getCanvasScale();
        return shot;
    }

    // BK_MARKS_SHOTS=DIR keeps the pictures for looking at.
    static void keep(const Shot& shot, const std::string& name) {
        const char* dir = std::getenv("BK_MARKS_SHOTS");
        if (!dir || !*dir) return;
        Shot copy = shot;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
            copy.rgba.data(), copy.width, copy.height, 32, copy.width * 4, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(IMG_SavePNG(s, (std::string(dir) + "/" + name).c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
    }
};

// Without marks the red and the green dots take one hue for a viewer with deuteranopia or
// protanopia (only blue stays apart); with them each dot still shows its own shape.
TEST_P(PellixMarksVision, MarksKeepTheKindsApartWhereRedAndGreenLookAlike) {
    const std::vector<Dot> row = {{'r', -125, 0}, {'g', -75, 0}, {'b', -25, 0},
                                  {'r', 25, 0},   {'g', 75, 0},  {'b', 125, 0}};
    writeMode("row.ccbi", row, false);
    const Shot plain = shoot(false), marked = shoot(true);
    const std::string size =
        std::to_string(int(GetParam().width)) + "x" + std::to_string(int(GetParam().height));
    keep(plain, size + "-plain.png");
    keep(marked, size + "-marks.png");
    const float y = VisibleRect::top().y - 110;
    const auto body = [&](const Shot& s, std::size_t i) {
        return s.at({160 + row[i].x, y - 8.5f});  // below the centre: clear of star and shine
    };
    EXPECT_GT(colourvision::hueDistance(body(plain, 0), body(plain, 1)), 90);

    for (const auto d :
         {colourvision::Deficiency::Deuteranopia, colourvision::Deficiency::Protanopia}) {
        SCOPED_TRACE(colourvision::nameOf(d));
        Shot seenPlain = plain, seenMarked = marked;
        colourvision::simulate(seenPlain.rgba.data(), seenPlain.rgba.size() / 4, d);
        colourvision::simulate(seenMarked.rgba.data(), seenMarked.rgba.size() / 4, d);
        keep(seenPlain, size + "-plain-" + colourvision::nameOf(d) + ".png");
        keep(seenMarked, size + "-marks-" + colourvision::nameOf(d) + ".png");

        EXPECT_LT(colourvision::hueDistance(body(seenPlain, 0), body(seenPlain, 1)), 10)
            << "red and green collapse";
        EXPECT_GT(colourvision::hueDistance(body(seenPlain, 0), body(seenPlain, 2)), 120);

        for (std::size_t i = 0; i < row.size(); ++i) {
            const DotKind kind = row[i].kind == 'r'   ? DotKind::Red
                                 : row[i].kind == 'g' ? DotKind::Green
                                                      : DotKind::Blue;
            const auto match = seenMarked.shapeMatch({160 + row[i].x, y});
            const int want = kindIndex(kind);
            std::ostringstream scores;
            scores << kindName(kind) << " at " << row[i].x << ": cross " << match[0] << ", bar "
                   << match[1] << ", ring " << match[2];
            EXPECT_GT(match[want], 0.5) << scores.str();
            for (int k = 0; k < 3; ++k) {
                if (k == want) continue;
                EXPECT_LT(match[k], match[want] - 0.2) << scores.str();
            }
            const auto without = seenPlain.shapeMatch({160 + row[i].x, y});
            EXPECT_LT(without[want], 0.5) << "no shape without marks: " << kindName(kind);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, PellixMarksVision,
                         ::testing::Values(Size{640, 960}, Size{1080, 2340}),
                         [](const ::testing::TestParamInfo<Size>& screen) {
                             return std::to_string(int(screen.param.width)) + "x" +
                                    std::to_string(int(screen.param.height));
                         });

#ifdef BK_HOST_BINARY

// The host's --colour-marks: the same touch script gives the same log, sounds, messages and
// saved settings as without it (settings.json gains no key), and only the pictures differ.
TEST(PellixMarksHost, ColourMarksFromTheCommandLineChangeOnlyThePictures) {
    bk::testing::TempDir dir;
    std::ostringstream script;
    script << "30 down 0 170 150\n";
    for (int i = 0; i < 400; ++i)
        script << 31 + i << " move 0 " << 160 + 120 * std::sin(i / 25.0) << " 150\n";
    script << "431 up 0 160 150\n460 down 1 70 130\n462 up 1 70 130\n";
    bk::testing::writeFile(dir / "touches.txt", script.str());

    struct Output {
        std::string log, settings, messages;
        std::string shot;
    };
    const auto runWith = [&](const std::string& name, bool marks) {
        const std::string run = dir / name;
        std::filesystem::create_directories(run);
        std::vector<std::string> args = {"--headless",
                                         "--scene",
                                         "pellix",
                                         "--frames",
                                         "480",
                                         "--seed",
                                         "7",
                                         "--data",
                                         run + "/data",
                                         "--input",
                                         dir / "touches.txt",
                                         "--messages",
                                         run + "/messages.txt",
                                         "--log",
                                         run + "/log.txt",
                                         "--shot",
                                         "275:" + run + "/shot.png"};
        if (marks) args.push_back("--colour-marks");
        const bk::testing::Ended host =
            bk::testing::run(bk::testing::hostLaunch(args, run + "/out.txt"));
        EXPECT_TRUE(host.ok()) << host << "\n" << bk::testing::readFile(run + "/out.txt");
        // The run's own folder named in a line is the one difference allowed.
        const auto same = [&](std::string text) {
            for (std::size_t at; (at = text.find(run)) != std::string::npos;)
                text.replace(at, run.size(), "RUN");
            return text;
        };
        return Output{same(bk::testing::readFile(run + "/log.txt")),
                      bk::testing::readFile(run + "/data/settings.json"),
                      same(bk::testing::readFile(run + "/messages.txt")),
                      bk::testing::readFile(run + "/shot.png")};
    };
    const Output plain = runWith("plain", false), marked = runWith("marked", true);
    EXPECT_NE(plain.log.find("pellix: red dot hit, score "), std::string::npos) << plain.log;
    EXPECT_EQ(plain.log, marked.log);
    EXPECT_EQ(plain.settings, marked.settings);
    EXPECT_EQ(marked.settings.find(game::kColourMarksKey), std::string::npos);
    EXPECT_EQ(plain.messages, marked.messages);
    ASSERT_FALSE(plain.shot.empty());
    EXPECT_TRUE(plain.shot != marked.shot) << "the marks are drawn";
}

#endif
