#pragma once
// The game's random draws: one 48-bit generator for the whole process, seeded by the main game
// scene (from the time, or the host's fixed seed). A draw is lrand48() / 2^31, in [0, 1).
#include <cstdint>

namespace game {

void seedRandom(uint32_t seed);
// The host's seed when it gave one, else the current time in seconds.
uint32_t seedFromDeviceOrTime();
int32_t random31();
float random01();

}  // namespace game
