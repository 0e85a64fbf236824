/*
 * Paints the pause picture over a frame: a shade across the visible area, a darker band, then two
 * labels around the centre. draw() keeps its labels from frame to frame and builds them again when
 * the language changes, with the texts that title() and hint() give. A label that could not be
 * made is skipped, and the shade is drawn all the same.
 */
#include "PausedFrame.h"

#include "bk/Renderer.h"
#include "shared/GameFonts.h"

namespace bk::host {

namespace {
// The traditional texts are OpenCC's s2twp conversion of the simplified ones, as art/make
// converts the strings table.
const char* inLanguage(const std::string& language, const char* english, const char* simplified,
                       const char* traditional) {
    if (!game::isChineseLanguage(language)) return english;
    return game::isTraditionalChinese(language) ? traditional : simplified;
}
}  // namespace

std::string PausedFrame::title(const std::string& language) {
    return inLanguage(language, "Paused", "已暂停", "已暫停");
}

std::string PausedFrame::hint(const std::string& language) {
    return inLanguage(language, "Press Escape or P, or tap, to continue",
                      "按 Esc 或 P 键，或轻点屏幕继续", "按 Esc 或 P 鍵，或輕點螢幕繼續");
}

void PausedFrame::draw(Renderer& renderer, Size visible, const std::string& language) {
    // A null title_ means the labels are not built yet, so the first call builds them whatever the
    // language is.
    if (!title_ || language != language_) {
        language_ = language;
        const char* font = game::fontForLanguage(language);
        title_ = LabelTTF::create(title(language), font, 32, {}, TextHAlignment::Center);
        // The hint's box is 24 points narrower than the visible area, which leaves 12 at each side
        // once it is centred.
        hint_ = LabelTTF::create(hint(language), font, 13, {visible.width - 24, 0},
                                 TextHAlignment::Center);
        for (LabelTTF* label : {title_.get(), hint_.get()})
            if (label) label->setAnchorPoint({0.5f, 0.5f});
    }
    const Vec2 centre{visible.width / 2, visible.height / 2};
    renderer.fillRect(AffineTransform::identity(), {0, 0, visible.width, visible.height},
                      Color4B(0, 0, 0, 140));
    // A darker band under the words, so they read over the brightest scene.
    renderer.fillRect(AffineTransform::identity(), {0, centre.y - 40, visible.width, 84},
                      Color4B(0, 0, 0, 110));
    if (title_) {
        title_->setPosition(centre + Vec2{0, 14});
        title_->visit(renderer, AffineTransform::identity(), 255, Color3B::white());
    }
    if (hint_) {
        hint_->setPosition(centre + Vec2{0, -22});
        hint_->visit(renderer, AffineTransform::identity(), 230, Color3B::white());
    }
}

}  // namespace bk::host
