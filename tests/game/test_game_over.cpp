// The end of a run: the rules and number texts on their own, then the game-over panel of a real
// run ended on a fixture pattern: what it saves, what it shows, what its buttons send.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "GameScenes.h"
#include "bk/Actions.h"
#include "bk/Label.h"
#include "bk/NodeGraph.h"
#include "bk/Plist.h"
#include "brakkel/BrakkelRules.h"
#include "shared/LocalizedNumber.h"
#include "shared/StoreLinks.h"
#include "shared/VisibleRect.h"
#include "shipyard/ZefShop.h"
#include "test_rounds_fixture.h"

using namespace bk;
using namespace brakkel;
using game::test::RoundsFixture;

// --- rules and texts -----------------------------------------------------------------------------

TEST(GameOverRules, TheBalanceSaturatesAndOnlyAHigherScoreIsANewBest) {
    EXPECT_EQ(addToBalance(40, 25), 65);
    EXPECT_EQ(addToBalance(0, 0), 0);
    // The exact sum is INT_MAX + 20, which an int cannot hold; signed overflow is undefined in
    // C++, so the limit has to apply before the result is stored.
    EXPECT_EQ(addToBalance(INT_MAX - 10, 30), INT_MAX) << "held at the top, not wrapped";
    EXPECT_EQ(addToBalance(INT_MAX, INT_MAX), INT_MAX);
    // The limit is at the top alone: a negative balance is added to as it is, not lifted to 0
    // first.
    EXPECT_EQ(addToBalance(-5, 3), -2);
    EXPECT_TRUE(isNewBest(1, 0));
    EXPECT_FALSE(isNewBest(12, 12)) << "a tie is no new best";
    EXPECT_FALSE(isNewBest(0, 0));
    EXPECT_FLOAT_EQ(endPanelRestY(480), 0);
    // Half of the extra height: (700 - 480) / 2 = 110.
    EXPECT_FLOAT_EQ(endPanelRestY(700), 110) << "centred on a taller screen";
}

// The two functions share one rule: a pattern is filled in when its list of conversions is exactly
// one plain "%d". "%d%% done" lists just "%d", so it becomes "25% done", while "%5d" and "%d of
// %d" list something else and come back unchanged.
TEST(NumberTexts, ConversionsAreReadAndOnlyTheOneNumberIsFilledIn) {
    using game::printfConversions;
    using V = std::vector<std::string>;
    EXPECT_EQ(printfConversions("BEST %d"), V{"%d"});
    // "%%" prints a percent sign and takes no argument, so it is not listed.
    EXPECT_EQ(printfConversions("100%% sure"), V{});
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(printfConversions("%5.2f and %-3ld, %s"), (V{"%5.2f", "%-3ld", "%s"}));
    // A lone percent at the end is listed as a conversion, so such a pattern does not pass as one
    // without any.
    EXPECT_EQ(printfConversions("ends in %"), V{"%"});
    EXPECT_EQ(printfConversions("%1$d"), V{"%1$d"});

    struct Case {
        const char* pattern;
        const char* filled;
    };
    const Case cases[] = {
        {"BEST %d", "BEST 25"},
        {"%d%% done", "25% done"},
        {"no number", "no number"},  // not a one-number pattern: left as it is
        {"%s pts", "%s pts"},
        {"%d of %d", "%d of %d"},
        {"%5d", "%5d"},
    };
    for (const Case& c : cases) EXPECT_EQ(game::withNumber(c.pattern, 25), c.filled) << c.pattern;
    EXPECT_EQ(game::withNumber("Total %d", INT_MAX), "Total 2147483647");
}

// ZefHelper's instance outlives a single test, so it is destroyed before the damaged strings are
// set up and again afterwards; otherwise one test could see what another had loaded. The
// destructor's body runs before the stage member is destroyed, so the helper goes while the stage
// still exists.
class DamagedStrings : public ::testing::Test {
protected:
    DamagedStrings() {
        ZefHelper::destroyInstance();
        stage.director().device().language = "zh-Hans";
        stage.director().files().setDefaultRoot(BK_FIXTURES_DIR "/damaged-strings");
    }
    ~DamagedStrings() override { ZefHelper::destroyInstance(); }
    bk::test::Stage stage;
};

TEST_F(DamagedStrings, ATranslationWithOtherConversionsGivesWayToItsKeyAndIsLoggedOnce) {
    EXPECT_EQ(game::localizedNumber("BEST %d", 7), "BEST 7") << "%s in place of %d";
    // The same key a second time, with another number: the text falls back again, but the count
    // below must stay at one line.
    EXPECT_EQ(game::localizedNumber("BEST %d", 8), "BEST 8");
    EXPECT_EQ(game::localizedNumber("Total %d", 7), "Total 7") << "one %d too many";
    EXPECT_EQ(game::localizedNumber("Score %d", 7), "Score 7") << "no %d at all";
    // The translation has its one "%d" and an escaped percent, so 3 is filled in, "%%" becomes
    // "%", and nothing about this key is logged.
    EXPECT_EQ(game::localizedNumber("Round %d of 100%%", 3), "第 3 轮（100%）") << "a sound one";
    int bestLines = 0;
    for (const std::string& line : stage.logLines())
        if (line.find("\"BEST %d\"") != std::string::npos) ++bestLines;
    EXPECT_EQ(bestLines, 1);
    EXPECT_TRUE(stage.logged("\"Total %d\""));
    EXPECT_TRUE(stage.logged("\"Score %d\""));
    EXPECT_FALSE(stage.logged("Round"));
}

// The share templates are keys of the strings file, and their translations carry the same link
// and the one number.
TEST(ShareText, TheTemplatesAreTheStringsFileKeysWithTheStoreLinks) {
    bk::test::Stage stage;
    stage.director().files().setDefaultRoot(BK_CONTENT_DIR);
    useContentSearchPaths(stage.director().files(), "main");
    const Value strings = readPlistFile(stage.director().files(), "Strings.plist");
    ASSERT_EQ(strings["translations"].type(), Value::Type::Array);
    const struct {
        bool android;
        const char* link;
        const char* joint;  // what comes between the colon and the link
    } platforms[] = {{true, game::store::kAndroidLink, ""}, {false, game::store::kIosLink, " "}};
    // The key is compared whole, down to the space before the link: Android has none there and the
    // other template has one. A difference of one character would leave the share text without its
    // translation.
    for (const auto& p : platforms) {
        const std::string key = shareTemplate(p.android);
        SCOPED_TRACE(key);
        EXPECT_EQ(key, std::string("Oh my GOD!I get %d pts in #Brakkel# Download Now:") + p.joint +
                           p.link);
        // Left empty when no element has the key, which tells a missing key from a translation
        // that is an empty text.
        std::optional<std::string> chinese;
        for (const Value& element : strings["translations"].asArray())
            if (element["key"].asString() == key)
                chinese = element["translations"]["zh-Hans"].asString();
        ASSERT_TRUE(chinese) << "no such key in Strings.plist";
        EXPECT_NE(chinese->find(p.link), std::string::npos) << *chinese;
        // With any other set of conversions the translation would give way to the English key when
        // the number is filled in.
        EXPECT_EQ(game::printfConversions(*chinese), std::vector<std::string>{"%d"});
    }
}

// --- the panel in a run --------------------------------------------------------------------------

namespace {

// Brings a run to its end in a controlled way and gives the tests below access to the panel.
// Settings, language and platform have to be set before endRunWith(), since the panel exists by
// the time it returns. The panel is still above the screen then, so tests that tap a button first
// step 30 frames to let it slide in.
class GameOverFixture : public RoundsFixture {
protected:
    // Plays a one-life ship into the fixture obstacle with `points` scored (some of them still
    // flying) and steps until the run has ended.
    void endRunWith(int points) {
        table = onlyPattern("hold.ccbi");
        startPlay(&table);
        untilLaunch();
        Node* pattern = lastPattern();
        pattern->setRotation(0);
        if (points > 0) game()->showScoreNearDot(points);
        Node* obstacle = pattern->getChildren()[0].get();
        // A node's position is counted in its parent's space, so the ship's world position is
        // converted into the pattern's before the obstacle is put on it.
        obstacle->setPosition(pattern->convertToNodeSpace(game()->shipWorldPosition()));
        stepUntil([this] { return game()->isGameOver(); }, 60);
        // The score must already include points whose animation has not finished. A failed ASSERT
        // leaves this helper but not the test that called it.
        ASSERT_EQ(game()->getScore(), points);
    }

    Node* panel() { return game()->getEndPanel(); }
    // Null when the panel has no child with this tag and also when that child is no ControlButton;
    // tap() checks for it before use.
    ControlButton* endButton(int tag) {
        return dynamic_cast<ControlButton*>(panel()->getChildByTag(tag));
    }
    // Taps the middle of a button of the panel.
    void tap(Node* button) {
        ASSERT_NE(button, nullptr);
        // The button's position is in its parent's space, so it is the parent that converts it to
        // world space.
        const Vec2 at = button->getParent()->convertToWorldSpace(button->getPosition());
        press(7, at);
        release(7, at);
    }
    std::vector<PlatformMessage> messagesNamed(const std::string& name) {
        std::vector<PlatformMessage> found;
        for (const PlatformMessage& m : stage.platform().messages())
            if (m.name == name) found.push_back(m);
        return found;
    }
};

// One row of the table: what is stored before the run, the points scored, and what must be stored,
// shown and sent afterwards. An empty optional leaves its key unwritten, so the row also tests the
// defaults.
struct RunEnd {
    const char* name;
    int score;
    std::optional<int> storedBest, storedBalance;  // none: a fresh installation
    int best, balance;                             // stored afterwards
    const char* bestText;
    const char* firstTotal;  // while the coin flies
    const char* total;
    MessageParams ads;
};

// GoogleTest finds this by the argument's namespace, so it has to stay in the same one as RunEnd;
// without it a failure would print the row as raw bytes.
void PrintTo(const RunEnd& run, std::ostream* os) {
    *os << run.name;
}

class GameOverTable : public GameOverFixture, public ::testing::WithParamInterface<RunEnd> {};

// The rows differ in what changes. No points leave both values alone; a first run sets both to 25;
// a tie adds 12 to 100 but keeps the best and sends no "best"; and INT_MAX - 10 plus 30 stops at
// INT_MAX, though the label still begins with the old balance, 2147483637.
const RunEnd kRunEnds[] = {
    {"NoPoints", 0, 7, 40, 7, 40, "BEST 7", "Total 40", "Total 40", {}},
    {"FirstRun",
     25,
     std::nullopt,
     std::nullopt,
     25,
     25,
     "BEST 25",
     "Total 0",
     "Total 25",
     {{"best", "25"}}},
    {"TieWithTheBest", 12, 12, 100, 12, 112, "BEST 12", "Total 100", "Total 112", {}},
    {"BalanceAtTheTop",
     30,
     100,
     INT_MAX - 10,
     100,
     INT_MAX,
     "BEST 100",
     "Total 2147483637",
     "Total 2147483647",
     {}},
};

}  // namespace

TEST_P(GameOverTable, SavesOnceShowsTheLabelsAndAsksForTheAdvertisement) {
    const RunEnd& c = GetParam();
    if (c.storedBest) settings().setInt("bKey", *c.storedBest);
    if (c.storedBalance) settings().setInt("mKey", *c.storedBalance);
    endRunWith(c.score);
    // No row expects -1, so a key that was not written at all fails here and does not pass as 0.
    EXPECT_EQ(settings().getInt("bKey", -1), c.best);
    EXPECT_EQ(settings().getInt("mKey", -1), c.balance);
    const std::vector<PlatformMessage> ads = messagesNamed("showFullScreenAds");
    ASSERT_EQ(ads.size(), 1u);
    // Present but empty is not the same as absent: popRate, in the button test, has no parameters
    // at all.
    ASSERT_TRUE(ads[0].params) << "a dictionary, empty when there is no new best";
    EXPECT_EQ(*ads[0].params, c.ads);

    // The shade, the sound, the panel and its labels at their placeholders' places.
    ColorLayer* shade = game()->getEndShade();
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->getLocalZOrder(), kEndShadeZ);
    EXPECT_EQ(stage.audio().effectsNamed("fail.mp3").size(), 1u);
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->getLocalZOrder(), kEndPanelZ);
    // The panel starts at the top edge and slides down to its resting place, which the check after
    // 24 frames finds at 0.
    EXPECT_EQ(panel()->getPosition(), (Vec2{0, VisibleRect::top().y}));
    for (int tag : {kScorePlaceTag, kBestPlaceTag, kTotalPlaceTag})
        EXPECT_EQ(panel()->getChildByTag(tag), nullptr) << "placeholder " << tag << " removed";
    LabelTTF* score = game()->getEndScoreLabel();
    LabelTTF* best = game()->getEndBestLabel();
    LabelTTF* total = game()->getEndTotalLabel();
    EXPECT_EQ(score->getString(), std::to_string(c.score));
    EXPECT_EQ(score->getFontName(), "ws.ttf");
    EXPECT_EQ(score->getFontSize(), 30);
    EXPECT_EQ(score->getColor(), Color3B::black());
    EXPECT_EQ(best->getString(), c.bestText);
    EXPECT_EQ(best->getFontSize(), 30);
    EXPECT_EQ(best->getColor(), kEndGrey);
    EXPECT_EQ(best->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(total->getString(), c.firstTotal);
    EXPECT_EQ(total->getFontSize(), 20);
    // Anchored on the left, the total keeps its left edge and grows to the right as digits are
    // added; the best score is centred on its place instead.
    EXPECT_EQ(total->getAnchorPoint(), (Vec2{0, 0.5f})) << "the placeholder's anchor";

    stage.step(24);
    EXPECT_EQ(shade->getOpacity(), kEndShadeOpacity);
    EXPECT_EQ(panel()->getPosition(), (Vec2{0, 0})) << "centred on the 480-point screen";
    // With the 24 frames above this makes 134. At 60 frames a second the coin needs 102 and the
    // pop 24, 126 together, so all is still by now.
    stage.step(110);  // the coin has flown (1.7 s) and the total popped (0.4 s)
    EXPECT_EQ(total->getString(), c.total);
    EXPECT_FLOAT_EQ(total->getScale(), 1.0f);
    // The balance was already saved when the run ended and the coin changes just the label. Adding
    // again on landing would give 50 instead of 25 in the FirstRun row.
    EXPECT_EQ(settings().getInt("mKey", -1), c.balance) << "written once";
}

INSTANTIATE_TEST_SUITE_P(Runs, GameOverTable, ::testing::ValuesIn(kRunEnds),
                         [](const ::testing::TestParamInfo<RunEnd>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(GameOverFixture, TheCoinRisesFliesIntoTheTotalAndTheTotalPops) {
    endRunWith(25);
    const Node* from = panel()->getChildByTag(kCoinFromTag);
    const Node* to = panel()->getChildByTag(kCoinToTag);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    Sprite* coin = nullptr;
    // The coin is recognised by its z-order among the panel's children.
    for (const Ref<Node>& child : panel()->getChildren())
        if (child->getLocalZOrder() == kTotalCoinZ) coin = dynamic_cast<Sprite*>(child.get());
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->getPosition(), from->getPosition());
    // 60 frames of waiting and 12 of growing. The total must still show the old balance here, as
    // the coin has not set off.
    stage.step(60 + 12);  // waited 1.0 s and grown
    EXPECT_NEAR(coin->getScale(), kTotalCoinGrownScale, 0.01f);
    EXPECT_EQ(game()->getEndTotalLabel()->getString(), "Total 0");
    // 18 frames of flight and 12 of shrinking bring the count to 102, or 1.7 s, and with that the
    // label changes to the new total.
    stage.step(18 + 12);  // flown and shrunk
    EXPECT_EQ(coin->getPosition(), to->getPosition());
    EXPECT_EQ(coin->getScale(), 0.0f) << "it stays, at scale 0";
    EXPECT_EQ(game()->getEndTotalLabel()->getString(), "Total 25");
    // The pop takes 12 frames up and 12 back down, so each half is checked at its own end.
    stage.step(12);
    EXPECT_NEAR(game()->getEndTotalLabel()->getScale(), kTotalPopScale, 0.01f);
    stage.step(12);
    EXPECT_FLOAT_EQ(game()->getEndTotalLabel()->getScale(), 1.0f);
}

TEST_F(GameOverFixture, TheChinesePanelAndFont) {
    // Set before the run, because the panel file, the font and the words are chosen by language
    // when the panel is built.
    director().device().language = "zh-Hans";
    endRunWith(25);
    const auto* root = dynamic_cast<const NodeGraphRoot*>(panel());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getFileName(), "endNode_cn.ccbi");
    for (LabelTTF* label :
         {game()->getEndScoreLabel(), game()->getEndBestLabel(), game()->getEndTotalLabel()})
        EXPECT_EQ(label->getFontName(), "yh.ttf");
    EXPECT_EQ(game()->getEndBestLabel()->getString(), "最高分 25");
}

// The largest total shrinks to stay in the well at the bottom of the card, in either language's
// words: while the coin flies, as the total pops and once it is still.
class TotalInItsWell : public GameOverFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(TotalInItsWell, TheLargestTotalStaysInsideItsWell) {
    director().device().language = GetParam();
    // The sum lands exactly on INT_MAX without needing the limit. Old and new balance, 2147483622
    // and 2147483647, both have ten digits, so the label is at its longest before and after the
    // coin lands.
    settings().setInt("mKey", INT_MAX - 25);
    endRunWith(25);
    LabelTTF* total = game()->getEndTotalLabel();
    const Node* well = panel()->getChildByTag(kTotalWellTag);
    ASSERT_NE(well, nullptr);
    // A bounding box is given in the parent's space, so the two boxes below can be compared just
    // because both nodes have the same parent.
    ASSERT_EQ(well->getParent(), total->getParent());
    const Vec2 place = total->getPosition();
    const struct {
        int frames;  // stepped before looking
        const char* shown;
        float scale;
    } moments[] = {
        {0, "2147483622", 1},                      // the old balance while the coin flies
        {102 + 12, "2147483647", kTotalPopScale},  // landed, at the top of the pop
        {30, "2147483647", 1},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.shown);
        stage.step(m.frames);
        // The words around the number differ by language, so just the digits are looked for.
        EXPECT_NE(total->getString().find(m.shown), std::string::npos) << total->getString();
        // The text fits through a smaller font size, not through the node's scale, which stays
        // free for the pop: at rest it is 1 even though the text has shrunk.
        EXPECT_LT(total->getFittedFontSize(), kEndTotalFontSize);
        EXPECT_NEAR(total->getScale(), m.scale, 0.01f);
        EXPECT_EQ(total->getPosition(), place);
        const Rect text = total->getBoundingBox(), box = well->getBoundingBox();
        EXPECT_NEAR(text.minX(), place.x, 0.01f) << "on the placeholder's left edge";
        EXPECT_GE(text.minX(), box.minX());
        EXPECT_LE(text.maxX(), box.maxX());
        EXPECT_GE(text.minY(), box.minY());
        EXPECT_LE(text.maxY(), box.maxY());
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TotalInItsWell, ::testing::Values("en", "zh-Hans", "zh-Hant"),
                         [](const ::testing::TestParamInfo<const char*>& language) {
                             const std::string code = language.param;
                             // Test names may hold letters, digits and underscores, so a code with
                             // a hyphen such as "zh-Hans" cannot serve as one.
                             return code == "en"        ? "English"
                                    : code == "zh-Hans" ? "SimplifiedChinese"
                                                        : "TraditionalChinese";
                         });

// The leaderboard button hides on Android; every button sends its message, the share button
// the text of its platform, equal to its strings-file key filled in.
struct PlatformCase {
    const char* platform;
    bool rankShown;
    const char* word;
};

void PrintTo(const PlatformCase& c, std::ostream* os) {
    *os << c.platform;
}

class GameOverButtons : public GameOverFixture,
                        public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(GameOverButtons, EachButtonSendsItsMessage) {
    // Must come before the run ends, since the panel decides by platform whether the leaderboard
    // button shows.
    director().device().platform = GetParam().platform;
    endRunWith(25);
    stage.step(30);  // the panel is in place
    for (int tag : {kShipyardButtonTag, kReplayButtonTag, kShareButtonTag, kRateButtonTag})
        EXPECT_TRUE(endButton(tag)->isVisible()) << tag;
    EXPECT_EQ(endButton(kRankButtonTag)->isVisible(), GetParam().rankShown);

    // Drops the advertisement message sent when the run ended, so that the share message is the
    // first in the list and popRate the second.
    stage.platform().clear();
    tap(endButton(kShareButtonTag));
    tap(endButton(kRateButtonTag));
    // Tapped last, so on Android the list simply ends after popRate and the positions read below
    // are the same on every platform.
    tap(endButton(kRankButtonTag));  // a hidden button takes no touch
    std::vector<std::string> sent;
    for (const PlatformMessage& m : stage.platform().messages()) sent.push_back(m.name);
    std::vector<std::string> expected = {"popShare", "popRate"};
    if (GetParam().rankShown) expected.push_back("popRank");
    EXPECT_EQ(sent, expected);
    const PlatformMessage& share = stage.platform().messages().front();
    ASSERT_TRUE(share.params);
    EXPECT_EQ(*share.params, (MessageParams{{"word", GetParam().word}}));
    // The std::string makes == compare the text and not two pointers. Any platform other than
    // "android" gets the second template, which is why linux expects the same words as ios.
    EXPECT_EQ(GetParam().word,
              game::withNumber(shareTemplate(GetParam().platform == std::string("android")), 25));
    EXPECT_FALSE(stage.platform().messages()[1].params) << "popRate has no dictionary";
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, GameOverButtons,
    ::testing::Values(PlatformCase{"android", false,
                                   "Oh my GOD!I get 25 pts in #Brakkel# Download "
                                   "Now:https://zefgames.example/brakkel/android"},
                      PlatformCase{"ios", true,
                                   "Oh my GOD!I get 25 pts in #Brakkel# Download "
                                   "Now: https://zefgames.example/brakkel/ios"},
                      PlatformCase{"linux", true,
                                   "Oh my GOD!I get 25 pts in #Brakkel# Download "
                                   "Now: https://zefgames.example/brakkel/ios"}),
    [](const ::testing::TestParamInfo<PlatformCase>& row) {
        return std::string(row.param.platform);
    });

TEST_F(GameOverFixture, ReplayStartsAgainAtTheTitleScreen) {
    endRunWith(3);
    stage.step(30);
    // Compared again at the end: going back to the title screen does not raise the counter by
    // itself, as no intro has started yet.
    const int runs = settings().getInt("out", 0);
    // Taken before the tap, while game() still gives the ended run; afterwards it gives the new
    // scene, which has no panel yet.
    Handle<ControlButton> shipyard(endButton(kShipyardButtonTag));
    BrakkelMain* ended = game();
    tap(endButton(kReplayButtonTag));
    ASSERT_NE(game(), ended) << "the new scene runs from the start of the fade";
    // This has to happen before the next step, while the fade is still under way. If the old scene
    // obeyed, the shop would take the title screen's place and the checks below would fail.
    ended->gotoShipYard(shipyard.get());  // the old scene is on its way out: ignored
    stage.step(30);
    ASSERT_NE(game(), nullptr);
    EXPECT_FALSE(game()->isIntroStarted());
    EXPECT_FALSE(game()->isGameOver());
    // The settings were fresh, so the saved balance is the 3 points of the run just ended, and the
    // new title screen reads it back.
    EXPECT_EQ(game()->getBankLabel()->getString(), "3");
    EXPECT_EQ(settings().getInt("out", 0), runs);
}

TEST_F(GameOverFixture, TheShipyardButtonOpensTheShop) {
    endRunWith(0);
    stage.step(30);
    tap(endButton(kShipyardButtonTag));
    stage.step(30);
    Scene* running = director().getRunningScene();
    ASSERT_NE(running, nullptr);
    // front() on an empty list is undefined, so this has to stop the test before the next line.
    ASSERT_FALSE(running->getChildren().empty());
    EXPECT_NE(dynamic_cast<ZefShop*>(running->getChildren().front().get()), nullptr);
}

TEST_F(GameOverFixture, ATouchOnTheShadeIsSwallowed) {
    endRunWith(0);
    stage.step(30);
    // Cleared after the panel has come to rest, so the lines checked below can come from this one
    // touch alone.
    stage.clearLog();
    press(3, {160, 20});  // below the buttons
    release(3, {160, 20});
    // The two lines tell who took the touch: "touch menu" is the panel's side, "touch began" would
    // mean that it had reached the game beneath.
    EXPECT_TRUE(stage.logged("touch menu"));
    EXPECT_FALSE(stage.logged("touch began"));
    EXPECT_EQ(stage.platform().messages().size(), 1u) << "only the advertisement";
}

// A broken panel file must not be the end of the game: the labels still show, and without a
// replay button a tap on the shade replays.
TEST_F(GameOverFixture, APanelWithoutItsButtonsStillLetsThePlayerOn) {
    // The steps of endRunWith() are spelled out because the broken files must come in between:
    // after startPlay(), so that the scene is built without them, and before the run ends, when
    // the panel is loaded.
    table = onlyPattern("hold.ccbi");
    startPlay(&table);
    director().files().addSearchPath(BK_FIXTURES_DIR "/broken-overlays", true);
    untilLaunch();
    Node* pattern = lastPattern();
    Node* obstacle = pattern->getChildren()[0].get();
    obstacle->setPosition(pattern->convertToNodeSpace(game()->shipWorldPosition()));
    stepUntil([this] { return game()->isGameOver(); }, 60);
    EXPECT_TRUE(stage.logged("endNode has no replay button"));
    ASSERT_NE(game()->getEndBestLabel(), nullptr);
    // The settings are fresh and no points were scored, so the best is 0; the label has its text
    // and its parent even though the panel file is broken.
    EXPECT_EQ(game()->getEndBestLabel()->getString(), "BEST 0");
    EXPECT_EQ(game()->getEndBestLabel()->getParent(), panel());
    BrakkelMain* ended = game();
    press(3, {160, 240});
    release(3, {160, 240});
    // The old pointer is just compared, not followed, because its scene may be on its way out.
    EXPECT_NE(game(), ended) << "replayed";
}
