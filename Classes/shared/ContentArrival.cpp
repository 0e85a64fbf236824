/*
 * Answers content questions through one replaceable check, kept for the whole program.
 */
#include "ContentArrival.h"

namespace game {

namespace {
ContentCheck s_check = nullptr;
}

void useContentCheck(ContentCheck check) {
    s_check = check;
}

bool contentHere(const std::string& part) {
    return !s_check || s_check(part);
}

}  // namespace game
