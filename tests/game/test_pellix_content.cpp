// The one-dot scene's 27 modes as the scene reads them: each loads cleanly through the scene's
// search paths and holds dots of the three kinds, tagged and coloured as the play loop tells them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "GameScenes.h"
#include "bk/FileUtils.h"
#include "bk/NodeGraph.h"
#include "pellix/PellixRules.h"
#include "support/Stage.h"

using namespace bk;
using namespace pellix;

TEST(PellixContent, EveryModeLoadsWithTaggedDotsInsideItsExtent) {
    bk::test::Stage stage;
    FileUtils& files = stage.director().files();
    files.setDefaultRoot(BK_CONTENT_DIR);
    useContentSearchPaths(files, "pellix");
    int blue = 0, green = 0, red = 0;
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.file);
        stage.clearLog();
        Ref<Node> segment = loadNodeGraph(mode.file);
        EXPECT_THAT(stage.logLines(), ::testing::IsEmpty());
        Node* container =
            segment->getChildrenCount() == 1 ? segment->getChildren().front().get() : segment.get();
        ASSERT_GE(container->getChildrenCount(), 2u);
        for (const auto& dot : container->getChildren()) {
            ASSERT_FALSE(dot->getChildren().empty()) << "a dot is a node with sprites";
            const int tag = dot->getTag();
            ASSERT_TRUE(tag == kUntagged || tag == kBlueTag || tag == kGreenTag) << tag;
            const Color3B color = dot->getChildren().front()->getColor();
            if (tag == kUntagged) {
                ++red;
                EXPECT_EQ(color, (Color3B{230, 0, 18}));  // red, and tintable back to red
            }
            blue += tag == kBlueTag;
            green += tag == kGreenTag;
            const Vec2 p = dot->getPosition();
            EXPECT_LE(std::abs(p.x), 148.01f);
            EXPECT_LE(std::abs(p.y), mode.extent / 2 + 0.01f);
        }
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
    EXPECT_GT(green, 0);
}
