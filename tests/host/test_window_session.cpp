// The session's funnel: every event reaches the game through deliver, and the observers hear what
// reached it, at its step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TouchScript.h"
#include "WindowSession.h"
#include "bk/Scene.h"
#include "support/Stage.h"

namespace bk::host {
namespace {

using Kind = TouchEvent::Kind;
using Cause = Lifecycle::Cause;

struct Fixture {
    test::Stage stage;
    long step = 0;
    std::vector<std::string> game;      // what the scene's listener saw
    std::vector<std::string> observed;  // what the observer heard
    std::vector<Lifecycle::Change> changes;
    bool hold = false;  // what the host's holdTouches says
    WindowSession session{setup()};

    Fixture() {
        Ref<Scene> scene = Scene::create();
        auto listener = MultiTouchListener::create();
        listener->onBegan = [this](const Touches& t) { seen("began", t); };
        listener->onEnded = [this](const Touches& t) { seen("ended", t); };
        listener->onCancelled = [this](const Touches& t) { seen("cancelled", t); };
        scene->addTouchListener(listener);
        stage.director().runWithScene(scene);
        stage.step();
        session.observe([this](const TouchEvent& e) { observed.push_back(formatTouchEvent(e)); });
    }
    WindowSession::Setup setup() {
        WindowSession::Setup s;
        s.frame = [this] { return step; };
        s.changed = [this](Lifecycle::Change change) { changes.push_back(change); };
        s.holdTouches = [this] { return hold; };
        return s;
    }
    void seen(const char* what, const Touches& touches) {
        for (const Touch* t : touches)
            game.push_back(std::to_string(step) + " " + what + " " + std::to_string(t->getId()));
    }
    void deliver(long at, Kind kind, Cause cause = Cause::Script, int id = 0) {
        step = at;
        TouchEvent event;
        event.kind = kind;
        event.id = id;
        event.x = 10;
        event.y = 20;
        session.deliver(event, cause);
        stage.step();
    }
    // The host's step, as a window host runs it.
    void update(long at) {
        step = at;
        session.update(1.0f / 60);
    }
};

TEST(WindowSessionDeliver, TouchesReachTheGameAndTheObserverAtTheirStep) {
    Fixture f;
    f.deliver(3, Kind::Down, Cause::Window, 2);
    f.deliver(4, Kind::Up, Cause::Window, 2);
    f.deliver(9, Kind::Quit, Cause::Window);
    EXPECT_EQ(f.game, (std::vector<std::string>{"3 began 2", "4 ended 2"}));
    EXPECT_EQ(f.observed, (std::vector<std::string>{"3 down 2 10 20", "4 up 2 10 20", "9 quit"}));
}

// The pause key's pause and the tap that ends it are lifecycle changes to the game and to the
// observer; the tap itself is no touch of the game's.
TEST(WindowSessionDeliver, ThePauseAndTheTapThatEndsItAreObservedAsTheyReachedTheGame) {
    Fixture f;
    f.deliver(5, Kind::Pause, Cause::Keyboard);
    EXPECT_TRUE(f.session.lifecycle().pausedByKey());
    f.deliver(6, Kind::Down);
    EXPECT_FALSE(f.session.lifecycle().inBackground());
    EXPECT_TRUE(f.game.empty());
    EXPECT_EQ(f.observed, (std::vector<std::string>{"5 background", "6 foreground"}));
    EXPECT_EQ(f.changes, (std::vector<Lifecycle::Change>{Lifecycle::Change::ToBackground,
                                                         Lifecycle::Change::ToForeground}));
}

// A change that changes nothing is heard by nobody: the window cannot bring back what a script
// sent away, and a second background is no news.
TEST(WindowSessionDeliver, EventsThatChangeNothingAreNotObserved) {
    Fixture f;
    f.deliver(1, Kind::Background, Cause::Script);
    f.deliver(2, Kind::Background, Cause::Window);
    f.deliver(3, Kind::Foreground, Cause::Window);
    f.deliver(4, Kind::Foreground, Cause::Script);
    EXPECT_EQ(f.observed, (std::vector<std::string>{"1 background", "4 foreground"}));
}

TEST(WindowSessionDeliver, EveryObserverHearsEachEventInTheOrderAdded) {
    Fixture f;
    std::vector<std::string> second;
    f.session.observe([&](const TouchEvent& e) { second.push_back("2:" + formatTouchEvent(e)); });
    f.session.observe([&](const TouchEvent& e) { second.push_back("3:" + formatTouchEvent(e)); });
    f.deliver(7, Kind::Down, Cause::Script, 1);
    EXPECT_EQ(f.observed, (std::vector<std::string>{"7 down 1 10 20"}));
    EXPECT_EQ(second, (std::vector<std::string>{"2:7 down 1 10 20", "3:7 down 1 10 20"}));
}

// While the host holds the touches (the page's main title, its files on their way) the game and
// the observers see none; once it lets go they reach both at that step, in order, so that a run's
// record replays as it was played.
TEST(WindowSessionHold, HeldTouchesReachTheGameAndTheObserverAtTheStepTheyAreLetGo) {
    Fixture f;
    f.hold = true;
    f.deliver(3, Kind::Down, Cause::Window, 2);
    f.deliver(4, Kind::Move, Cause::Window, 2);
    f.deliver(5, Kind::Move, Cause::Window, 2);
    f.deliver(6, Kind::Up, Cause::Window, 2);
    f.update(8);
    EXPECT_TRUE(f.game.empty());
    EXPECT_TRUE(f.observed.empty());
    f.hold = false;
    f.update(12);
    f.update(13);
    EXPECT_EQ(f.game, (std::vector<std::string>{"12 began 2", "12 ended 2"}));
    EXPECT_EQ(f.observed,
              (std::vector<std::string>{"12 down 2 10 20", "12 move 2 10 20", "12 up 2 10 20"}))
        << "the moves between come as the last one";
}

// The tap the player means is the newest: taps wholly before it are dropped, one begun while it
// is down is kept with it.
TEST(WindowSessionHold, OnlyTheNewestTapWaits) {
    struct Case {
        const char* what;
        std::vector<std::pair<Kind, int>> touches;
        std::vector<std::string> observed;
    };
    const std::vector<Case> cases = {
        {"a tap after another",
         {{Kind::Down, 1}, {Kind::Up, 1}, {Kind::Down, 3}, {Kind::Up, 3}},
         {"20 down 3 10 20", "20 up 3 10 20"}},
        {"a second finger while the first is down",
         {{Kind::Down, 1}, {Kind::Down, 3}, {Kind::Up, 1}, {Kind::Up, 3}},
         {"20 down 1 10 20", "20 down 3 10 20", "20 up 1 10 20", "20 up 3 10 20"}},
        {"a cancelled touch, then a tap",
         {{Kind::Down, 1}, {Kind::Cancel, 1}, {Kind::Down, 1}, {Kind::Up, 1}},
         {"20 down 1 10 20", "20 up 1 10 20"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.hold = true;
        long at = 1;
        for (const auto& [kind, id] : c.touches) f.deliver(at++, kind, Cause::Window, id);
        f.hold = false;
        f.update(20);
        EXPECT_EQ(f.observed, c.observed) << c.what;
    }
}

// Held touches are not let go while the app is away (a tap would only end the pause key's
// pause), and they are the scene's: another scene drops them.
TEST(WindowSessionHold, HeldTouchesWaitForTheAppAndGoWithTheirScene) {
    Fixture f;
    f.hold = true;
    f.deliver(1, Kind::Down, Cause::Window, 4);
    f.deliver(2, Kind::Up, Cause::Window, 4);
    f.deliver(3, Kind::Pause, Cause::Keyboard);
    f.hold = false;
    f.update(5);
    EXPECT_TRUE(f.game.empty());
    f.deliver(6, Kind::Pause, Cause::Keyboard);
    f.update(7);
    EXPECT_EQ(f.game, (std::vector<std::string>{"7 began 4", "7 ended 4"}));
    EXPECT_FALSE(f.session.lifecycle().inBackground());

    Fixture g;
    g.session.sceneStarted(kMainGameScene);
    g.hold = true;
    g.deliver(1, Kind::Down, Cause::Window, 4);
    g.session.sceneStarted(kGamesPickerScreen);
    g.deliver(2, Kind::Up, Cause::Window, 4);
    g.hold = false;
    g.update(3);
    EXPECT_EQ(g.observed, (std::vector<std::string>{"3 up 4 10 20"}))
        << "only what came after the switch";
}

}  // namespace
}  // namespace bk::host
