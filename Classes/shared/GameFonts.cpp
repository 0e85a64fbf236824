/*
 * Picks a font by the device's language, not by the text.
 */
#include "GameFonts.h"

#include "ZefHelper.h"

namespace game {

const char* languageFont(const char* latin) {
    return ZefHelper::isChineseDevice() ? kChineseFont : latin;
}

}  // namespace game
