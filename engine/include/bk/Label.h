#pragma once
// LabelTTF: a node showing UTF-8 text (Chinese included) in a TrueType font through SDL_ttf.
// The font size is in points; the text is rendered at the content scale factor (2 pixels a
// point) so it stays crisp, and again only when the text, font, size, box or alignment changes.
// The colour (Node::setColor) and opacity tint it without re-rendering. Anchor: the middle.
//
// With no dimensions the content size is the text's own size. With a box width the text wraps
// inside it (at spaces, or between any two characters where a word or a Chinese line does not
// fit) and each line is aligned horizontally; with a box height too the block is aligned
// vertically inside the box, and the content size is the box.
//
// With a maximum width (setMaxWidth) a label without a box width shrinks its text to fit: it is
// drawn at the largest size, up to its font size (and down to one pixel), whose widest line is
// no wider, so the content size stays within that width. The position and anchor point stay as they
// are, so the label still sits on its anchor (a left edge stays put, a centre stays central). A
// label with a box width wraps in it instead.
//
//   auto title = bk::LabelTTF::create("Score: 12", "fonts/round.ttf", 24);
//   title->setColor({255, 200, 0});
//   auto note = bk::LabelTTF::create(text, "yh.ttf", 14, {200, 0}, bk::TextHAlignment::Left);
//   auto plain = bk::LabelSystem::create("Paused", 20);   // DejaVu Sans
//   balance->setMaxWidth(46);   // "2147483647" at a smaller size where "120" keeps its 16
//
// A missing font file logs one line naming it, once, and the label uses the default font.
#include <string>

#include "bk/Node.h"
#include "bk/Texture.h"

namespace bk {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

class LabelTTF : public Node {
public:
    static Ref<LabelTTF> create(const std::string& text, const std::string& fontFile,
                                float fontSize, Size dimensions = {},
                                TextHAlignment hAlign = TextHAlignment::Center,
                                TextVAlignment vAlign = TextVAlignment::Top);
    // The font labels fall back to: DejaVu Sans from the system.
    static const char* defaultFontPath();

    LabelTTF();

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontName(const std::string& fontFile);
    const std::string& getFontName() const { return font_; }
    void setFontSize(float points);
    float getFontSize() const { return size_; }
    // Zero width: no wrapping; zero height: as tall as the text.
    void setDimensions(Size box);
    Size getDimensions() const { return box_; }
    void setHorizontalAlignment(TextHAlignment a);
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    void setVerticalAlignment(TextVAlignment a);
    TextVAlignment getVerticalAlignment() const { return vAlign_; }
    // In points; zero (the default): no limit. Ignored while the label has a box width.
    void setMaxWidth(float points);
    float getMaxWidth() const { return maxWidth_; }
    // The size the text is drawn at: the font size, or less where the maximum width asks for it.
    float getFittedFontSize() const { return fittedSize_; }

    // The rendered text (white; null for empty text or no usable font).
    Texture* getTexture() const { return texture_.get(); }
    // Times the text was rendered, for checking that unchanged labels are not re-rendered.
    unsigned renderCount() const { return renders_; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity,
              Color3B color) override;

protected:
    void render();

private:
    std::string text_, font_;
    float size_ = 12;
    float maxWidth_ = 0;
    float fittedSize_ = 12;
    Size box_;
    TextHAlignment hAlign_ = TextHAlignment::Center;
    TextVAlignment vAlign_ = TextVAlignment::Top;
    Ref<Texture> texture_;
    Vec2 textOffset_;  // where the rendered text sits inside the content box, in points
    unsigned renders_ = 0;
    bool ready_ = false;  // false while create sets several properties at once
};

// The same with the default font.
class LabelSystem : public LabelTTF {
public:
    static Ref<LabelSystem> create(const std::string& text, float fontSize, Size dimensions = {},
                                   TextHAlignment hAlign = TextHAlignment::Center,
                                   TextVAlignment vAlign = TextVAlignment::Top);
};

}  // namespace bk
