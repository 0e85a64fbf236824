// The line-following scene on a headless stage: its layout, the path, the off-path rule read
// from real drawn frames, the score, the touch pad and the platform test button.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "GameFixture.h"
#include "bk/Menu.h"
#include "bk/Renderer.h"
#include "bk/Texture.h"
#include "shared/GameRandom.h"
#include "support/files_test_util.h"
#include "tundrel/TundrelMain.h"
#include "tundrel/TundrelRules.h"

using namespace bk;
using game::test::GameFixture;

namespace {

std::string pictureOf(const Node* node) {
    const auto* sprite = dynamic_cast<const Sprite*>(node);
    if (!sprite || !sprite->getTexture()) return "";
    const std::string& path = sprite->getTexture()->path();
    const std::size_t at = path.find("resources-iphonehd/");
    return at == std::string::npos ? path : path.substr(at + 19);
}

class TundrelTest : public GameFixture {
protected:
    explicit TundrelTest(Size frame = {640, 960}) : GameFixture(frame) {}

    void start() {
        launch("tundrel");
        ASSERT_NE(scene(), nullptr);
    }
    // A new scene in place of the running one.
    void restart() {
        director().replaceScene(TundrelMain::scene());
        stage.step();
    }
    TundrelMain* scene() {
        Scene* running = director().getRunningScene();
        if (!running || running->getChildren().empty()) return nullptr;
        return dynamic_cast<TundrelMain*>(running->getChildren().front().get());
    }
    // Each frame drawn after it runs, as the host does (the software renderer: the quickest here).
    void useRenderer() {
        renderer =
            Renderer::createOffscreen(director().getFrameSize(), Renderer::Backend::Software);
        ASSERT_NE(renderer, nullptr);
        director().setRenderer(renderer.get());
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            stage.step();
            if (!renderer) continue;
            renderer->beginFrame();
            director().drawScene(*renderer);
            renderer->endFrame();
        }
    }
    Vec2 pad() { return scene()->getTouchPad()->getPosition(); }
    void touch(TouchPhase phase, float x, int id = 3) { stage.touch(phase, id, {x, pad().y}); }
    // Steps until the off-path count reaches `count` (at most 20 frames).
    void framesUntilOff(int count) {
        for (int i = 0; i < 20 && scene()->getOffLineFrames() < count; ++i) frames();
        ASSERT_EQ(scene()->getOffLineFrames(), count);
    }
    bool dotIsRed() { return scene()->getPlayerDot()->getColor() == Color3B(255, 0, 0); }

    ~TundrelTest() override { director().setRenderer(nullptr); }
    std::unique_ptr<Renderer> renderer;
};

class TundrelLayout : public TundrelTest, public ::testing::WithParamInterface<Size> {
protected:
    TundrelLayout() : TundrelTest(GetParam()) {}
};

TEST_P(TundrelLayout, AfterConstruction) {
    settings().setInt("best", 42);
    start();
    TundrelMain* s = scene();
    const Size win = director().getWinSize();
    EXPECT_FALSE(s->hasStarted());
    EXPECT_FALSE(s->hasEnded());
    EXPECT_FLOAT_EQ(s->getScrollSpeed(), 300);
    EXPECT_EQ(s->getPathPieces(), nullptr);

    const Sprite* pad = s->getTouchPad();
    const float hPad = pad->getContentSize().height;
    EXPECT_GT(hPad, 0);
    EXPECT_EQ(pad->getPosition(), Vec2(win.width / 2, hPad / 2 + 100));
    EXPECT_FLOAT_EQ(pad->getBoundingBox().minY(), 100);
    EXPECT_EQ(pad->getLocalZOrder(), 5);
    const Sprite* dot = s->getPlayerDot();
    EXPECT_EQ(dot->getPosition(), Vec2(win.width / 2, 100 + hPad + 200));
    EXPECT_EQ(dot->getLocalZOrder(), 5);
    EXPECT_EQ(pictureOf(pad), "other/TouchPad.png");
    EXPECT_EQ(pictureOf(dot), "other/player_green_dot.png");

    // The white ground, the score bar and the black band, by their z.
    std::map<int, const ColorLayer*> layers;
    for (const Ref<Node>& child : s->getChildren()) {
        if (auto* layer = dynamic_cast<const ColorLayer*>(child.get()))
            layers[layer->getLocalZOrder()] = layer;
    }
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[-1]->getColor(), Color3B::white());
    EXPECT_EQ(layers[-1]->getContentSize(), win);
    EXPECT_EQ(layers[5]->getPosition(), Vec2(0, win.height - 100));
    EXPECT_EQ(layers[5]->getContentSize(), Size(win.width, 100));
    EXPECT_EQ(layers[5]->getOpacity(), 150);
    EXPECT_EQ(layers[4]->getColor(), Color3B::black());
    EXPECT_EQ(layers[4]->getContentSize(), Size(win.width, 280));

    const LabelSystem* score = s->getScoreLabel();
    EXPECT_EQ(score->getParent(), layers[5]);
    EXPECT_EQ(score->getString(), "0");
    EXPECT_FLOAT_EQ(score->getFontSize(), 60);
    EXPECT_EQ(score->getPosition(), Vec2(win.width / 2, 50));
    EXPECT_EQ(score->getOpacity(), 200);
    const LabelSystem* best = s->getBestLabel();
    EXPECT_EQ(best->getString(), "BEST:42");
    EXPECT_EQ(best->getPosition(), Vec2(win.width / 2, 10));

    const MenuItemImage* button = s->getTestButton();
    EXPECT_EQ(button->getPosition(), Vec2(50, 50));
    EXPECT_EQ(button->getParent()->getPosition(), Vec2(win.width / 2, win.height / 2));
    EXPECT_EQ(button->getParent()->getLocalZOrder(), 99);
    EXPECT_TRUE(director().platform().hasCallback("callBackFromNative"));
}

INSTANTIATE_TEST_SUITE_P(Screens, TundrelLayout,
                         ::testing::Values(Size{640, 960}, Size{1080, 2340}),
                         [](const ::testing::TestParamInfo<Size>& screen) {
                             return std::to_string(int(screen.param.width)) + "x" +
                                    std::to_string(int(screen.param.height));
                         });

TEST_F(TundrelTest, PathStandsOnThePadAndStacksUpToFivePiecesWithoutGaps) {
    start();
    frames();
    const RefList<Sprite>* pieces = scene()->getPathPieces();
    ASSERT_NE(pieces, nullptr);
    ASSERT_EQ(pieces->size(), 2u);  // the first piece and one drawn at random
    const Sprite* first = pieces->front();
    EXPECT_EQ(pictureOf(first), "other/path0.png");
    EXPECT_EQ(first->getLocalZOrder(), 1);
    EXPECT_FLOAT_EQ(first->getBoundingBox().minY(),
                    scene()->getTouchPad()->getBoundingBox().maxY());
    EXPECT_GE(first->getBoundingBox().maxY(), scene()->getPlayerDot()->getPositionY() + 20);

    frames(3);
    ASSERT_EQ(pieces->size(), 5u);
    frames(5);
    ASSERT_EQ(pieces->size(), 5u);
    for (std::size_t i = 1; i < pieces->size(); ++i) {
        const Sprite* piece = pieces->at(i);
        EXPECT_THAT(pictureOf(piece),
                    ::testing::MatchesRegex("other/path([1-9]|1[0-9]|2[0-3])\\.png"));
        EXPECT_FLOAT_EQ(piece->getBoundingBox().minY(), pieces->at(i - 1)->getBoundingBox().maxY());
        EXPECT_FLOAT_EQ(piece->getPositionX(), 160);
    }
    // Still standing before the first touch.
    EXPECT_FLOAT_EQ(first->getBoundingBox().minY(),
                    scene()->getTouchPad()->getBoundingBox().maxY());
}

// Left in the scene below the window, the pieces would pile up for as long as the scene runs.
TEST_F(TundrelTest, TenMinutesOfPlayKeepOnlyAHandfulOfPieces) {
    useRenderer();
    start();
    // Ended at once on the snow: the path scrolls on all the same, and the frozen score spares
    // the test 6,000 renderings of its label. Later frames are not drawn; the renderer's picture
    // cache spares decoding each piece again.
    touch(TouchPhase::Began, 20);
    frames(8);
    ASSERT_TRUE(scene()->hasEnded());
    const std::size_t before = scene()->getChildrenCount();
    stage.step(36000);
    EXPECT_LE(scene()->getPathPieces()->size(), 5u);
    EXPECT_LE(scene()->getChildrenCount(), before);
    // Every piece still held reaches into the window, and the stack still covers it.
    float top = 0;
    for (const Ref<Sprite>& piece : *scene()->getPathPieces()) {
        EXPECT_GE(piece->getBoundingBox().maxY(), -300.0f / 60);
        top = std::max(top, piece->getBoundingBox().maxY());
    }
    EXPECT_GT(top, director().getWinSize().height);
}

TEST_F(TundrelTest, WithoutADrawnFrameTheDotStaysAsItIsAndItIsLoggedOnce) {
    start();
    touch(TouchPhase::Began, 10);  // far off the path
    frames(30);
    EXPECT_FALSE(scene()->hasEnded());
    EXPECT_FALSE(dotIsRed());
    EXPECT_EQ(scene()->getOffLineFrames(), 0);
    const auto said = std::count_if(
        stage.logLines().begin(), stage.logLines().end(),
        [](const std::string& l) { return l.find("no drawn frame") != std::string::npos; });
    EXPECT_EQ(said, 1);
}

// The whole test stays on the first piece, whose river runs straight up through x 160.
TEST_F(TundrelTest, FiveFramesOffThePathAreForgivenTheSixthEndsTheRun) {
    const bk::testing::TempDir folder;
    director().setSettings(std::make_unique<Settings>(folder.path()));
    settings().setInt("best", 1);
    useRenderer();
    start();
    frames(2);
    touch(TouchPhase::Began, 160);
    frames(18);  // three tenths
    EXPECT_FALSE(dotIsRed());
    EXPECT_EQ(scene()->getOffLineFrames(), 0);

    touch(TouchPhase::Moved, 20);
    framesUntilOff(5);
    EXPECT_FALSE(dotIsRed());
    touch(TouchPhase::Moved, 160);
    frames();
    EXPECT_EQ(scene()->getOffLineFrames(), 0);
    EXPECT_FALSE(scene()->hasEnded());

    touch(TouchPhase::Moved, 300);
    framesUntilOff(5);
    EXPECT_FALSE(dotIsRed());
    frames();
    EXPECT_EQ(scene()->getOffLineFrames(), 6);
    EXPECT_TRUE(dotIsRed());
    EXPECT_TRUE(scene()->hasEnded());
    const int score = scene()->getScore();
    EXPECT_GE(score, 3);
    EXPECT_EQ(Settings(folder.path()).getInt("best", 0), score);  // already on disk
    EXPECT_EQ(scene()->getBestLabel()->getString(), "BEST:1");

    // Over: back on the river the dot shows its own colours again; the score stays frozen while
    // the path scrolls on.
    touch(TouchPhase::Moved, 160);
    frames(2);
    EXPECT_FALSE(dotIsRed());
    const float y = scene()->getPathPieces()->back()->getPositionY();
    frames(30);
    EXPECT_EQ(scene()->getScore(), score);
    EXPECT_LT(scene()->getPathPieces()->back()->getPositionY(), y);
    EXPECT_EQ(Settings(folder.path()).getInt("best", 0), score);
}

TEST_F(TundrelTest, ARunEndingAtOrBelowTheBestLeavesItAlone) {
    struct Case {
        bool touchFirst;
        int best;
    };
    useRenderer();
    start();
    for (const Case c : {Case{false, 0}, Case{false, 5}, Case{true, 1000}}) {
        SCOPED_TRACE(c.best);
        settings().setInt("best", c.best);
        restart();
        frames(2);
        if (c.touchFirst) {
            touch(TouchPhase::Began, 20);
        } else {
            // Off the path before the first touch: the run ends before it starts.
            scene()->getPlayerDot()->setPositionX(20);
        }
        framesUntilOff(6);
        EXPECT_TRUE(scene()->hasEnded());
        EXPECT_EQ(scene()->hasStarted(), c.touchFirst);
        if (!c.touchFirst) {
            EXPECT_EQ(scene()->getScore(), 0);
        }
        EXPECT_EQ(settings().getInt("best", -1), c.best);
        touch(TouchPhase::Ended, 20);
    }
}

TEST_F(TundrelTest, ScoreCountsTenthsOfASecondOfPlay) {
    start();
    frames(60);
    EXPECT_EQ(scene()->getScore(), 0);  // not started
    touch(TouchPhase::Began, 160);
    frames(61);
    EXPECT_EQ(scene()->getScore(), 10);
    EXPECT_EQ(scene()->getScoreLabel()->getString(), "10");
    frames(60 * 3);
    EXPECT_EQ(scene()->getScore(), 40);
    EXPECT_EQ(scene()->getScoreLabel()->getString(), "40");
}

TEST_F(TundrelTest, OnlyTouchesThatBeginOnThePadMoveTheDot) {
    start();
    const float y = scene()->getPlayerDot()->getPositionY();
    // Begins above the pad, then slides onto it: ignored.
    stage.touch(TouchPhase::Began, 1, {100, 300});
    frames();
    stage.touch(TouchPhase::Moved, 1, {100, pad().y});
    frames();
    EXPECT_FALSE(scene()->hasStarted());
    EXPECT_FLOAT_EQ(scene()->getPlayerDot()->getPositionX(), 160);
    stage.touch(TouchPhase::Ended, 1, {100, pad().y});

    touch(TouchPhase::Began, 120, 2);
    frames();
    EXPECT_TRUE(scene()->hasStarted());
    EXPECT_EQ(scene()->getPlayerDot()->getPosition(), Vec2(120, y));
    // Off the pad the dot waits where it was; back on it, it follows again.
    stage.touch(TouchPhase::Moved, 2, {200, 400});
    frames();
    EXPECT_FLOAT_EQ(scene()->getPlayerDot()->getPositionX(), 120);
    touch(TouchPhase::Moved, 190, 2);
    frames();
    EXPECT_EQ(scene()->getPlayerDot()->getPosition(), Vec2(190, y));
}

TEST_F(TundrelTest, TestButtonSaysHeyAndSendsPopWindow) {
    start();
    frames();
    const MenuItemImage* button = scene()->getTestButton();
    const Vec2 at = button->getParent()->convertToWorldSpace(button->getPosition());
    stage.touch(TouchPhase::Began, 4, at);
    frames();
    stage.touch(TouchPhase::Ended, 4, at);
    frames();
    EXPECT_TRUE(stage.logged("hey"));
    ASSERT_EQ(stage.platform().messages().size(), 1u);
    EXPECT_EQ(stage.platform().messages()[0].name, "popWindow");
    EXPECT_FALSE(stage.platform().messages()[0].params.has_value());
    EXPECT_FALSE(scene()->hasStarted());
}

TEST_F(TundrelTest, EachCallbackGrowsTheButtonUntilItWouldNoLongerFit) {
    start();
    MenuItemImage* button = scene()->getTestButton();
    ASSERT_TRUE(director().platform().invoke("callBackFromNative", MessageParams{{"x", "1"}}));
    frames(30);
    EXPECT_FLOAT_EQ(button->getScale(), 1.4f);
    director().platform().invoke("callBackFromNative");
    frames(30);
    EXPECT_NEAR(button->getScale(), 1.96f, 1e-5);

    // One during a growth starts from where that growth had got to.
    director().platform().invoke("callBackFromNative");
    frames(12);  // halfway
    const float reached = button->getScale();
    EXPECT_GT(reached, 1.96f);
    EXPECT_LT(reached, 1.96f * 1.4f);
    director().platform().invoke("callBackFromNative");
    frames(30);
    EXPECT_NEAR(button->getScale(), reached * 1.4f, 1e-4);

    const Rect screen = director().getVisibleRect();
    for (int i = 0; i < 300; ++i) {
        director().platform().invoke("callBackFromNative");
        frames(25);
    }
    const float capped = button->getScale();
    EXPECT_TRUE(std::isfinite(capped));
    EXPECT_GT(capped, reached * 1.4f * 1.3f);  // the answers above were far from any cap
    const Vec2 centre = button->getParent()->convertToWorldSpace(button->getPosition());
    const Size size = button->getContentSize();
    EXPECT_LE(centre.x + size.width * capped / 2, screen.maxX() + 0.01f);
    EXPECT_GE(centre.y - size.height * capped / 2, screen.minY() - 0.01f);
    EXPECT_LE(centre.y + size.height * capped / 2, screen.maxY() + 0.01f);
}

// However many answers come, the button stays off what the game reads: the dot, its probes and
// the pad. Over the probes its light pixels read as snow and ended the run before it began.
TEST_P(TundrelLayout, TheGrownButtonLeavesTheDotAndPadClearAndARunStillScores) {
    start();
    frames();
    MenuItemImage* button = scene()->getTestButton();
    for (int i = 0; i < 15; ++i) {  // 1.4 to the 15th: far past any cap
        director().platform().invoke("callBackFromNative");
        frames(25);
    }
    EXPECT_GT(button->getScale(), 2.0f);
    const Size size = button->getContentSize() * button->getScale();
    const Vec2 centre = button->getParent()->convertToWorldSpace(button->getPosition());
    const Rect box{centre - Vec2(size.width / 2, size.height / 2), size};
    const Sprite* dot = scene()->getPlayerDot();
    const tundrel::Probes probes =
        tundrel::probesBeside(dot->getPosition(), dot->getBoundingBox().size.width);
    // Anywhere along the pad: the dot slides sideways under a button that stays put.
    const Rect pad = scene()->getTouchPad()->getBoundingBox();
    for (float x = pad.minX(); x <= pad.maxX(); x += 4) {
        const Vec2 shift{x - dot->getPositionX(), 0};
        Rect dotBox = dot->getBoundingBox();
        dotBox.origin = dotBox.origin + shift;
        EXPECT_FALSE(box.intersectsRect(dotBox)) << x;
        EXPECT_FALSE(box.containsPoint(probes.left + shift)) << x;
        EXPECT_FALSE(box.containsPoint(probes.right + shift)) << x;
    }
    EXPECT_FALSE(box.intersectsRect(pad));

    // Drawn and read, the frames before the run leave the dot green.
    useRenderer();
    frames(10);
    EXPECT_FALSE(scene()->hasEnded());

    // The river's first piece runs straight up from the pool: holding the middle stays on it.
    touch(TouchPhase::Began, pad.midX());
    frames(40);
    EXPECT_FALSE(scene()->hasEnded());
    EXPECT_GE(scene()->getScore(), 5);
    touch(TouchPhase::Ended, pad.midX());
}

TEST_F(TundrelTest, LeavingTheSceneRemovesItsCallbacks) {
    start();
    // A new scene of its own kind keeps the callback the old one leaves behind.
    restart();
    frames();
    ASSERT_TRUE(director().platform().invoke("callBackFromNative"));
    frames(30);
    EXPECT_FLOAT_EQ(scene()->getTestButton()->getScale(), 1.4f);

    director().replaceScene(Scene::create());
    frames(2);
    EXPECT_FALSE(director().platform().hasCallback("callBackFromNative"));
    EXPECT_FALSE(director().platform().invoke("callBackFromNative"));
}

// A player who keeps the dot in the middle of what the screen shows as the river never leaves
// it: the pieces meet without gaps and leave room for both probes, whichever follow which.
class TundrelPlaythrough : public TundrelTest {
protected:
    TundrelPlaythrough() : TundrelTest({320, 480}) {}

    // The centre of the river around the dot, from one row of the last frame; the dot's own
    // pixels count as river.
    float riverCentreAt(float y, float dotX, float dotHalf) {
        const Size px = renderer->pixelSize();
        const float s = director().getCanvasScale();
        const int row = std::clamp(int(std::floor(px.height - y * s)), 0, int(px.height) - 1);
        const std::vector<uint8_t> frame = renderer->readFrame();
        const int w = int(px.width);
        if (frame.size() < std::size_t(w) * std::size_t(row + 1) * 4) return dotX;
        const uint8_t* line = &frame[std::size_t(row) * std::size_t(w) * 4];
        auto river = [&](int x) {
            const float point = (x + 0.5f) / s;
            if (std::fabs(point - dotX) <= dotHalf) return true;
            const uint8_t* c = &line[std::size_t(x) * 4];
            return !tundrel::isBlank({c[0], c[1], c[2], 255});
        };
        // Runs of river pixels; the one holding the dot, else the nearest.
        float best = dotX, bestDistance = 1e9f;
        for (int x = 0; x < w;) {
            if (!river(x)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < w && river(end)) ++end;
            const float a = x / s, b = end / s;
            const bool onlyTheDot = b - a <= 2 * dotHalf + 2 / s;
            const float distance = dotX < a ? a - dotX : (dotX > b ? dotX - b : 0);
            if (!(onlyTheDot && distance == 0) && distance < bestDistance) {
                bestDistance = distance;
                best = (a + b) / 2;
            }
            x = end;
        }
        return best;
    }
};

TEST_F(TundrelPlaythrough, FollowingTheRiverNeverEndsTheRun) {
    useRenderer();
    start();
    for (uint32_t seed : {1u}) {
        SCOPED_TRACE(seed);
        game::seedRandom(seed);
        restart();
        frames(2);
        touch(TouchPhase::Began, 160, int(seed));
        int longestOff = 0;
        std::set<std::string> seen;
        for (int frame = 0; frame < 60 * 40; ++frame) {
            const Sprite* dot = scene()->getPlayerDot();
            const float half = dot->getContentSize().width / 2;
            const float x = dot->getPositionX(), y = dot->getPositionY();
            const float target = riverCentreAt(y + 3, x, half);
            touch(TouchPhase::Moved, target, int(seed));
            frames();
            longestOff = std::max(longestOff, scene()->getOffLineFrames());
            for (const Ref<Sprite>& piece : *scene()->getPathPieces())
                seen.insert(pictureOf(piece.get()));
            if (scene()->hasEnded()) break;
        }
        EXPECT_FALSE(scene()->hasEnded()) << "longest time off the river: " << longestOff;
        EXPECT_LE(longestOff, 3);
        EXPECT_GE(seen.size(), 16u) << seen.size();  // most of the pieces
        touch(TouchPhase::Ended, 160, int(seed));
    }
}

}  // namespace
