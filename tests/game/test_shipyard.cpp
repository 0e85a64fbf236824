// The shipyard's list: what a fresh installation shows, the name sizes, the Chinese logo, and
// the layout on a tall screen; the list's rules on their own.
#include <gtest/gtest.h>

#include "bk/Scale9Sprite.h"
#include "bk/Sprite.h"
#include "test_shipyard_fixture.h"

using namespace bk;
using namespace shipyard;
using game::test::ShipyardFixture;

namespace {

LabelTTF* labelShowing(Node* cell, const std::string& text) {
    for (const Ref<Node>& child : cell->getChildren()) {
        auto* label = dynamic_cast<LabelTTF*>(child.get());
        if (label && label->isVisible() && label->getString() == text) return label;
    }
    return nullptr;
}

TEST(ShipyardRules, NamesLongerThanFifteenBytesTakeTheSmallSize) {
    const struct {
        const char* name;
        float size;
    } cases[] = {
        {"Super Duck!", 13},
        {"Whydah Gally", 13},
        {"123456789012345", 13},
        {"The Black Falcon", 10},  // 16 bytes
        {"Queen Anne's Revenge(Duck)", 10},
        {"奇想号", 13},        // 9 bytes
        {"冒险号大帆船", 10},  // six characters, 18 bytes
    };
    for (const auto& c : cases) EXPECT_EQ(nameFontSize(c.name), c.size) << c.name;
}

TEST(ShipyardRules, ListGeometryAndPictureNames) {
    EXPECT_EQ(shipImageName(0), "bk_shop_ship01.png");
    EXPECT_EQ(shipImageName(8), "bk_shop_ship09.png");
    EXPECT_EQ(shipImageName(9), "bk_shop_ship010.png");
    EXPECT_EQ(cellY(10, 0), 630);
    EXPECT_EQ(cellY(10, 9), 0);
    EXPECT_FLOAT_EQ(listViewHeight(480), 310);
    EXPECT_DOUBLE_EQ(panelScaleY(480), 1.0);
    // Taps count from 60 points up to 100 points under the top of the screen.
    EXPECT_TRUE(isTapInList(60, 480));
    EXPECT_TRUE(isTapInList(380, 480));
    EXPECT_FALSE(isTapInList(59.5f, 480));
    EXPECT_FALSE(isTapInList(380.5f, 480));
    EXPECT_TRUE(isTapInList(594, 694));
}

using Shipyard = ShipyardFixture;

TEST_F(Shipyard, AFreshInstallationOwnsAndSailsTheFirstShipOnly) {
    openShop();
    ZefShop* s = shop();
    ASSERT_EQ(s->getCellCount(), 10);
    EXPECT_EQ(s->getMoneyLabel()->getString(), "0");
    const char* prices[] = {"Purchased", "250",   "900",   "2000",  "4000",
                            "8000",      "16000", "25000", "35000", "45000"};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(priceText(i), prices[i]);
        EXPECT_EQ(hasMark(i), i == 0);
        // A price shows its coin; "Purchased" does not.
        EXPECT_EQ(s->getCell(i)->getChildByTag(kTagCoin)->isVisible(), i != 0);
        EXPECT_EQ(s->getCell(i)->getChildByTag(kTagName)->isVisible(), false);
    }
    // The list starts at its first cells.
    ScrollView* list = s->getList();
    EXPECT_FLOAT_EQ(list->getContentOffset().y, 310 - 10 * 70);
    EXPECT_GT(centreOf(cellButton(0, kTagSelect)).y, centreOf(cellButton(1, kTagSelect)).y);
    EXPECT_TRUE(list->isInView(centreOf(cellButton(0, kTagSelect))));
    EXPECT_FALSE(list->isInView(centreOf(cellButton(9, kTagSelect))));
    // The tenth ship's picture carries the digits 010.
    Scale9Sprite* tenth = cellButton(9, kTagShip)->getBackgroundForState(ControlState::Normal);
    ASSERT_NE(tenth->getTexture(), nullptr);
    const std::string path = tenth->getTexture()->path();
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "bk_shop_ship010.png");
    EXPECT_FALSE(stage.logged("not found"));
}

TEST_F(Shipyard, LongNamesAreSmallerAndAChineseDeviceGetsItsLogo) {
    for (const char* language : {"en", "zh-Hans", "zh-Hant"}) {
        SCOPED_TRACE(language);
        director().device().language = language;
        ZefHelper::destroyInstance();  // the names are translated when the catalogue is built
        openShop();
        const std::vector<ShipInfo> ships = ZefHelper::getInstance()->getAllShipInfos();
        for (int i = 0; i < 10; ++i) {
            LabelTTF* name = labelShowing(shop()->getCell(i), ships[i].name);
            ASSERT_NE(name, nullptr) << ships[i].name;
            EXPECT_EQ(name->getFontSize(), ships[i].name.size() > 15 ? 10 : 13) << ships[i].name;
        }
        const bool chinese = language != std::string("en");
        EXPECT_EQ(shop()->getLayout()->getChildByTag(kTagLogo) == nullptr, chinese);
        const bool traditional = language == std::string("zh-Hant");
        EXPECT_EQ(priceText(0), traditional ? "已擁有" : chinese ? "已拥有" : "Purchased");
        if (chinese) {
            EXPECT_EQ(ships[1].name, traditional ? "奇想號" : "奇想号");
            EXPECT_EQ(labelShowing(shop()->getCell(1), ships[1].name)->getFontSize(), 13);
            EXPECT_EQ(labelShowing(shop()->getCell(0), ships[0].name)->getFontSize(), 10);
        }
    }
}

// The balance shrinks to stay in its pill, from the same left edge, where a short one keeps its
// size; the digits are the same in both languages, the test makes sure of it.
TEST_F(Shipyard, TheLargestBalanceStaysInsideItsPill) {
    for (const char* language : {"en", "zh-Hans"}) {
        SCOPED_TRACE(language);
        director().device().language = language;
        ZefHelper::destroyInstance();
        settings().setInt("mKey", 120);
        openShop();
        LabelTTF* money = shop()->getMoneyLabel();
        ASSERT_NE(money, nullptr);
        const Node* pill = shop()->getLayout()->getChildByTag(kTagMoneyBox);
        ASSERT_NE(pill, nullptr);
        ASSERT_EQ(pill->getParent(), money->getParent());
        EXPECT_FLOAT_EQ(money->getFittedFontSize(), 16);
        const float left = money->getBoundingBox().minX();

        settings().setInt("mKey", 2147483647);
        openShop();
        money = shop()->getMoneyLabel();
        pill = shop()->getLayout()->getChildByTag(kTagMoneyBox);
        EXPECT_EQ(money->getString(), "2147483647");
        EXPECT_LT(money->getFittedFontSize(), 16);
        const Rect text = money->getBoundingBox(), box = pill->getBoundingBox();
        EXPECT_FLOAT_EQ(text.minX(), left);
        EXPECT_GE(text.minX(), box.minX());
        EXPECT_LE(text.maxX(), box.maxX());
        EXPECT_GE(text.minY(), box.minY());
        EXPECT_LE(text.maxY(), box.maxY());
    }
}

class TallShipyard : public ShipyardFixture {
protected:
    TallShipyard() : ShipyardFixture({1080, 2340}) {}
};

TEST_F(TallShipyard, TheLayoutHangsFromTheTopAndTheListGrows) {
    openShop();
    const float top = VisibleRect::top().y;
    ASSERT_GT(top, 690);
    Node* layout = shop()->getLayout();
    EXPECT_FLOAT_EQ(layout->getPositionY(), top - 480);

    // The backdrop covers the whole screen.
    Node* backdrop = layout->getChildByTag(kTagBackground);
    const Rect covered = backdrop->getBoundingBox();
    const Vec2 low = layout->convertToWorldSpace(covered.origin);
    const Vec2 high = layout->convertToWorldSpace({covered.maxX(), covered.maxY()});
    EXPECT_NEAR(low.x, 0, 0.01);
    EXPECT_NEAR(low.y, 0, 0.01);
    EXPECT_NEAR(high.x, 320, 0.01);
    EXPECT_NEAR(high.y, top, 0.01);

    // The panel and the list's view grow with the height; the list sits inside the panel.
    Node* panel = layout->getChildByTag(kTagPanel);
    EXPECT_FLOAT_EQ(panel->getScaleY(), top / 480);
    ScrollView* list = shop()->getList();
    EXPECT_NEAR(list->getViewSize().height, 310 * top / 480, 0.01);
    const float panelBottom = panel->getPositionY() - panel->getBoundingBox().size.height;
    EXPECT_FLOAT_EQ(list->getPositionY(), panelBottom + 5);
    EXPECT_LT(list->getPositionY() + list->getViewSize().height, panel->getPositionY());
    EXPECT_FLOAT_EQ(list->getContentOffset().y, list->getViewSize().height - 700);
    // More of the list shows: the sixth cell is in view.
    EXPECT_TRUE(list->isInView(centreOf(cellButton(5, kTagSelect))));
}

}  // namespace

namespace {

TEST_F(Shipyard, MissingLayoutFilesAreLoggedAndTheShopStillOpens) {
    launch();
    director().files().setSearchPaths({"no-such-folder"});
    director().replaceScene(ZefShop::scene());
    stage.step();
    ASSERT_NE(shop(), nullptr);
    EXPECT_TRUE(stage.logged("shop.ccbi"));
    EXPECT_TRUE(stage.logged("shopCell.ccbi"));
    EXPECT_EQ(shop()->getList(), nullptr);
    tap({160, 240});
    tap({34, 439});
    stage.step(30);
    EXPECT_EQ(shop()->getOpenDialog(), nullptr);
}

}  // namespace
