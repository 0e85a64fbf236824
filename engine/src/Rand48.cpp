/*
 * Hands out one generator shared process-wide, constructed with 0 on first use.
 */
#include "bk/Rand48.h"

namespace bk {

Rand48& sharedGameRandom() {
    static Rand48 generator(0);
    return generator;
}

}  // namespace bk
