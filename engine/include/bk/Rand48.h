#pragma once
// Rand48: the 48-bit linear congruential generator of the C library's srand48/lrand48, written
// out so that a seed gives the same sequence on every platform.
#include <cstdint>

namespace bk {

class Rand48 {
public:
    explicit Rand48(uint32_t seed = 0) { seed48(seed); }
    // As srand48: the seed's 32 bits above the constant 0x330E.
    void seed48(uint32_t seed) { state_ = (static_cast<uint64_t>(seed) << 16) | 0x330Eu; }
    // As lrand48: a non-negative 31-bit integer.
    int32_t next() {
        state_ = (kMultiplier * state_ + kIncrement) & kMask;
        return static_cast<int32_t>(state_ >> 17);
    }
    // A uniform value in [0, 1): next() / 2^31.
    double nextUnit() { return next() / 2147483648.0; }
    // The whole 48-bit state, so a run can be taken up again exactly where it was; setState
    // keeps the low 48 bits.
    uint64_t state() const { return state_; }
    void setState(uint64_t state) { state_ = state & kMask; }

private:
    static constexpr uint64_t kMultiplier = 0x5DEECE66Dull;
    static constexpr uint64_t kIncrement = 0xB;
    static constexpr uint64_t kMask = (1ull << 48) - 1;
    uint64_t state_ = 0;
};

// The game's one generator for the whole process (its draws decide play), here so that the
// hosts can save and restore its state around a run.
Rand48& sharedGameRandom();

}  // namespace bk
