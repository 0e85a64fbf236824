// The rounds' node graphs as the game uses them: patterns that bring every child onto the globe
// (or out of sight) and never show a spent one again, coins only where gold is promised, a
// treasure box that sinks, explosions that end before the game removes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ContentStage.h"
#include "GameScenes.h"
#include "bk/AnimationManager.h"
#include "bk/FileUtils.h"
#include "bk/NodeGraph.h"
#include "bk/Scene.h"
#include "brakkel/BrakkelRules.h"
#include "support/Stage.h"

using namespace bk;
using namespace brakkel;

namespace {

constexpr float kFrame = 1.0f / 60;
const Vec2 kCentre{160, 240};  // the centre of a pattern's root

using game::test::ContentStage;

std::vector<std::string> allPatterns() {
    // The set drops duplicates, so a pattern listed in several rows, or in a row and the gold
    // list, is checked once; it also fixes the order by name.
    std::set<std::string> files;
    const RoundTable& table = defaultRoundTable();
    for (const PatternList& row : table.rows) files.insert(row.begin(), row.end());
    files.insert(table.gold.begin(), table.gold.end());
    return {files.begin(), files.end()};
}

}  // namespace

TEST(RoundsContent, SixteenPatternsWithCoinsExactlyWhereGoldIsPromised) {
    const std::vector<std::string> files = allPatterns();
    EXPECT_EQ(files.size(), 16u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // A fresh stage for each file keeps the log lines below limited to that one pattern.
        ContentStage stage;
        Ref<Node> pattern = stage.show(file);
        // The streamed front() runs only when the check fails, which is when there is a line to
        // show, so an empty log is never read.
        EXPECT_TRUE(stage.logLines().empty()) << stage.logLines().front();
        EXPECT_EQ(pattern->getContentSize(), (Size{320, 480})) << "centred on the globe";
        ASSERT_GE(pattern->getChildrenCount(), 3u);
        int coins = 0;
        for (const Ref<Node>& child : pattern->getChildren()) {
            // Coins are told from other children by content size alone, so a child of another kind
            // with a coin's size would be counted too.
            coins += isCoinSize(child->getContentSize()) ? 1 : 0;
            // Measured from the root's centre: a child at (160, 440) is 200 points out, inside the
            // open range of 100 to 380.
            const float out = child->getPosition().distance(kCentre);
            EXPECT_GT(out, 100) << child->getName() << " would explode at once";
            EXPECT_LT(out, 380) << child->getName() << " comes too late to be seen";
            EXPECT_TRUE(child->isVisible());
        }
        const bool gold = file.find("_gold") != std::string::npos;
        if (gold) {
            EXPECT_GE(coins, 5);
        } else {
            EXPECT_EQ(coins, 0);
        }
        AnimationManager* anim = animationManagerOf(pattern.get());
        if (!isAnimatedPattern(file)) {
            EXPECT_TRUE(anim->getSequenceNames().empty()) << "the game flies these itself";
        }
    }
}

TEST(RoundsContent, AnimatedPatternsBringEveryChildInAndKeepSpentOnesHidden) {
    for (const std::string& file : allPatterns()) {
        if (!isAnimatedPattern(file)) continue;
        SCOPED_TRACE(file);
        ContentStage stage;
        Ref<Node> pattern = stage.show(file);
        AnimationManager* anim = animationManagerOf(pattern.get());
        ASSERT_TRUE(anim->runAnimationsForSequenceNamed("Default Timeline"));
        const float duration = anim->getSequenceDuration("Default Timeline");
        EXPECT_GE(duration, 2.5f) << "time to see it coming";
        EXPECT_LE(duration, 7.0f);
        const auto& children = pattern->getChildren();
        std::vector<float> closest(children.size(), 1e9f);
        // Hides children 0, 2, 4 and so on and leaves the odd ones shown. The check in the frame
        // loop then fails if the timeline writes visibility in either direction, for instance by
        // bringing a spent child back.
        for (std::size_t i = 0; i < children.size(); i += 2)
            children[i]->setVisible(false);  // as the game hides a spent child
        // Runs about six frames past the end of the sequence, so the positions read after the loop
        // are the final ones.
        for (int frame = 0; frame * kFrame <= duration + 0.1f; ++frame) {
            stage.step();
            for (std::size_t i = 0; i < children.size(); ++i) {
                // Keeps the nearest approach over the whole flight, since a child may cross the
                // globe and end far away; the end position alone would miss that.
                closest[i] = std::min(closest[i], children[i]->getPosition().distance(kCentre));
                EXPECT_EQ(children[i]->isVisible(), i % 2 != 0) << children[i]->getName();
            }
        }
        for (std::size_t i = 0; i < children.size(); ++i) {
            const Node& child = *children[i];
            const bool reachedGlobe = closest[i] < kGlobeHitDistance;
            // Judged on the last frame only: a child that never reached the globe must have faded
            // out fully or lie more than 410 points from the centre.
            const bool outOfSight =
                child.getOpacity() == 0 || child.getPosition().distance(kCentre) > 410;
            EXPECT_TRUE(reachedGlobe || outOfSight) << child.getName() << " stops in sight";
        }
        // The running game puts the root at the screen's centre and turns it in steps of 45
        // degrees; a timeline that moved or turned the root would overwrite that.
        EXPECT_EQ(pattern->getPosition(), (Vec2{0, 0})) << "the root is the game's to place";
        EXPECT_EQ(pattern->getRotation(), 0.0f);
    }
}

TEST(RoundsContent, TheBoxSinksAndTheExplosionsEndInTime) {
    ContentStage stage;
    Ref<Node> box = stage.show("bk_earth_box.ccbi");
    AnimationManager* anim = animationManagerOf(box.get());
    EXPECT_TRUE(anim->isPlaying()) << "it drops onto the globe by itself";
    stage.step(120);
    // Two seconds on, something must still be playing, so the box does not come to rest before
    // "down" is asked for.
    EXPECT_TRUE(anim->isPlaying()) << "and floats";
    ASSERT_TRUE(anim->runAnimationsForSequenceNamed("down"));
    EXPECT_LE(anim->getSequenceDuration("down"), 0.6f);
    // The cast drops a fraction of a frame and the two extra frames make up for it: a 0.5 s
    // sequence gives about 30 + 2 steps.
    stage.step(static_cast<int>(anim->getSequenceDuration("down") / kFrame) + 2);
    EXPECT_FALSE(anim->isPlaying()) << "sunk: the game removes it now";

    // The first pair names its type so that the list has an element type; the second is built from
    // it.
    for (auto [file, lifetime] : {std::pair<const char*, float>{"bk_boom.ccbi", kBoomSeconds},
                                  {"bk_shipboom.ccbi", kShipBoomSeconds}}) {
        SCOPED_TRACE(file);
        Ref<Node> boom = stage.show(file);
        AnimationManager* booming = animationManagerOf(boom.get());
        EXPECT_TRUE(booming->isPlaying());
        // The sequence may last exactly as long as the explosion's lifetime but no longer, or its
        // end would be cut off.
        EXPECT_LE(booming->getSequenceDuration("Default Timeline"), lifetime);
    }
    EXPECT_TRUE(stage.logLines().empty()) << stage.logLines().front();
}
