/*
 * Forwards seeding and drawing to the one shared generator, so a draw made anywhere moves the
 * sequence on for every caller.
 */
#include "GameRandom.h"

#include <ctime>

#include "bk/Director.h"
#include "bk/Rand48.h"

namespace game {

namespace {
bk::Rand48& generator() {
    return bk::sharedGameRandom();
}
}  // namespace

void seedRandom(uint32_t seed) {
    generator().seed48(seed);
}

uint32_t seedFromDeviceOrTime() {
    const auto& seed = bk::Director::getInstance().device().seed;
    return seed ? *seed : static_cast<uint32_t>(std::time(nullptr));
}

int32_t random31() {
    return generator().next();
}

double random01() {
    return generator().nextUnit();
}

std::size_t randomIndex(std::size_t n) {
    // Takes no draw, and keeps n - 1 below from wrapping round at 0.
    if (n == 0) return 0;
    const auto index = static_cast<std::size_t>(random01() * static_cast<double>(n));
    return index < n ? index : n - 1;
}

}  // namespace game
