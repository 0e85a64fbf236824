/*
 * Turns display-frame times into whole game steps and carries the remainder to the next frame.
 * frame() and untilNextStep() share last_ and carried_ and use the same early threshold, so a wait
 * ends when a step is due. The rest supplies made-up frame times from a list of intervals.
 */
#include "StepClock.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "bk/NumberText.h"

namespace bk::host {

StepClock::Due StepClock::frame(double now) {
    if (!started_) {
        started_ = true;
        last_ = std::isfinite(now) ? now : 0;
        carried_ = 0;
        return {1, 0};
    }
    double elapsed = now - last_;
    // The negated test also catches a NaN, which compares false with everything.
    if (!(elapsed > 0) || !std::isfinite(elapsed)) elapsed = 0;  // backwards, or no number
    if (std::isfinite(now)) last_ = now;
    carried_ += elapsed;
    // After 0.016 s, with kEarly added, 0.01808 / 0.01667 gives one step, and carried_ falls to
    // about -0.0007, which the next frame makes up.
    const double wanted = std::max(0.0, std::floor((carried_ + kEarly) / kStep));  // rounding
    Due due;
    if (wanted > kMaxSteps) {
        // After a 0.4 s stall 24 steps are wanted: 8 run, 16 are dropped and carried_ ends near 0.
        due.steps = kMaxSteps;
        due.dropped = static_cast<int>(std::min(wanted - kMaxSteps, static_cast<double>(INT_MAX)));
        // Only the part of a step stays: what the cap left is dropped.
        carried_ = std::fmod(carried_ + kEarly, kStep) - kEarly;
    } else {
        due.steps = static_cast<int>(wanted);
        carried_ -= due.steps * kStep;
    }
    return due;
}

double StepClock::untilNextStep(double now) const {
    if (!started_) return 0;
    const double since = now - last_ > 0 ? now - last_ : 0;
    return std::max(0.0, kStep - kEarly - (carried_ + since));
}

void StepClock::restart(double now) {
    started_ = true;
    last_ = std::isfinite(now) ? now : 0;
    carried_ = 0;
}

double DrivenFrameTimes::next() {
    if (!started_) {
        started_ = true;
        return now_;
    }
    // With no intervals the time stays at 0.
    if (!intervals_.empty()) {
        now_ += intervals_[at_];
        at_ = (at_ + 1) % intervals_.size();
    }
    return now_;
}

FrameIntervals parseFrameIntervals(std::string_view text) {
    constexpr double kMaxMilliseconds = 60000;
    FrameIntervals read;
    bool anyAboveZero = false;
    std::size_t pos = 0;
    while (true) {
        // Without another comma the word runs to the end. Empty text still gives one empty word,
        // which is refused.
        const std::size_t comma = std::min(text.find(',', pos), text.size());
        std::string_view word = text.substr(pos, comma - pos);
        while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
        while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
        double ms = 0;
        const auto [end, error] = bk::readNumber(word.data(), word.data() + word.size(), ms);
        if (word.empty() || error != std::errc() || end != word.data() + word.size() ||
            !std::isfinite(ms) || ms < 0 || ms > kMaxMilliseconds) {
            read.seconds.clear();
            read.error = "'" + std::string(word.substr(0, 24)) +
                         "' is no interval (milliseconds from 0 to 60000, separated by commas)";
            return read;
        }
        anyAboveZero = anyAboveZero || ms > 0;
        read.seconds.push_back(ms / 1000);
        if (comma == text.size()) break;
        pos = comma + 1;
    }
    if (!anyAboveZero) {
        read.seconds.clear();
        read.error = "every interval is 0: the game would never step";
    }
    return read;
}

}  // namespace bk::host
