// The games picker and the way back from an arcade scene: what the picker shows and does, and
// which touches the back control takes from the scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GamesPicker.h"
#include "WindowSession.h"
#include "bk/ControlButton.h"
#include "bk/Director.h"
#include "bk/Label.h"
#include "bk/Settings.h"
#include "shared/SettingsKeys.h"
#include "support/Stage.h"

namespace bk::host {
namespace {

using bk::test::Stage;

// The text of the best label of card `index`.
std::string bestOnCard(Scene& picker, int index) {
    Node* layer = picker.getChildren().at(0).get();
    Node* card = layer->getChildByTag(kPickerCardTag + index);
    if (!card) return "(no card)";
    for (const Ref<Node>& child : card->getChildren()) {
        if (child->getTag() != 2) continue;
        if (auto* label = dynamic_cast<LabelTTF*>(child.get())) return label->getString();
    }
    return "(no best)";
}

void tap(Stage& stage, Vec2 at) {
    stage.touch(TouchPhase::Began, 1, at);
    stage.step();
    stage.touch(TouchPhase::Ended, 1, at);
    stage.step();
}

TEST(GamesPicker, ShowsEachSceneWithItsBestAndStartsTheOneTapped) {
    Stage stage;
    Settings& settings = stage.director().settings();
    settings.setInt(game::kSideBestKey, 12);  // drimble and pellix share it
    settings.setInt(game::kTundrelBestKey, 7);
    std::vector<std::string> started;
    int backs = 0;
    PickerSetup setup;
    setup.start = [&](const std::string& scene) { started.push_back(scene); };
    setup.back = [&] { ++backs; };
    Ref<Scene> picker = makeGamesPicker(setup);
    stage.director().runWithScene(picker);
    EXPECT_EQ(bestOnCard(*picker, 0), "BEST 12");
    EXPECT_EQ(bestOnCard(*picker, 1), "BEST 12");
    EXPECT_EQ(bestOnCard(*picker, 2), "BEST 7");

    const PickerLayout layout = pickerLayout(stage.director().getWinSize().height);
    for (int i = 0; i < 3; ++i) tap(stage, {160, layout.cardY[i]});
    EXPECT_EQ(started, (std::vector<std::string>{"drimble", "pellix", "tundrel"}));
    tap(stage, {160, layout.backY});
    EXPECT_EQ(backs, 1);

    // The switch is remembered, off until the player turns it on.
    EXPECT_FALSE(settings.getBool(game::kColourMarksKey, false));
    tap(stage, {300, layout.marksY});
    EXPECT_TRUE(settings.getBool(game::kColourMarksKey, false));
    tap(stage, {40, layout.marksY});
    EXPECT_FALSE(settings.getBool(game::kColourMarksKey, true));
    EXPECT_EQ(started.size(), 3u) << "the switch starts nothing";
}

TEST(GamesPicker, SpeaksTheGamesLanguage) {
    Stage stage;
    stage.director().settings().setInt(game::kTundrelBestKey, 3);
    PickerSetup setup;
    setup.language = "zh-Hans";
    // A table whose format has no %d still shows the number.
    for (const std::string format : {"最高分 %d", "最高分"}) {
        SCOPED_TRACE(format);
        setup.localize = [format](const std::string& english) {
            return english == "BEST %d" ? format : english;
        };
        Ref<Scene> picker = makeGamesPicker(setup);
        EXPECT_EQ(bestOnCard(*picker, 2), "最高分 3");
    }
}

// Every part of the picker is on the screen at every height the shape rule allows, in order.
TEST(GamesPicker, FitsEveryScreenHeight) {
    for (const float height : {480.0f, 560.0f, 693.4f, 747.0f}) {
        SCOPED_TRACE(height);
        const PickerLayout layout = pickerLayout(height);
        EXPECT_LE(layout.titleY + 16, height);
        EXPECT_LT(layout.cardY[0] + kPickerCardSize.height / 2, layout.titleY - 10);
        for (int i = 1; i < 3; ++i)
            EXPECT_LE(layout.cardY[i] + kPickerCardSize.height / 2,
                      layout.cardY[i - 1] - kPickerCardSize.height / 2);
        EXPECT_LT(layout.marksY + 18, layout.cardY[2] - kPickerCardSize.height / 2);
        EXPECT_LT(layout.backY + kPickerBackSize.height / 2, layout.marksY - 18);
        EXPECT_GE(layout.backY - kPickerBackSize.height / 2, 0);
    }
}

// A layer that counts the touches that reach the scene.
struct Counter : Layer {
    Counter() {
        setTouchMode(TouchMode::OneByOne);
        setTouchEnabled(true);
    }
    bool onTouchBegan(Touch*) override { return ++began, true; }
    void onTouchEnded(Touch*) override { ++ended; }
    int began = 0, ended = 0;
};

TEST(BackControl, TakesOnlyTheTouchesThatBeginOnIt) {
    Stage stage;
    auto scene = Scene::create();
    auto counter = std::make_shared<Counter>();
    scene->addChild(counter);
    stage.director().runWithScene(scene);
    std::vector<std::string> switched;
    WindowSession::Setup setup;
    setup.switchScene = [&](const std::string& name) { switched.push_back(name); };
    WindowSession session(std::move(setup));
    const Vec2 control = BackControl::centre(stage.director().getWinSize());
    const auto touch = [&](TouchPhase phase, Vec2 at) {
        session.deliver(touchEventOf(phase, 1, at), Lifecycle::Cause::Window);
        stage.step();
    };

    session.sceneStarted("main");  // the main game has no way back
    EXPECT_FALSE(session.backControlShown());
    EXPECT_FALSE(session.canGoBack());
    touch(TouchPhase::Began, control);
    touch(TouchPhase::Ended, control);
    EXPECT_EQ(counter->began, 1);
    EXPECT_TRUE(switched.empty());

    session.sceneStarted("drimble");
    EXPECT_TRUE(session.backControlShown());
    EXPECT_TRUE(session.canGoBack());
    // Lifted off the control: nothing, and the scene never saw it.
    touch(TouchPhase::Began, control);
    touch(TouchPhase::Moved, control + Vec2{80, -80});
    touch(TouchPhase::Ended, control + Vec2{80, -80});
    EXPECT_TRUE(switched.empty());
    // A touch that begins elsewhere is the scene's, wherever it ends.
    touch(TouchPhase::Began, {160, 240});
    touch(TouchPhase::Ended, control);
    EXPECT_TRUE(switched.empty());
    EXPECT_EQ(counter->began, 2);
    EXPECT_EQ(counter->ended, 2);
    // A tap on it goes back to the main game.
    touch(TouchPhase::Began, control + Vec2{BackControl::kTouchRadius - 2, 0});
    touch(TouchPhase::Ended, control);
    EXPECT_EQ(switched, (std::vector<std::string>{"main"}));
    EXPECT_EQ(counter->began, 2);

    // Paused, Escape resumes rather than leaves.
    TouchEvent pause;
    pause.kind = TouchEvent::Kind::Pause;
    session.deliver(pause, Lifecycle::Cause::Keyboard);
    EXPECT_FALSE(session.canGoBack());
    EXPECT_FALSE(session.backControlShown());
}

TEST(BackControl, MoreGamesOpensThePickerOnlyWithAGameToSwitch) {
    Stage stage;
    stage.director().runWithScene(Scene::create());
    WindowSession bare({});  // no game: no picker
    bare.sceneStarted("main");
    bare.openGamesPicker();
    EXPECT_EQ(bare.sceneShown(), "main");
    WindowSession::Setup setup;
    std::vector<std::pair<std::string, AddressStep>> address;
    setup.switchScene = [](const std::string&) {};
    setup.addressFollows = [&](const std::string& scene, AddressStep step) {
        address.emplace_back(scene, step);
    };
    WindowSession session(std::move(setup));
    session.sceneStarted("main");
    session.openGamesPicker();
    EXPECT_EQ(session.sceneShown(), kGamesPickerScreen);
    EXPECT_TRUE(session.canGoBack());
    EXPECT_FALSE(session.backControlShown()) << "the picker has its own way back";
    session.goBack();
    ASSERT_EQ(address.size(), 2u);
    EXPECT_EQ(address[0], std::make_pair(std::string(kGamesPickerScreen), AddressStep::Push));
    EXPECT_EQ(address[1], std::make_pair(std::string("main"), AddressStep::Back));
}

}  // namespace
}  // namespace bk::host
