#pragma once
// The game's clock in every host: the game advances in steps of exactly 1/60 s, whatever the
// display's rate, so a run plays the same at 30, 60 or 144 Hz and the same as headless. Each
// display frame runs the steps the real time since the last frame calls for and draws the
// latest: at 60 Hz one, at 30 Hz two, at 144 Hz mostly none or one.
//
//   StepClock clock;
//   const StepClock::Due due = clock.frame(nowSeconds());
//   for (int i = 0; i < due.steps; ++i) { ... input of the step; update(StepClock::kStep) ... }
//   if (due.steps > 0) draw();
//   sleepFor(clock.untilNextStep(nowSeconds()));
//
// A step counts as due a little early (kEarly), so frames that come a hair short of 1/60 s
// apart (a 60 Hz display's jitter, rounding) still run one step each; the time is kept, so over
// a run the game keeps the real time. After a stall (a window dragged, a slow disk) a frame runs
// at most kMaxSteps; the time beyond is dropped and the game runs that much behind the clock.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bk::host {

class StepClock {
public:
    static constexpr double kStep = 1.0 / 60;
    static constexpr int kMaxSteps = 8;          // 0.133 s of game at once
    static constexpr double kEarly = kStep / 8;  // about 2 ms

    struct Due {
        int steps = 0;    // to run in this display frame
        int dropped = 0;  // steps past the cap, not run
    };

    // The display frame at `now` (seconds on a steady clock): the steps due. The first frame
    // runs one; time that goes backwards counts as none.
    Due frame(double now);
    // Seconds from `now` until the next step is due; 0 when one is due already.
    double untilNextStep(double now) const;
    // Starts again at `now` with nothing carried: the next frame runs what came after it only
    // (a page that was hidden, whose frames stopped).
    void restart(double now);
    // The time since the last step not yet run, in seconds (less than a step; below zero by up
    // to kEarly after a step that came early).
    double carried() const { return carried_; }

private:
    bool started_ = false;
    double last_ = 0;     // the last frame's time
    double carried_ = 0;  // time not yet stepped, up to last_
};

// A clock a test drives (the window host's test seam): display frames at the given intervals,
// in turn and again from the first, on no real clock.
class DrivenFrameTimes {
public:
    explicit DrivenFrameTimes(std::vector<double> intervals) : intervals_(std::move(intervals)) {}
    // The time of the next display frame, in seconds: 0 for the first, then each interval added.
    double next();

private:
    std::vector<double> intervals_;
    std::size_t at_ = 0;
    double now_ = 0;
    bool started_ = false;
};

// Display-frame intervals as the seam takes them: milliseconds separated by commas
// ("33.3", "6.94,6.94,400"), each a finite number from 0 to 60000, at least one above 0.
struct FrameIntervals {
    std::vector<double> seconds;
    std::string error;  // empty when read
    bool ok() const { return error.empty(); }
};
FrameIntervals parseFrameIntervals(std::string_view text);

}  // namespace bk::host
