/*
 * Keeps one generator, built on first use, behind all the draws, so they share a single sequence.
 */
#include "GameRandom.h"

#include <ctime>

#include "bk/Director.h"
#include "bk/Rand48.h"

namespace game {

namespace {
bk::Rand48& generator() {
    static bk::Rand48 g(0);
    return g;
}
}  // namespace

void seedRandom(uint32_t seed) {
    generator().seed48(seed);
}

uint32_t seedFromDeviceOrTime() {
    const auto& seed = bk::Director::getInstance().device().seed;
    // Tests whether a seed was given, not its value, so a host seed of 0 counts.
    return seed ? *seed : static_cast<uint32_t>(std::time(nullptr));
}

int32_t random31() {
    return generator().next();
}

float random01() {
    return static_cast<float>(generator().nextUnit());
}

}  // namespace game
