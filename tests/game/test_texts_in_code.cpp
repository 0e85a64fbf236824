// The texts the host and the one-dot scene write in code, in each of the game's languages: the
// traditional ones must not keep a simplified character (the strings table is converted by
// art/make; these are converted by hand with the same OpenCC config, and this catches a text
// added or changed in one column only).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PausedFrame.h"
#include "PlatformAnswers.h"
#include "pellix/PellixRules.h"

namespace {

// Characters of these texts' simplified forms that traditional Chinese writes otherwise
// (OpenCC's s2t of each); 后 and 游 are left out, traditional text has them too.
const std::vector<std::string> kSimplifiedOnly = {
    "个", "们", "关", "刚", "别", "图", "声", "复", "开", "戏", "挂", "数", "暂", "来", "浏", "点",
    "继", "续", "绿", "网", "览", "觉", "贴", "轻", "载", "运", "这", "远", "键", "闭", "静", "页",
};

bool ascii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Each text by name, as a function of the language it is asked in.
using Text = std::function<std::string(const std::string& language)>;

std::vector<std::pair<std::string, Text>> hostTexts() {
    using bk::host::Note;
    std::vector<std::pair<std::string, Text>> texts = {
        {"pause title", [](const std::string& l) { return bk::host::PausedFrame::title(l); }},
        {"pause hint", [](const std::string& l) { return bk::host::PausedFrame::hint(l); }},
    };
    const std::pair<const char*, Note> notes[] = {
        {"PictureKept", Note::PictureKept},
        {"PictureNotKept", Note::PictureNotKept},
        {"Copied", Note::Copied},
        {"NotCopied", Note::NotCopied},
        {"Opened", Note::Opened},
        {"NotOpened", Note::NotOpened},
        {"NotAvailable", Note::NotAvailable},
        {"SoundOff", Note::SoundOff},
        {"SoundOn", Note::SoundOn},
    };
    for (const auto& [name, note] : notes) {
        for (const char* where : {"Pictures", "Downloads"})
            texts.push_back({std::string(name) + " " + where, [note = note, where](const auto& l) {
                                 return bk::host::noteText(note, l, where);
                             }});
    }
    return texts;
}

TEST(TextsInCode, HostTextsInEachLanguage) {
    for (const auto& [name, text] : hostTexts()) {
        SCOPED_TRACE(name);
        const std::string en = text("en"), hans = text("zh-Hans"), hant = text("zh-Hant");
        EXPECT_TRUE(ascii(en)) << en;
        EXPECT_FALSE(ascii(hans)) << hans;
        EXPECT_FALSE(ascii(hant)) << hant;
        for (const std::string& simplified : kSimplifiedOnly)
            EXPECT_EQ(hant.find(simplified), std::string::npos) << hant << " keeps " << simplified;
        // A device's tag for traditional Chinese gets the traditional text, any other Chinese
        // the simplified one.
        for (const char* tag : {"zh-TW", "zh-HK", "zh-Hant-HK"}) EXPECT_EQ(text(tag), hant) << tag;
        for (const char* tag : {"zh", "zh-CN", "zh-SG"}) EXPECT_EQ(text(tag), hans) << tag;
    }
    EXPECT_EQ(bk::host::PausedFrame::title("zh-Hant"), "已暫停");
}

TEST(TextsInCode, GuideTextsInEachLanguage) {
    int traditionalDiffers = 0;
    for (int variant = 0; variant < pellix::kGuideVariants; ++variant) {
        SCOPED_TRACE(variant);
        const auto en = pellix::guideTextsFor(variant, "en");
        const auto hans = pellix::guideTextsFor(variant, "zh-Hans");
        const auto hant = pellix::guideTextsFor(variant, "zh-Hant");
        ASSERT_EQ(hant.size(), hans.size());
        ASSERT_EQ(en.size(), hans.size());
        EXPECT_EQ(pellix::guideTextsFor(variant, "zh-TW"), hant);
        for (const auto& [segment, text] : hant) {
            SCOPED_TRACE(segment);
            ASSERT_EQ(hans.count(segment), 1u);
            EXPECT_TRUE(ascii(en.at(segment)));
            // A text written in Latin letters in the Chinese column stays as it is.
            if (ascii(hans.at(segment))) {
                EXPECT_EQ(text, hans.at(segment));
            }
            for (const std::string& simplified : kSimplifiedOnly)
                EXPECT_EQ(text.find(simplified), std::string::npos)
                    << text << " keeps " << simplified;
            if (text != hans.at(segment)) ++traditionalDiffers;
        }
    }
    EXPECT_GT(traditionalDiffers, 0);
}

}  // namespace
