// The circle-avoiding scene's construction and scrolling world: tiles, the track, ring groups
// from the layouts, the distance score, and what happens without layouts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "bk/Texture.h"
#include "test_drimble_fixture.h"

using namespace bk;
using drimble::test::DrimbleFixture;

namespace {

std::string pictureOf(const Sprite* sprite) {
    // The conditional mixes a path with a literal, so it yields a temporary; binding it to a const
    // reference keeps it alive until the function returns.
    const std::string& path = sprite->getTexture() ? sprite->getTexture()->path() : "";
    // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // returned.
    return path.substr(path.find_last_of('/') + 1);
}

TEST_F(DrimbleFixture, BuiltWithTwoOfEachAndGrowsToSixThreeAndSeven) {
    launchDrimble();
    Drimble* d = drimble();
    ASSERT_NE(d, nullptr);
    const Vec2 centre = VisibleRect::center(), top = VisibleRect::top();
    EXPECT_EQ(d->getBackgroundTiles().size(), 2u);
    EXPECT_EQ(d->getTrackLines().size(), 2u);
    ASSERT_EQ(d->getCircleGroups().size(), 2u);
    EXPECT_EQ(d->getTileCount(), 2);
    EXPECT_FLOAT_EQ(d->getScrollSpeed(), -400.0f);
    EXPECT_EQ(d->getPointEmitter()->getPosition(), Vec2(centre.x, centre.y - 100));
    EXPECT_EQ(d->getScoreLabel()->getString(), "0");
    EXPECT_FALSE(d->hasStarted() || d->isPointRunning() || d->isPointDead() || d->isReplayReady() ||
                 d->isOverlayUp());

    Node* first = d->getCircleGroups()[0];
    Node* second = d->getCircleGroups()[1];
    EXPECT_EQ(first->getPosition(), Vec2(centre.x, top.y + 100));
    // Centres stand 470 apart, while a group's square is 640 * 1.6 = 1024 points high.
    // Neighbouring squares therefore overlap, and only the placing of the rings inside them keeps
    // the groups apart.
    EXPECT_EQ(second->getPosition(), Vec2(centre.x, top.y + 100 + 470));
    EXPECT_FLOAT_EQ(first->getScaleX(), 1.6f);
    EXPECT_EQ(first->getContentSize(), Size(640, 640));
    EXPECT_EQ(first->getLocalZOrder(), 3);
    // The first tile stands on the bottom edge, the second on it with a 2-point overlap.
    const Sprite* tile0 = d->getBackgroundTiles()[0];
    const Sprite* tile1 = d->getBackgroundTiles()[1];
    EXPECT_FLOAT_EQ(tile0->getBoundingBox().minY(), 0.0f);
    EXPECT_FLOAT_EQ(tile1->getBoundingBox().minY(), tile0->getBoundingBox().maxY() - 2);
    EXPECT_EQ(d->getTrackLines()[0]->getPosition(), centre);

    // One frame adds one tile, one track line and one group, so the world fills up over several
    // frames. The ten frames after it are enough to reach the full counts, where growth stops.
    stage.step();
    EXPECT_EQ(d->getBackgroundTiles().size(), 3u);
    EXPECT_EQ(d->getTrackLines().size(), 3u);
    EXPECT_EQ(d->getCircleGroups().size(), 3u);
    stage.step(10);
    EXPECT_EQ(d->getBackgroundTiles().size(), 6u);
    EXPECT_EQ(d->getTrackLines().size(), 3u);
    EXPECT_EQ(d->getCircleGroups().size(), 7u);
    EXPECT_EQ(d->getTileCount(), 6);
    // Groups made in later frames must continue the spacing of the first two, so every
    // neighbouring pair is measured.
    for (std::size_t i = 1; i < d->getCircleGroups().size(); ++i) {
        EXPECT_FLOAT_EQ(
            d->getCircleGroups()[i]->getPositionY() - d->getCircleGroups()[i - 1]->getPositionY(),
            470.0f);
    }
}

TEST_F(DrimbleFixture, TilesAlternateByCreationCountAcrossRemovals) {
    useLayouts({});  // no rings: the run goes on as long as the finger stays
    launchDrimble();
    Drimble* d = drimble();
    down(0);
    stage.step(60 * 8);  // 3200 points: many tiles gone and made
    ASSERT_GT(d->getTileCount(), 12);
    // The tile count goes up with each tile made and does not drop when one is removed. Taking off
    // the tiles still present gives the creation number of the oldest: with 14 made and 6 present,
    // the first in the list is number 8, an even one. This relies on tiles leaving from the front
    // of the list.
    const int firstInList = d->getTileCount() - static_cast<int>(d->getBackgroundTiles().size());
    for (std::size_t i = 0; i < d->getBackgroundTiles().size(); ++i) {
        EXPECT_EQ(pictureOf(d->getBackgroundTiles()[i]),
                  drimble::tileImageFor(firstInList + static_cast<int>(i)))
            << "tile " << i;
    }
    // Still one unbroken column from the bottom up, however many came and went.
    for (std::size_t i = 1; i < d->getBackgroundTiles().size(); ++i) {
        // Positions are floats moved over hundreds of frames, so the 2-point overlap is compared
        // with a small tolerance.
        EXPECT_NEAR(d->getBackgroundTiles()[i]->getBoundingBox().minY(),
                    d->getBackgroundTiles()[i - 1]->getBoundingBox().maxY() - 2, 0.01);
    }
    // The lowest tile must still reach the bottom edge; if tiles were removed too early, a gap
    // would open there.
    EXPECT_LE(d->getBackgroundTiles()[0]->getBoundingBox().minY(), 0.0f);
    // The track never moves.
    EXPECT_EQ(d->getTrackLines()[0]->getPosition(), VisibleRect::center());
}

TEST_F(DrimbleFixture, WithoutAFingerNothingMovesDownButTheRingsTurn) {
    launchDrimble();
    Drimble* d = drimble();
    // The counts have to settle first, as the positions read next serve as the baseline for the
    // following second.
    stage.step(11);  // the world is complete
    const float tileY = d->getBackgroundTiles()[0]->getPositionY();
    const float groupY = d->getCircleGroups()[0]->getPositionY();
    const float turned = d->getCircleGroups()[0]->getRotation();
    stage.step(60);
    EXPECT_FLOAT_EQ(d->getBackgroundTiles()[0]->getPositionY(), tileY);
    EXPECT_FLOAT_EQ(d->getCircleGroups()[0]->getPositionY(), groupY);
    // Three whole turn steps of 0.3 s fit into the 60 frames and give at least 45 degrees, so 40
    // leaves some margin.
    EXPECT_GT(d->getCircleGroups()[0]->getRotation(), turned + 40);  // at least 15 / 0.3 s
    EXPECT_EQ(d->getScore(), 0);
    EXPECT_EQ(d->getScrollDistance(), 0);
}

TEST_F(DrimbleFixture, ALongFrameScoresOnceWhateverItsLength) {
    useLayouts({});
    launchDrimble();
    Drimble* d = drimble();
    down(0);  // a 1/60 s frame: 6 points
    EXPECT_EQ(d->getScrollDistance(), 6);
    const float groupY = d->getCircleGroups()[0]->getPositionY();
    // The frame is worth 400 * 0.25 = 100 points, which with the 6 already there makes 106: one
    // point scored, and the 6 left over are dropped. The group still falls by the full 100, as
    // scoring does not shorten the scroll.
    stage.step(1, 0.25f);
    EXPECT_EQ(d->getScore(), 1);
    EXPECT_EQ(d->getScrollDistance(), 0);
    EXPECT_FLOAT_EQ(d->getCircleGroups()[0]->getPositionY(), groupY - 100);
    // 400 points in one frame would be worth four scores if the excess were carried over; only one
    // is added.
    stage.step(1, 1.0f);
    EXPECT_EQ(d->getScore(), 2);
    EXPECT_EQ(d->getScrollDistance(), 0);
    EXPECT_EQ(d->getScoreLabel()->getString(), "2");
}

TEST_F(DrimbleFixture, ALayoutOfNPointsGivesNRingsAtTwiceXAndSixHundredFortyLessTwiceY) {
    // With a single layout the random choice has one possible outcome. The uneven blanks round the
    // third point check that splitting and reading work together.
    useLayouts({"{0,0};{160,160}; {80, 40} ;{320,320}"});
    launchDrimble();
    Ref<Node> group = drimble()->createRandomCircle();
    EXPECT_EQ(group->getContentSize(), Size(640, 640));
    EXPECT_EQ(group->getAnchorPoint(), Vec2(0.5f, 0.5f));
    ASSERT_EQ(group->getChildrenCount(), 4u);
    // The rings come in the order of the layout text. For {80, 40}, x is 2 * 80 = 160 and y is 640
    // - 2 * 40 = 560.
    const std::vector<Vec2> expected = {{0, 640}, {320, 320}, {160, 560}, {640, 0}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Node* ring = group->getChildren()[i].get();
        EXPECT_EQ(ring->getPosition(), expected[i]) << "ring " << i;
        EXPECT_FLOAT_EQ(ring->getScale(), 0.4f);
    }
}

TEST_F(DrimbleFixture, RingColoursNeverFallBelow150AndDifferFromRingToRing) {
    useLayouts({"{100,100};{120,100};{140,100};{160,100};{180,100};{200,100}"});
    launchDrimble();
    std::set<std::tuple<int, int, int>> colours;
    int rings = 0;
    for (int g = 0; g < 10; ++g) {
        Ref<Node> group = drimble()->createRandomCircle();
        for (const Ref<Node>& ring : group->getChildren()) {
            ++rings;
            // Taking front() of an empty list would be undefined, so a ring without children has
            // to end the test here.
            ASSERT_FALSE(ring->getChildren().empty());
            const Color3B c = ring->getChildren().front()->getColor();
            for (const Ref<Node>& part : ring->getChildren()) {
                EXPECT_EQ(part->getColor(), c) << "every direct child gets the ring's colour";
                EXPECT_GE(part->getColor().r, 150);
                EXPECT_GE(part->getColor().g, 150);
                EXPECT_GE(part->getColor().b, 150);
            }
            colours.insert({c.r, c.g, c.b});
        }
    }
    // Ten groups of six make 60 rings, so more than 54 colours must differ. Chance repeats are
    // allowed for but hardly expected: with 105 values per channel there are over a million
    // colours.
    EXPECT_GT(colours.size(), static_cast<std::size_t>(rings) * 9 / 10);
}

TEST_F(DrimbleFixture, ABrokenPointTextIsLeftOutAndSaidSo) {
    useLayouts({"{10,10};{oops};{20,20}"});
    launchDrimble();
    Ref<Node> group = drimble()->createRandomCircle();
    // The points on both sides of the broken one still become rings, so one bad piece does not
    // cost the whole layout.
    EXPECT_EQ(group->getChildrenCount(), 2u);
    EXPECT_TRUE(stage.logged("'{oops}' is not a point"));
}

TEST_F(DrimbleFixture, TheRandomCircleIsOneOfTheFiftyOneNames) {
    launchDrimble();
    const std::vector<std::string> names = drimble::circleImageNames();
    std::set<std::string> seen;
    for (int i = 0; i < 300; ++i) {
        const std::string name = drimble()->getRandomCircle();
        EXPECT_THAT(names, ::testing::Contains(name));
        seen.insert(name);
    }
    // An even draw of 300 from 51 names misses fewer than one of them on average, so 40 leaves
    // wide room for chance.
    EXPECT_GT(seen.size(), 40u);
}

// Without layouts no group can hold a ring: the scene says so once and runs with empty groups.
void expectEmptyGroupsAndOneLine(DrimbleFixture& f, Drimble* d, const bk::test::Stage& stage) {
    // A failed ASSERT returns from this helper alone, not from the test that called it. Both
    // callers make it their last statement, so nothing goes on with a null scene.
    ASSERT_NE(d, nullptr);
    f.runFor(120);
    EXPECT_EQ(d->getCircleGroups().size(), 7u);
    for (const Ref<Node>& group : d->getCircleGroups()) EXPECT_EQ(group->getChildrenCount(), 0u);
    EXPECT_GT(d->getScore(), 0);
    EXPECT_FALSE(d->isPointDead());
    // Matching lines are counted because seven groups are built without layouts, and a message for
    // each of them would also satisfy a plain search of the log.
    int said = 0;
    for (const std::string& line : stage.logLines())
        said += line.find("holds no ring layouts") != std::string::npos;
    EXPECT_EQ(said, 1);
}

TEST_F(DrimbleFixture, MissingLayoutsGiveEmptyGroupsAndOneLogLine) {
    director().files().setDefaultRoot(BK_CONTENT_DIR);
    // The "drimble" folder is left out of the search paths, so the layouts file is not found
    // there. The paths are set before the scene is created, so it meets them from the start.
    director().files().setSearchPaths({"publish"});
    director().files().setSearchResolutionsOrder({"resources-iphonehd"});
    director().runWithScene(Drimble::scene());
    expectEmptyGroupsAndOneLine(*this, drimble(), stage);
}

TEST_F(DrimbleFixture, EmptyLayoutsGiveEmptyGroupsAndOneLogLine) {
    // Here the scene is given a list with no layouts in it, and the outcome must match that of a
    // missing file.
    useLayouts({});
    launchDrimble();
    expectEmptyGroupsAndOneLine(*this, drimble(), stage);
}

}  // namespace
