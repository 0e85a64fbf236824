/*
 * Draws the running scene into an image file and, only when that file was written, passes its path
 * and the score to the platform part.
 */
#include "ScreenshotShare.h"

#include "PlatformMessages.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "bk/RenderTexture.h"

namespace game {

std::optional<std::string> saveShareScreenshot() {
    bk::Director& director = bk::Director::getInstance();
    const bk::Size win = director.getWinSize();
    auto picture = bk::RenderTexture::create(win.width, win.height);
    picture->beginWithClear(0, 0, 0, 0);
    picture->drawScene();
    picture->end();
    if (!picture->saveToFile(kShareFile)) return std::nullopt;
    return director.files().writablePath() + kShareFile;
}

bool ScreenshotShare::share(int score) {
    const std::optional<std::string> path = saveShareScreenshot();
    if (!path) {
        if (!failureLogged_)
            bk::log("%s: %s could not be saved; nothing to share", logName_, kShareFile);
        failureLogged_ = true;
        return false;
    }
    // A success re-arms the log: failure, failure, success, failure writes two lines, for the
    // first and the last failure.
    failureLogged_ = false;
    messages::popShareScreenshot(*path, score);
    return true;
}

}  // namespace game
