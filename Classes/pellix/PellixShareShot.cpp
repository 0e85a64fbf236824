/*
 * Draws the running scene into an offscreen picture and saves it for sharing.
 */
#include "PellixShareShot.h"

#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/RenderTexture.h"

namespace pellix {

std::optional<std::string> saveShareScreenshot() {
    bk::Director& director = bk::Director::getInstance();
    // The casts below drop any fraction, so a width of 750.5 gives a picture 750 wide.
    const bk::Size win = director.getWinSize();
    auto picture = bk::RenderTexture::create(static_cast<float>(static_cast<int>(win.width)),
                                             static_cast<float>(static_cast<int>(win.height)));
    picture->beginWithClear(0, 0, 0, 0);
    picture->drawScene();
    picture->end();
    // An empty result tells the caller there is no new picture to share.
    if (!picture->saveToFile(kShareFile)) return std::nullopt;
    return director.files().writablePath() + kShareFile;
}

}  // namespace pellix
