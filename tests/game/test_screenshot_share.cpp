// The side scenes' share: the saved screenshot's path and the score go to the platform part; a
// picture that cannot be saved sends nothing, and a run of such taps is logged once.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Platform.h"
#include "bk/Renderer.h"
#include "bk/Scene.h"
#include "shared/ScreenshotShare.h"
#include "support/Stage.h"
#include "support/files_test_util.h"

namespace {

class ScreenshotShareTest : public ::testing::Test {
protected:
    ScreenshotShareTest() {
        stage.director().files().setWritablePath(scratch / "data");
        stage.director().runWithScene(bk::Scene::create());
    }

    int failureLines() const {
        int lines = 0;
        for (const std::string& line : stage.logLines())
            lines += line.find("test: share.jpg could not be saved") != std::string::npos;
        return lines;
    }

    bk::testing::TempDir scratch;
    bk::test::Stage stage;
    game::ScreenshotShare share{"test"};
};

TEST_F(ScreenshotShareTest, ASavedPictureIsSentWithItsPathAndTheScore) {
    std::unique_ptr<bk::Renderer> renderer = bk::Renderer::createOffscreen({640, 960});
    if (!renderer) GTEST_SKIP() << "no offscreen renderer";
    stage.director().setRenderer(renderer.get());
    EXPECT_TRUE(share.share(42));
    stage.director().setRenderer(nullptr);

    const std::string path = stage.director().files().writablePath() + "share.jpg";
    EXPECT_TRUE(std::filesystem::exists(path));
    const auto& sent = stage.platform().messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "popShare");
    EXPECT_EQ(sent[0].params, (bk::MessageParams{{"dir", path}, {"score", "42"}}));
}

TEST_F(ScreenshotShareTest, FailuresSendNothingAndEachRunOfThemIsLoggedOnce) {
    // No renderer: nothing can be drawn, so nothing is saved.
    EXPECT_FALSE(share.share(1));
    EXPECT_FALSE(share.share(1));
    EXPECT_TRUE(stage.platform().messages().empty());
    EXPECT_EQ(failureLines(), 1);

    std::unique_ptr<bk::Renderer> renderer = bk::Renderer::createOffscreen({640, 960});
    if (!renderer) GTEST_SKIP() << "no offscreen renderer";
    stage.director().setRenderer(renderer.get());
    EXPECT_TRUE(share.share(2));
    stage.director().setRenderer(nullptr);
    EXPECT_FALSE(share.share(3));
    EXPECT_EQ(failureLines(), 2) << "a failure after a success starts a new run";
    EXPECT_EQ(stage.platform().messages().size(), 1u);
}

}  // namespace
