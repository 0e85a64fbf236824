/*
 * Checks the localized texts and ship catalogue held by the ZefHelper singleton, and its static
 * angle and node helpers. The fixture rebuilds the singleton for each language and strings folder,
 * because it outlives a single test and would otherwise carry texts over. Lookups end at the key
 * itself when no text is found, and the ship names follow the same rule. The geometry and node
 * tests need no instance; the node tests run a scene on a stage so that actions can advance.
 */
#include <gtest/gtest.h>

#include "bk/Actions.h"
#include "bk/FileUtils.h"
#include "shared/ZefHelper.h"
#include "support/Stage.h"

using namespace bk;

namespace {
// The singleton is built against this stage's director, so each test must go through load() before
// it asks for texts.
struct HelperFixture : ::testing::Test {
    test::Stage stage;
    // The order matters: the old instance goes first, then language and root are set, then a new
    // one is built. Building it here also means that a missing strings file is logged before the
    // test looks at the log.
    void load(const std::string& language, const std::string& root = BK_FIXTURES_DIR "/strings") {
        ZefHelper::destroyInstance();
        stage.director().device().language = language;
        stage.director().files().setDefaultRoot(root);
        ZefHelper::getInstance();
    }
    // A destructor's body runs before the members are destroyed, so the helper goes while the
    // stage still exists.
    ~HelperFixture() override { ZefHelper::destroyInstance(); }
};
}  // namespace

// The strings file does hold a Chinese text for "Fancy", as the next test shows, so getting the
// key here proves that the language decides.
TEST_F(HelperFixture, NonChineseDeviceGetsTheKeyEvenWhenATranslationExists) {
    load("en");
    EXPECT_EQ(ZefHelper::getInstance()->localizedString("Fancy"), "Fancy");
    EXPECT_EQ(ZefHelper::getInstance()->getAllShipInfos()[1].name, "Fancy");
}

// An empty text, an absent language and an unknown key all give the key back, so a caller always
// has something to show.
TEST_F(HelperFixture, ChineseDeviceTranslatesAndFallsBackToTheKey) {
    load("zh-Hans");
    ZefHelper* h = ZefHelper::getInstance();
    EXPECT_EQ(h->localizedString("Fancy"), "花花号");
    EXPECT_EQ(h->localizedString("Delivery"), "Delivery");        // empty zh-Hans
    EXPECT_EQ(h->localizedString("Super Duck!"), "Super Duck!");  // no zh-Hans
    EXPECT_EQ(h->localizedString("not in the file"), "not in the file");
    EXPECT_EQ(h->localizedString("BEST %d"), "最佳 %d");  // the later element wins
    auto ships = h->getAllShipInfos();
    EXPECT_EQ(ships[1].name, "花花号");
    EXPECT_EQ(ships[9].name, "Super Duck!");
}

// The lookup goes from the traditional text to the simplified one, then to the key. "BEST %d"
// stops at the second stage, "Delivery" at the third because its simplified text is empty.
TEST_F(HelperFixture, TraditionalChineseDeviceReadsItsOwnTextsElseTheSimplifiedOnes) {
    for (const char* language : {"zh-Hant", "zh-TW"}) {
        SCOPED_TRACE(language);
        load(language);
        ZefHelper* h = ZefHelper::getInstance();
        EXPECT_EQ(h->localizedString("Fancy"), "花花號");
        EXPECT_EQ(h->getAllShipInfos()[1].name, "花花號");
        EXPECT_EQ(h->localizedString("BEST %d"), "最佳 %d");  // no zh-Hant: the simplified text
        EXPECT_EQ(h->localizedString("Delivery"), "Delivery");
        EXPECT_EQ(h->localizedString("Super Duck!"), "Super Duck!");
    }
}

// The catalogue does not depend on the strings file: all ten ships are there, named by their keys.
// The language is Chinese so that a lookup is really tried.
TEST_F(HelperFixture, MissingStringsFileStillBuildsTheCatalogue) {
    load("zh-Hans", "/nonexistent-folder");
    EXPECT_TRUE(stage.logged("Strings.plist"));
    auto ships = ZefHelper::getInstance()->getAllShipInfos();
    ASSERT_EQ(ships.size(), 10u);
    EXPECT_EQ(ships[0].name, "Rivov'u Doriz");
    EXPECT_EQ(ZefHelper::getInstance()->localizedString("Fancy"), "Fancy");
}

TEST_F(HelperFixture, CatalogueMatchesTheShipTable) {
    load("en");
    auto ships = ZefHelper::getInstance()->getAllShipInfos();
    ASSERT_EQ(ships.size(), 10u);
    EXPECT_EQ(ships[0].shipFile, "bk_ship.ccbi");
    EXPECT_EQ(ships[0].hp, 1);
    EXPECT_EQ(ships[0].price, 0.0f);
    // The factor multiplies a speed of 90: a factor of 1 gives 90, and 2 gives 180 for the last
    // ship.
    EXPECT_EQ(90 * ships[0].speedFactor, 90.0f);
    EXPECT_EQ(ships[9].hp, 5);
    EXPECT_EQ(90 * ships[9].speedFactor, 180.0f);
    EXPECT_EQ(ships[8].name, "Queen Anne's Revenge(Duck)");
    // 1.7 has no exact binary form, so the literal needs its f suffix to equal a factor held as a
    // float.
    EXPECT_EQ(ships[7].speedFactor, 1.7f);
    EXPECT_EQ(static_cast<int>(ships[6].price), 16000);
}

// The language is read at each call, so changing it needs no new instance, unlike the fixture's
// load().
TEST_F(HelperFixture, ConvertToLocalFileFollowsTheCurrentLanguage) {
    load("en");
    EXPECT_EQ(ZefHelper::convertToLocalFile("bk_logo.tar.png"), "bk_logo.tar.png");
    stage.director().device().language = "zh-Hans";
    // The suffix goes before the first dot, not the last: "bk_logo" + "_cn" + ".tar.png".
    EXPECT_EQ(ZefHelper::convertToLocalFile("bk_logo.tar.png"), "bk_logo_cn.tar.png");
    EXPECT_EQ(ZefHelper::convertToLocalFile("bk_button_shipyard.png"), "bk_button_shipyard_cn.png");
    // Traditional Chinese pictures keep the name; the search paths find them (hant/).
    stage.director().device().language = "zh-Hant";
    EXPECT_EQ(ZefHelper::convertToLocalFile("bk_button_shipyard.png"), "bk_button_shipyard_cn.png");
}

// The first helper measures counterclockwise from the positive x axis, and the zero vector gives 0
// rather than an error.
TEST(ZefHelperGeometry, AnglesAtTheirEdgeValues) {
    struct Case {
        Vec2 v;
        float degrees;
    };
    for (const Case& c : {Case{{1, 0}, 0}, Case{{0, 1}, 90}, Case{{-1, 0}, 180}, Case{{0, -1}, -90},
                          Case{{0, 0}, 0}})
        EXPECT_FLOAT_EQ(ZefHelper::PointToDegreeA(c.v), c.degrees) << c.v.x << "," << c.v.y;

    // This angle runs clockwise from straight up and fits 90 minus the first helper's angle. Left
    // is 90 - 180 = -90, and two equal points give 90 - 0 = 90.
    const Vec2 s{160, 240};
    EXPECT_FLOAT_EQ(ZefHelper::angleWithStartAndDestinationPoints(s, s + Vec2{0, 10}), 0);
    EXPECT_FLOAT_EQ(ZefHelper::angleWithStartAndDestinationPoints(s, s + Vec2{10, 0}), 90);
    EXPECT_FLOAT_EQ(ZefHelper::angleWithStartAndDestinationPoints(s, s + Vec2{0, -10}), 180);
    EXPECT_FLOAT_EQ(ZefHelper::angleWithStartAndDestinationPoints(s, s + Vec2{-10, 0}), -90);
    EXPECT_FLOAT_EQ(ZefHelper::angleWithStartAndDestinationPoints(s, s), 90);
    // The jump lies just below left: the direction is about -179.94 degrees, so the result is
    // about 269.94 instead of -90. Results therefore run from -90 to just under 270, and callers
    // can't assume a range of -180 to 180.
    const float justUnder = ZefHelper::angleWithStartAndDestinationPoints(s, s + Vec2{-10, -0.01f});
    EXPECT_GT(justUnder, 269.9f);
    EXPECT_LT(justUnder, 270.0f);
}

// A node whose tag differs from the one asked for ends the walk for its whole branch, even if
// nodes below it would match. An untagged node counts as -1.
TEST(ZefHelperNodes, TagWalksStopAtTheFirstMismatch) {
    test::Stage stage;
    auto scene = Scene::create();
    stage.director().runWithScene(scene);
    auto root = Node::create();
    auto tagged = Node::create();
    auto under = Node::create();
    auto plain = Node::create();
    scene->addChild(root);
    root->addChild(tagged, 0, 5);
    tagged->addChild(under);
    root->addChild(plain);

    ZefHelper::tintAllChildWithTagToColor(root.get(), 5, 0.1f, {255, 0, 0});
    EXPECT_EQ(tagged->getNumberOfRunningActions(), 0u);  // the root is untagged: nothing visited
    ZefHelper::tintAllChildWithTagToColor(root.get(), -1, 0.1f, {255, 0, 0});
    stage.step(10);
    EXPECT_EQ(root->getColor(), (Color3B{255, 0, 0}));
    EXPECT_EQ(plain->getColor(), (Color3B{255, 0, 0}));
    EXPECT_EQ(tagged->getColor(), Color3B::white());  // its branch starts with a tag
    EXPECT_EQ(under->getColor(), Color3B::white());
    // No node here has the tag -100, yet the walk reaches all of them: it matches any tag.
    ZefHelper::tintAllChildWithTagToColor(root.get(), -100, 0.1f, {0, 0, 255});
    stage.step(10);
    EXPECT_EQ(under->getColor(), (Color3B{0, 0, 255}));

    // Marking differs from tinting: a node that has a tag keeps it, but the walk still goes on to
    // its children.
    ZefHelper::markAllChildToTag(root.get(), 7);
    EXPECT_EQ(root->getTag(), 7);
    EXPECT_EQ(tagged->getTag(), 5);
    EXPECT_EQ(under->getTag(), 7);  // visited through a tagged parent
}

TEST(ZefHelperNodes, FadeStopAndScale) {
    test::Stage stage;
    auto scene = Scene::create();
    stage.director().runWithScene(scene);
    auto root = Node::create();
    auto child = Node::create();
    scene->addChild(root);
    root->addChild(child);
    ZefHelper::fadeOutAllChild(root.get(), 0.5f, 0);
    stage.step(1);
    EXPECT_LT(root->getOpacity(), 255);  // both start in the same frame
    EXPECT_EQ(root->getOpacity(), child->getOpacity());
    ZefHelper::stopAllChildActions(root.get());
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);

    // A new node has zero size, and a scale would mean dividing by it, so the helper logs and
    // leaves the scale at 1.
    ZefHelper::scaleToSize(root.get(), {10, 10});
    EXPECT_TRUE(stage.logged("no size"));
    EXPECT_EQ(root->getScaleX(), 1.0f);
    root->setContentSize({20, 40});
    // Each axis is scaled on its own, without keeping the shape: 10 / 20 = 0.5 and 80 / 40 = 2.
    ZefHelper::scaleToSize(root.get(), {10, 80});
    EXPECT_FLOAT_EQ(root->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(root->getScaleY(), 2.0f);
}
