#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StepClock.h"

namespace bk::host {
namespace {

struct Case {
    const char* name;
    std::vector<double> ms;  // display-frame intervals, after the first frame at 0
    std::vector<int> steps;  // steps of each frame, the first's included
    int lastDropped = 0;     // steps the last frame dropped
};

// Runs `ms` through a clock; the steps of each frame, and the last frame's due.
std::vector<int> stepsOf(const std::vector<double>& ms, StepClock& clock, StepClock::Due& last) {
    std::vector<int> steps;
    double now = 100;  // any start
    last = clock.frame(now);
    steps.push_back(last.steps);
    for (double interval : ms) {
        now += interval / 1000;
        last = clock.frame(now);
        steps.push_back(last.steps);
    }
    return steps;
}

TEST(StepClock, StepsPerDisplayFrame) {
    const Case cases[] = {
        {"60 Hz", {16.667, 16.667, 16.667}, {1, 1, 1, 1}},
        {"60 Hz with jitter", {17.5, 15.8, 16.9, 15.2, 17.9}, {1, 1, 1, 1, 1, 1}},
        {"30 Hz", {33.333, 33.333, 33.333}, {1, 2, 2, 2}},
        {"144 Hz", {6.944, 6.944, 6.944, 6.944, 6.944, 6.944}, {1, 0, 0, 1, 0, 1, 0}},
        {"the leftover carried", {25, 25, 25, 25}, {1, 1, 2, 1, 2}},
        {"a stall: the cap, the rest dropped", {16.667, 500}, {1, 1, StepClock::kMaxSteps}, 22},
        {"an hour's stall", {3.6e6}, {1, StepClock::kMaxSteps}, 216000 - StepClock::kMaxSteps},
        {"time going back counts as none", {16.667, -50, 16.667}, {1, 1, 0, 1}},
        {"the same moment twice", {0, 0, 16.667}, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        StepClock clock;
        StepClock::Due last;
        EXPECT_EQ(stepsOf(c.ms, clock, last), c.steps) << c.name;
        EXPECT_EQ(last.dropped, c.lastDropped) << c.name;
        EXPECT_LT(clock.carried(), StepClock::kStep) << c.name;
        EXPECT_GE(clock.carried(), -StepClock::kEarly - 1e-12) << c.name;
    }
}

// Over a minute the game keeps the real time at any steady rate below the cap.
TEST(StepClock, KeepsTheRealTimeAtEveryRate) {
    for (const double hz : {24.0, 30.0, 59.94, 60.0, 75.0, 120.0, 144.0, 240.0}) {
        StepClock clock;
        long steps = clock.frame(0).steps - 1;  // the first frame's step is at time 0
        const long frames = static_cast<long>(60 * hz);
        for (long i = 1; i <= frames; ++i) steps += clock.frame(i / hz).steps;
        EXPECT_NEAR(steps, 3600, 1) << hz << " Hz";
    }
}

TEST(StepClock, TheNextStepIsDueAStepAfterTheLastLessTheEarlyMargin) {
    StepClock clock;
    EXPECT_EQ(clock.untilNextStep(5), 0) << "nothing run yet: due at once";
    clock.frame(5);
    EXPECT_DOUBLE_EQ(clock.untilNextStep(5), StepClock::kStep - StepClock::kEarly);
    EXPECT_NEAR(clock.untilNextStep(5.01), StepClock::kStep - StepClock::kEarly - 0.01, 1e-9);
    EXPECT_EQ(clock.untilNextStep(6), 0);
    // Woken when it said, the step is due.
    const double woken = 5 + clock.untilNextStep(5);
    EXPECT_EQ(clock.frame(woken).steps, 1);
}

TEST(StepClock, RestartCarriesNothingOver) {
    StepClock clock;
    clock.frame(0);
    clock.frame(0.012);  // 12 ms carried
    clock.restart(30);   // a page hidden for half a minute
    EXPECT_EQ(clock.carried(), 0);
    EXPECT_EQ(clock.frame(30.010).steps, 0);
    EXPECT_EQ(clock.frame(30.017).steps, 1);
}

TEST(DrivenFrameTimes, StartsAtZeroAndAddsTheIntervalsInTurn) {
    DrivenFrameTimes times({0.01, 0.5});
    std::vector<double> got;
    for (int i = 0; i < 5; ++i) got.push_back(times.next());
    EXPECT_EQ(got, (std::vector<double>{0, 0.01, 0.51, 0.52, 1.02}));
}

TEST(FrameIntervals, ReadsMillisecondsAndRefusesTheRest) {
    EXPECT_EQ(parseFrameIntervals("33.5").seconds, (std::vector<double>{33.5 / 1000}));
    EXPECT_EQ(parseFrameIntervals("6.25, 0 ,400").seconds,
              (std::vector<double>{6.25 / 1000, 0, 400.0 / 1000}));
    for (const char* bad : {"", "abc", "16,", ",16", "-1", "1e9", "60001", "nan", "inf", "0", "0,0",
                            "16;16", "+16", "16ms"}) {
        const FrameIntervals read = parseFrameIntervals(bad);
        EXPECT_FALSE(read.ok()) << "'" << bad << "'";
        EXPECT_TRUE(read.seconds.empty()) << "'" << bad << "'";
    }
}

}  // namespace
}  // namespace bk::host
