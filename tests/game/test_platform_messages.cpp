/*
 * Checks the messages the game sends to its platform, first by calling the senders directly, then
 * by touching buttons in a launched game. The stage's platform records them in the order sent, so
 * the tests compare name and optional parameters by index. The touch tests launch, step one frame,
 * and pair each press with a release of the same touch id. The last test follows scene changes
 * instead, through the shipyard and back.
 */
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "shared/PlatformMessages.h"
#include "shipyard/ZefShop.h"

using namespace bk;
using game::test::GameFixture;

TEST(PlatformMessages, EachMessageCarriesExactlyItsParameters) {
    test::Stage stage;
    messages::showFullScreenAds(std::nullopt);
    messages::showFullScreenAds(120);
    messages::popShareText("I sailed 12 coins");
    messages::popShareScreenshot("/data/share.jpg", 7);
    messages::popRank();
    messages::popRate();
    messages::openFacebook();
    messages::moreApps();
    messages::popWindow();
    const auto& sent = stage.platform().messages();
    // Stops the test here if the count is off, because the lines below index up to sent[8].
    ASSERT_EQ(sent.size(), 9u);
    EXPECT_EQ(sent[0].name, "showFullScreenAds");
    ASSERT_TRUE(sent[0].params.has_value());  // an empty dictionary, not none
    EXPECT_TRUE(sent[0].params->empty());
    EXPECT_EQ(sent[1].params, (MessageParams{{"best", "120"}}));
    EXPECT_EQ(sent[2].name, "popShare");
    EXPECT_EQ(sent[2].params, (MessageParams{{"word", "I sailed 12 coins"}}));
    EXPECT_EQ(sent[3].params, (MessageParams{{"dir", "/data/share.jpg"}, {"score", "7"}}));
    const char* bare[] = {"popRank", "popRate", "openFacebook", "moreApps", "popWindow"};
    for (int i = 0; i < 5; ++i) {
        // The five bare messages follow the four with parameters, so bare[0] is matched with
        // sent[4] and bare[4] with sent[8]; the array must keep the order of the calls above.
        EXPECT_EQ(sent[4 + i].name, bare[i]);
        EXPECT_FALSE(sent[4 + i].params.has_value()) << bare[i];
    }
}

TEST_F(GameFixture, TitleButtonsSendTheirMessages) {
    launch();
    stage.step();
    // The share button sits at (right - 30, 80), more games at (50, 80).
    press(0, {320 - 30, 80});
    release(0, {320 - 30, 80});
    press(1, {50, 80});
    release(1, {50, 80});
    const auto& sent = stage.platform().messages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].name, "openFacebook");
    EXPECT_FALSE(sent[0].params.has_value());
    EXPECT_EQ(sent[1].name, "moreApps");
    EXPECT_FALSE(game()->isIntroStarted());  // the buttons took the touches
}

TEST_F(GameFixture, ShipyardButtonFadesToTheShopAndItsWayBackBuildsAFreshGame) {
    launch();
    stage.step();
    const Vec2 shipyard{320 - 30, 480 - 30};
    press(0, shipyard);
    release(0, shipyard);
    EXPECT_TRUE(director().isInTransition());
    // Twenty frames at 60 a second last about 0.33 s, just past the fade's 18 frames.
    stage.step(20);  // the 0.3 s fade
    EXPECT_FALSE(director().isInTransition());
    auto* shop = dynamic_cast<ZefShop*>(director().getRunningScene()->getChildren().front().get());
    ASSERT_NE(shop, nullptr);
    const Vec2 back{34, 439};  // the arrow at the top left of the shipyard
    press(1, back);
    release(1, back);
    stage.step(20);
    ASSERT_NE(game(), nullptr);
    EXPECT_FALSE(game()->isIntroStarted());
}
