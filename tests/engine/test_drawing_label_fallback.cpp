// Labels whose text has characters their font lacks: players' names in any script are drawn by
// the system's fonts, runs the font has stay as they were, and what no font has is its box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bk/Label.h"
#include "support/Stage.h"

namespace bk::test {
namespace {

// The game's Latin font, cut down to the characters of its own texts.
const std::string kFont = std::string(BK_CONTENT_DIR) + "/publish/ws.ttf";

// The label's coverage, one alpha a pixel, rows top-down.
struct Coverage {
    int w = 0, h = 0;
    std::vector<uint8_t> alpha;
    int lit() const {
        int n = 0;
        for (uint8_t a : alpha) n += a > 64;
        return n;
    }
    // Columns [0, width) as they are.
    std::vector<uint8_t> left(int width) const {
        std::vector<uint8_t> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < width && x < w; ++x) out.push_back(alpha[std::size_t(y) * w + x]);
        return out;
    }
};

Coverage coverageOf(const LabelTTF& label) {
    Coverage c;
    const Texture* t = label.getTexture();
    if (!t) return c;
    c.w = t->pixelWidth();
    c.h = t->pixelHeight();
    const std::vector<uint8_t>& px = t->pixels();
    for (std::size_t i = 3; i < px.size(); i += 4) c.alpha.push_back(px[i]);
    return c;
}

std::size_t countLines(const Stage& stage, const std::string& part) {
    std::size_t n = 0;
    for (const std::string& line : stage.logLines()) n += line.find(part) != std::string::npos;
    return n;
}

// U+0378 is unassigned: no font has it, every font draws its box for it.
std::string boxes(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\xCD\xB8";
    return s;
}

TEST(LabelFallback, NamesInOtherScriptsDrawTheirLettersNotTheFontsBox) {
    Stage stage;
    struct Case {
        std::string name;
        std::string boxed;  // as the game's font alone draws it
    };
    const Case cases[] = {{"李小龍", boxes(3)},
                          {"Ολυμπία", boxes(7)},
                          {"Иван", boxes(4)},
                          {"هدى", boxes(3)},
                          {"हिन्दी", boxes(6)},
                          {"ไทย", boxes(3)},
                          {"Åë", boxes(2)},
                          {"Ze\xCC\x81", "Ze" + boxes(1)}};  // a mark the font lacks, on its letter
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto name = LabelTTF::create(c.name, kFont, 24);
        EXPECT_EQ(countLines(stage, "no font has"), 0u);
        const auto box = LabelTTF::create(c.boxed, kFont, 24);
        const Coverage drawn = coverageOf(*name), boxed = coverageOf(*box);
        ASSERT_GT(boxed.lit(), 0);
        EXPECT_GT(drawn.lit(), boxed.lit() / 4);
        EXPECT_TRUE(drawn.w != boxed.w || drawn.alpha != boxed.alpha)
            << "drawn as the font's boxes";
        stage.clearLog();
    }
}

TEST(LabelFallback, TheFontsOwnRunKeepsItsPixelsBesideAFallbackRun) {
    Stage stage;
    const auto latin = LabelTTF::create("Player ", kFont, 24);
    const auto mixed = LabelTTF::create("Player 李小龍", kFont, 24);
    const Coverage own = coverageOf(*latin), both = coverageOf(*mixed);
    ASSERT_EQ(own.h, both.h);
    ASSERT_GT(both.w, own.w + 3 * 16);  // about an em for each Chinese letter
    EXPECT_EQ(both.left(own.w), own.left(own.w));
    // The Chinese letters are drawn to the right of the Latin ones.
    Coverage right;
    right.alpha = both.alpha;
    for (int y = 0; y < both.h; ++y)
        for (int x = 0; x < own.w; ++x) right.alpha[std::size_t(y) * both.w + x] = 0;
    EXPECT_GT(right.lit(), 60);
}

#ifndef __EMSCRIPTEN__
// The page's browser draws its own box and says nothing.
TEST(LabelFallback, ACodePointNoFontHasIsTheBoxAndSaidOnce) {
    Stage stage;
    const std::string missing = "\xCE\x80";  // U+0380, unassigned
    const auto a = LabelTTF::create("A" + missing, kFont, 24);
    const auto b = LabelTTF::create(missing + "B", kFont, 30, {60, 0});
    b->setString(missing + "C");
    ASSERT_NE(a->getTexture(), nullptr);
    EXPECT_GT(a->getContentSize().width, LabelTTF::create("A", kFont, 24)->getContentSize().width);
    EXPECT_EQ(countLines(stage, "no font has U+0380"), 1u);
}
#endif

// Odd strings a player or a broken reply may bring: each is drawn or left out, never a crash,
// whatever the box, alignment and shrinking to fit.
TEST(LabelFallback, OddStringsDoNotBreakTheLabel) {
    Stage stage;
    const char* odd[] = {
        "\xCC\x81",                          // a lone combining acute
        "\xCC\x81\xCC\x81\xCC\x81\x61",      // marks before any letter
        "e\xCC\x81\xCC\x88\xCC\xA3",         // a letter with three marks
        "שלום עולם",                         // right to left
        "abc هدى محمد 123",                  // both directions in one line
        "\xD8\xA7\xD9\x84\xD9\x84\xD9\x87",  // Arabic that joins
        "😀👍🏽",                      // emoji with a skin tone
        "👩\xE2\x80\x8D👩\xE2\x80\x8D👧",       // joined emoji
        "\xE2\x80\x8D\xE2\x80\x8C",          // joiners alone
        "\xEF\xB8\x8F",                      // a variation selector alone
        "\xF0\x9F",                          // cut short
        "\xC3",                              // cut short
        "\xFF\xFE\xFD",                      // not UTF-8
        "\xED\xA0\x80",                      // a surrogate
        "\xF4\x90\x80\x80",                  // past the last code point
        "a\tb\rc",                           // controls
        "李 小 龍 Zoë Ångström Ολυμπία Иван هدى हिन्दी ไทย",
        "ลุ่มน้ำ",                      // Thai marks above and below
        "\xE0\xA4\x95\xE0\xA5\x8D",  // Devanagari virama at the end
    };
    for (const char* text : odd) {
        SCOPED_TRACE(text);
        const auto plain = LabelTTF::create(text, kFont, 20);
        const auto boxed =
            LabelTTF::create(text, kFont, 20, {40, 0}, TextHAlignment::Right, TextVAlignment::Top);
        const auto fitted = LabelTTF::create(text, kFont, 20);
        fitted->setMaxWidth(60);
        fitted->setString(std::string(text) + "\n" + text);
        for (const LabelTTF* label : {plain.get(), boxed.get(), fitted.get()}) {
            const Size s = label->getContentSize();
            EXPECT_GE(s.width, 0);
            EXPECT_LT(s.width, 2000);
            EXPECT_GE(s.height, 0);
        }
        EXPECT_LE(fitted->getContentSize().width, 60.5f);
    }
}

}  // namespace
}  // namespace bk::test
