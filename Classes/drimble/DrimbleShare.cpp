/*
 * Draws the running scene into an off-screen picture, saves it, and only after a successful save
 * hands the file's path and the score to the platform part.
 */
#include "DrimbleShare.h"

#include "DrimbleRules.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "bk/RenderTexture.h"
#include "shared/PlatformMessages.h"

namespace drimble {

bool shareScreenshot(int score) {
    bk::Director& director = bk::Director::getInstance();
    const bk::Size win = director.getWinSize();
    auto picture = bk::RenderTexture::create(win.width, win.height);
    picture->beginWithClear(0, 0, 0, 0);
    // Has to come between beginWithClear and end to land in the picture.
    picture->drawScene();
    picture->end();
    if (!picture->saveToFile(kShareFile, true)) {
        bk::log("share: %s could not be saved; nothing shared", kShareFile);
        return false;
    }
    messages::popShareScreenshot(director.files().writablePath() + kShareFile, score);
    return true;
}

}  // namespace drimble
