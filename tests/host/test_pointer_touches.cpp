// The mouse, fingers and arrow keys as the game's touches, as both window hosts see them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PointerTouches.h"

namespace bk::host {
namespace {

using Seen = PointerTouch;

// A hidden 320 x 480 window on SDL's offscreen driver: the window the events come from.
class PointerTouchesTest : public testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("t", 0, 0, 320, 480, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    }

    // The scene laid out for the whole window: a design point is a window pixel, y up.
    PointerTouches::View wholeWindow() const { return {window_, {320, 480}, {}, 320}; }

    static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.which = which;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
        }
        return e;
    }
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float nx, float ny) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = nx;
        e.tfinger.y = ny;
        return e;
    }
    static SDL_Event key(Uint32 type, SDL_Keycode code, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.type = type;
        e.key.keysym.sym = code;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }

    SDL_Window* window_ = nullptr;
    std::vector<Seen> seen_;
    PointerTouches pointers_{[this](const PointerTouch& touch) { seen_.push_back(touch); }};
};

using Kind = PointerTouch::Kind;

TEST_F(PointerTouchesTest, MouseAndFingersBecomeTouchesAtTheirDesignPoints) {
    const auto view = wholeWindow();
    EXPECT_TRUE(pointers_.handle(mouse(SDL_MOUSEBUTTONDOWN, 40, 80), view, false));
    pointers_.handle(mouse(SDL_MOUSEMOTION, 50, 90), view, false);
    pointers_.handle(finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), view, false);
    pointers_.handle(finger(SDL_FINGERDOWN, 78, 0.75f, 0.5f), view, false);
    pointers_.handle(finger(SDL_FINGERUP, 77, 0.5f, 0.25f), view, false);
    pointers_.handle(mouse(SDL_MOUSEBUTTONUP, 50, 90), view, false);
    pointers_.handle(finger(SDL_FINGERUP, 99, 0.1f, 0.1f), view, false);  // never went down
    ASSERT_EQ(seen_.size(), 6u);
    const std::vector<std::pair<Kind, int>> expected{{Kind::Down, 0}, {Kind::Move, 0},
                                                     {Kind::Down, 1}, {Kind::Down, 2},
                                                     {Kind::Up, 1},   {Kind::Up, 0}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen_[i].kind, expected[i].first) << i;
        EXPECT_EQ(seen_[i].id, expected[i].second) << i;
    }
    EXPECT_FLOAT_EQ(seen_[0].at.x, 40);
    EXPECT_FLOAT_EQ(seen_[0].at.y, 400);  // y grows upwards in the scene
    EXPECT_FLOAT_EQ(seen_[2].at.x, 160);
    EXPECT_FLOAT_EQ(seen_[2].at.y, 360);
    EXPECT_TRUE(pointers_.anyDown());  // the second finger
    pointers_.handle(finger(SDL_FINGERUP, 78, 0.75f, 0.5f), view, false);
    EXPECT_FALSE(pointers_.anyDown());
}

TEST_F(PointerTouchesTest, WhatIsNotATouchOfTheSceneIsDropped) {
    // A 640 x 960 frame shown in the 320 x 480 window would have no bands; one laid out
    // for 320 x 240 shows with bands above and below it.
    const PointerTouches::View banded{window_, {320, 240}, fitFrame({320, 240}, {320, 480}), 320};
    pointers_.handle(mouse(SDL_MOUSEBUTTONDOWN, 100, 20), banded, false);  // in the top band
    pointers_.handle(finger(SDL_FINGERDOWN, 5, 0.5f, 0.95f), banded, false);
    const auto view = wholeWindow();
    pointers_.handle(mouse(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_TOUCH_MOUSEID), view, false);
    pointers_.handle(mouse(SDL_MOUSEBUTTONDOWN, 100, 100), view, true);  // the app is away
    pointers_.handle(finger(SDL_FINGERDOWN, 6, 0.5f, 0.5f), view, true);
    pointers_.handle(key(SDL_KEYDOWN, SDLK_LEFT), view, true);
    EXPECT_TRUE(seen_.empty());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(pointers_.handle(quit, view, false));
    EXPECT_FALSE(pointers_.handle(key(SDL_KEYDOWN, SDLK_p), view, false));  // the host's key
}

TEST_F(PointerTouchesTest, ArrowKeysHoldTheHalvesAndLeavingCancelsEveryTouch) {
    const auto view = wholeWindow();
    pointers_.handle(key(SDL_KEYDOWN, SDLK_LEFT), view, false);
    pointers_.handle(key(SDL_KEYDOWN, SDLK_LEFT, true), view, false);  // key repeat
    pointers_.handle(key(SDL_KEYDOWN, SDLK_RIGHT), view, false);
    pointers_.handle(mouse(SDL_MOUSEBUTTONDOWN, 10, 10), view, false);
    ASSERT_EQ(seen_.size(), 3u);
    EXPECT_EQ(seen_[0].id, kLeftKeyTouchId);
    EXPECT_FLOAT_EQ(seen_[0].at.x, 80);
    EXPECT_FLOAT_EQ(seen_[0].at.y, 240);
    EXPECT_EQ(seen_[1].id, kRightKeyTouchId);
    EXPECT_FLOAT_EQ(seen_[1].at.x, 240);

    seen_.clear();
    pointers_.cancelAll();
    ASSERT_EQ(seen_.size(), 3u);
    for (const Seen& s : seen_) EXPECT_EQ(s.kind, Kind::Cancel);
    EXPECT_FALSE(pointers_.anyDown());
    // Nothing is held any more: letting go now touches nothing.
    seen_.clear();
    pointers_.handle(key(SDL_KEYUP, SDLK_LEFT), view, false);
    pointers_.handle(mouse(SDL_MOUSEBUTTONUP, 10, 10), view, false);
    EXPECT_TRUE(seen_.empty());
}

}  // namespace
}  // namespace bk::host
