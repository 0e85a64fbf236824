#pragma once
// The game's random draws: one 48-bit generator for the whole process (bk::sharedGameRandom),
// seeded by the main game scene (from the time, or the host's fixed seed). A draw is
// lrand48() / 2^31, in [0, 1).
//
//   const Pattern& next = patterns[game::randomIndex(patterns.size())];
#include <cstddef>
#include <cstdint>

namespace game {

void seedRandom(uint32_t seed);
// The host's seed when it gave one, else the current time in seconds.
uint32_t seedFromDeviceOrTime();
int32_t random31();
// Kept in double: as a float the largest draws round up to exactly 1.0.
double random01();
// The integer part of n times a draw: 0 .. n - 1, never n (0 when n is 0).
std::size_t randomIndex(std::size_t n);

}  // namespace game
