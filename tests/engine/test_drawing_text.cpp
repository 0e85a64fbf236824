// Labels: size, wrapping, alignment, re-rendering, missing fonts and Chinese text.
#include <filesystem>

#include "bk/Label.h"
#include "engine/test_drawing_fixture.h"
#include "support/files_test_util.h"

namespace bk::test {
namespace {

using Labels = DrawingTest;

// The lit pixels (brighter than `level` in red) inside `area`, scanned on a half-point grid.
struct Lit {
    bool any = false;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
};
Lit litIn(Renderer& renderer, const Rect& area, int level = 128) {
    const Snapshot r(renderer);
    Lit lit;
    for (float y = area.minY() + 0.25f; y < area.maxY(); y += 0.5f) {
        for (float x = area.minX() + 0.25f; x < area.maxX(); x += 0.5f) {
            if (r.at({x, y}).r <= level) continue;
            lit.any = true;
            lit.minX = std::min(lit.minX, x);
            lit.maxX = std::max(lit.maxX, x);
            lit.minY = std::min(lit.minY, y);
            lit.maxY = std::max(lit.maxY, y);
        }
    }
    return lit;
}

TEST_P(Labels, BoundingBoxGrowsWithTheTextAndTextStaysInside) {
    auto label = LabelSystem::create("ab", 20);
    const Size small = label->getContentSize();
    EXPECT_GT(small.width, 5);
    EXPECT_GT(small.height, 15);
    label->setString("abcdefgh");
    const Size wide = label->getContentSize();
    EXPECT_GT(wide.width, small.width * 2.5f);
    EXPECT_EQ(wide.height, small.height);
    label->setString("abcdefgh\nij");
    EXPECT_GT(label->getContentSize().height, small.height * 1.8f);

    label->setString("HHHH");
    label->setPosition({160, 240});
    scene().addChild(label);
    drawFrame();
    const Rect box = label->getBoundingBox();
    const Lit inside = litIn(renderer(), box);
    ASSERT_TRUE(inside.any);
    EXPECT_LT(inside.maxX - inside.minX, box.size.width + 0.5f);
    const Rect around{box.minX() - 6, box.minY() - 6, box.size.width + 12, box.size.height + 12};
    const Lit all = litIn(renderer(), around);
    EXPECT_GE(all.minX, box.minX());
    EXPECT_LE(all.maxX, box.maxX());
    EXPECT_GE(all.minY, box.minY());
    EXPECT_LE(all.maxY, box.maxY());
}

TEST_P(Labels, RendersOnlyWhenTheTextOrItsLayoutChanges) {
    auto label = LabelSystem::create("score 1", 16);
    const unsigned first = label->renderCount();
    label->setString("score 1");
    label->setColor({255, 0, 0});
    label->setOpacity(100);
    label->setPosition({10, 10});
    EXPECT_EQ(label->renderCount(), first);
    label->setString("score 2");
    label->setFontSize(18);
    label->setDimensions({100, 0});
    EXPECT_EQ(label->renderCount(), first + 3);
}

TEST_P(Labels, WrapsInsideTheBoxAndAlignsEachLine) {
    auto label =
        LabelSystem::create("one two three four five six seven", 16, {80, 0}, TextHAlignment::Left);
    const float oneLine = LabelSystem::create("one", 16)->getContentSize().height;
    EXPECT_EQ(label->getContentSize().width, 80);
    EXPECT_GT(label->getContentSize().height, oneLine * 2.5f);
    // An empty line between paragraphs stays, wrapped or not.
    const float unwrapped = LabelSystem::create("one\n\ntwo", 16)->getContentSize().height;
    EXPECT_GT(unwrapped, oneLine * 2.5f);
    EXPECT_EQ(LabelSystem::create("one\n\ntwo", 16, {80, 0})->getContentSize().height, unwrapped);

    // A short text in a wide box: left, centred and right by where its pixels land.
    const struct {
        TextHAlignment align;
        float lo, hi;  // where the lit middle must fall, in box points
    } cases[] = {
        {TextHAlignment::Left, 0, 40},
        {TextHAlignment::Center, 80, 120},
        {TextHAlignment::Right, 160, 200},
    };
    for (const auto& c : cases) {
        scene().removeAllChildren();
        auto l = LabelSystem::create("III", 16, {200, 40}, c.align, TextVAlignment::Bottom);
        l->setAnchorPoint({0, 0});
        l->setPosition({50, 100});
        scene().addChild(l);
        drawFrame();
        const Lit lit = litIn(renderer(), {50, 100, 200, 40});
        ASSERT_TRUE(lit.any);
        const float mid = (lit.minX + lit.maxX) / 2 - 50;
        EXPECT_GT(mid, c.lo);
        EXPECT_LT(mid, c.hi);
        EXPECT_LT(lit.maxY - 100, 25);  // bottom aligned
    }
}

// A label given a maximum width keeps a short text at its font size and shrinks a long one
// until it fits, on the anchor it had: a left edge or a centre stays where it was.
TEST_P(Labels, MaximumWidthShrinksALongTextOnItsAnchor) {
    constexpr float kMax = 60;
    const struct {
        const char* text;
        Vec2 anchor;
        bool shrinks;
    } cases[] = {
        {"123", {0, 0.5f}, false},
        {"123", {0.5f, 0.5f}, false},
        {"Total 2147483647", {0, 0.5f}, true},
        {"Total 2147483647", {0.5f, 0.5f}, true},
        {"1\n2147483647", {0.5f, 0.5f}, true},  // the widest line counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Size free = LabelSystem::create(c.text, 20)->getContentSize();
        auto label = LabelSystem::create(c.text, 20);
        label->setAnchorPoint(c.anchor);
        label->setPosition({100, 200});
        label->setMaxWidth(kMax);
        EXPECT_FLOAT_EQ(label->getFontSize(), 20);
        const Size fitted = label->getContentSize();
        EXPECT_LE(fitted.width, kMax);
        if (c.shrinks) {
            EXPECT_LT(label->getFittedFontSize(), 20);
            EXPECT_GT(fitted.width, kMax * 0.8f);  // no smaller than it needs to be
            EXPECT_LT(fitted.height, free.height);
        } else {
            EXPECT_FLOAT_EQ(label->getFittedFontSize(), 20);
            EXPECT_EQ(fitted, free);
        }
        const Rect box = label->getBoundingBox();
        EXPECT_FLOAT_EQ(box.minX() + box.size.width * c.anchor.x, 100);
        EXPECT_FLOAT_EQ(box.minY() + box.size.height * c.anchor.y, 200);

        scene().removeAllChildren();
        scene().addChild(label);
        drawFrame();
        const Rect around{box.minX() - 30, box.minY() - 10, box.size.width + 60,
                          box.size.height + 20};
        const Lit lit = litIn(renderer(), around);
        ASSERT_TRUE(lit.any);
        EXPECT_GE(lit.minX, box.minX());
        EXPECT_LE(lit.maxX, box.maxX());
    }

    // Shrunk once, a label grows back to its font size, never past it, when its text is short
    // again or its limit goes.
    auto label = LabelSystem::create("2147483647", 20);
    const Size free = label->getContentSize();
    label->setMaxWidth(kMax);
    label->setString("7");
    EXPECT_FLOAT_EQ(label->getFittedFontSize(), 20);
    label->setString("2147483647");
    EXPECT_LT(label->getFittedFontSize(), 20);
    label->setMaxWidth(0);
    EXPECT_FLOAT_EQ(label->getFittedFontSize(), 20);
    EXPECT_EQ(label->getContentSize(), free);
    // A label with a box width wraps in it and keeps its size.
    label->setMaxWidth(kMax);
    label->setDimensions({kMax, 0});
    EXPECT_FLOAT_EQ(label->getFittedFontSize(), 20);
}

TEST_P(Labels, TintedByTheNodeColour) {
    auto label = LabelSystem::create("MMMM", 30);
    label->setColor({0, 0, 255});
    label->setPosition({160, 240});
    scene().addChild(label);
    drawFrame();
    const Snapshot frame(renderer());
    bool blue = false, other = false;
    const Rect box = label->getBoundingBox();
    for (float y = box.minY(); y < box.maxY(); y += 1) {
        for (float x = box.minX(); x < box.maxX(); x += 1) {
            const Color4B c = frame.at({x, y});
            blue |= c.b > 200;
            other |= c.r > 10 || c.g > 10;
        }
    }
    EXPECT_TRUE(blue);
    EXPECT_FALSE(other);
}

TEST_P(Labels, MissingFontFallsBackToTheDefaultWithOneLogLine) {
    // The log line comes once per font name in a process: a fresh name for each backend.
    const std::string name = "fonts/no-such-font-" + std::to_string(int(GetParam())) + ".ttf";
    auto a = LabelTTF::create("Hi", name, 20);
    auto b = LabelTTF::create("Hi", name, 20);
    EXPECT_GT(a->getContentSize().width, 0);
    EXPECT_EQ(a->getContentSize(), LabelSystem::create("Hi", 20)->getContentSize());
    int lines = 0;
    for (const auto& l : stage().logLines()) lines += l.find(name) != std::string::npos;
    EXPECT_EQ(lines, 1);
    auto empty = LabelSystem::create("", 20);
    EXPECT_EQ(empty->getContentSize(), Size(0, 0));
    EXPECT_EQ(empty->getTexture(), nullptr);
}

// A damaged font file (cut in half) draws no text and is told once, at whatever sizes it is
// asked for.
TEST_P(Labels, DamagedFontIsLoggedOnceAndDrawsNothing) {
    bk::testing::TempDir dir;
    // Cut in half, each still opens without complaint from the library: its directory is at the
    // front, and the glyphs the cut spared still draw.
    for (const char* source : {"publish/ws.ttf", "pellix/codefont.ttf"}) {
        SCOPED_TRACE(source);
        const std::string font = dir / (std::to_string(int(GetParam())) + "-" +
                                        std::filesystem::path(source).filename().string());
        std::filesystem::copy_file(std::string(BK_CONTENT_DIR) + "/" + source, font);
        std::filesystem::resize_file(font, std::filesystem::file_size(font) / 2);
        auto small = LabelTTF::create("SCORE 12", font, 12);
        auto large = LabelTTF::create("SCORE 12", font, 30);
        large->setString("SCORE 345");
        EXPECT_EQ(small->getTexture(), nullptr);
        int lines = 0;
        for (const auto& l : stage().logLines()) lines += l.find(font) != std::string::npos;
        EXPECT_EQ(lines, 1);
    }
}

TEST_P(Labels, ChineseTextRendersAndWrapsWithoutSpaces) {
    const std::string font = std::string(BK_CONTENT_DIR) + "/publish/yh.ttf";
    if (!std::filesystem::exists(font)) GTEST_SKIP() << "no CJK font at " << font;
    // One the game draws: the font holds only the characters of the game's texts.
    const std::string text = "你觉得你能走多远？这才刚刚开始！";
    auto line = LabelTTF::create(text, font, 20);
    const Size one = line->getContentSize();
    EXPECT_GT(one.width, 20 * 8);  // about one em a character
    auto wrapped = LabelTTF::create(text, font, 20, {70, 0}, TextHAlignment::Left);
    EXPECT_GT(wrapped->getContentSize().height, one.height * 2.5f);

    line->setPosition({160, 240});
    scene().addChild(line);
    drawFrame();
    EXPECT_TRUE(litIn(renderer(), line->getBoundingBox()).any);
}

BK_DRAWING_BACKENDS(Labels);

}  // namespace
}  // namespace bk::test
