// Every character the game can show is in the font that draws it. art/make cuts the fonts of
// content/ down to the characters it gathers (the strings table, the node graphs' labels and
// art/fonts/texts.tsv for texts built in code), so a text that gains a character fails here until
// it is gathered and art/make ran.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GameScenes.h"
#include "PausedFrame.h"
#include "PlatformAnswers.h"
#include "bk/ControlButton.h"
#include "bk/FileUtils.h"
#include "bk/Label.h"
#include "bk/NodeGraph.h"
#include "bk/Plist.h"
#include "brakkel/BrakkelRules.h"
#include "drimble/DrimbleRules.h"
#include "pellix/PellixRules.h"
#include "shared/GameFonts.h"
#include "shared/LocalizedNumber.h"
#include "shared/ZefHelper.h"
#include "shipyard/ShipyardRules.h"
#include "support/Stage.h"

namespace {

// Every digit, for the texts numbers are filled into at run time.
constexpr int kAllDigits = 1234567890;

// The string literals of C++ `source`, undecoded (comments and character literals skipped).
std::vector<std::string> stringLiterals(const std::string& source) {
    std::vector<std::string> found;
    const std::size_t n = source.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i);
            if (i == std::string::npos) break;
        } else if (source.compare(i, 2, "/*") == 0) {
            i = source.find("*/", i + 2);
            if (i == std::string::npos) break;
            ++i;
        } else if (source.compare(i, 3, "R\"") == 0) {
            const std::size_t open = source.find('(', i);
            if (open == std::string::npos) break;
            const std::string close = ")" + source.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = source.find(close, open);
            if (end == std::string::npos) break;
            found.push_back(source.substr(open + 1, end - open - 1));
            i = end + close.size() - 1;
        } else if (source[i] == '"' || source[i] == '\'') {
            const char quote = source[i];
            std::size_t j = i + 1;
            while (j < n && source[j] != quote && source[j] != '\n') j += source[j] == '\\' ? 2 : 1;
            if (quote == '"') found.push_back(source.substr(i + 1, j - i - 1));
            i = j;
        }
    }
    return found;
}

// The code points of UTF-8 `text`; a malformed byte gives -1.
std::vector<long> codePoints(const std::string& text) {
    std::vector<long> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80    ? 0
                          : lead >= 0xF0 ? 3
                          : lead >= 0xE0 ? 2
                          : lead >= 0xC0 ? 1
                                         : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
            points.push_back(-1);
            ++i;
            continue;
        }
        long cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return points;
}

class FontCoverage : public ::testing::Test {
protected:
    FontCoverage() {
        if (!TTF_WasInit()) TTF_Init();
        files().setDefaultRoot(BK_CONTENT_DIR);
    }
    ~FontCoverage() override {
        for (auto& [path, font] : fonts_) TTF_CloseFont(font);
        ZefHelper::destroyInstance();
    }

    bk::FileUtils& files() { return stage_.director().files(); }

    // The search paths of `scene`, as the start-up sets them, after `ownFolder` when given.
    void searchFor(const std::string& scene, const std::string& ownFolder = "") {
        files().setSearchPaths({});
        if (!ownFolder.empty()) files().addSearchPath(ownFolder);
        useContentSearchPaths(files(), scene);
    }

    // The game's strings in `language`, read from the committed Strings.plist.
    ZefHelper* helperFor(const std::string& language) {
        ZefHelper::destroyInstance();
        stage_.director().device().language = language;
        searchFor("main");
        return ZefHelper::getInstance();
    }

    // The characters of `text` that `font` (found through the search paths of `scene`, after
    // `ownFolder` when given) has no glyph for, as " U+XXXX" each; line breaks and tabs are not
    // drawn.
    std::string missing(const std::string& scene, const std::string& font, const std::string& text,
                        const std::string& ownFolder = "") {
        searchFor(scene, ownFolder);
        const std::string path = files().fullPathForFilename(font);
        if (path.empty()) return "no font " + font;
        TTF_Font*& open = fonts_[path];
        if (!open) open = TTF_OpenFont(path.c_str(), 20);
        if (!open) return "cannot open " + path;
        std::string out;
        for (long cp : codePoints(text)) {
            if (cp == '\n' || cp == '\r' || cp == '\t') continue;
            if (cp < 0 || !TTF_GlyphIsProvided32(open, static_cast<Uint32>(cp))) {
                char hex[16];
                std::snprintf(hex, sizeof hex, " U+%04lX", cp);
                out += hex;
            }
        }
        return out;
    }

    void expectDrawn(const std::string& scene, const std::string& font, const std::string& text) {
        EXPECT_EQ(missing(scene, font, text), "")
            << font << " (" << scene << ") lacks glyphs of \"" << text << "\"";
    }

private:
    bk::test::Stage stage_;
    std::map<std::string, TTF_Font*> fonts_;
};

const char* textFont(bool chinese) {
    return chinese ? "yh.ttf" : "ws.ttf";
}

// The strings file, the ship catalogue and the texts filled in from them, in each language in
// the font the shipyard, the dialogs and the game-over panel draw that language in.
TEST_F(FontCoverage, StringsAndTheTextsBuiltFromThemAreInTheirFonts) {
    for (const std::string language : {"en", "zh-Hans", "zh-Hant"}) {
        SCOPED_TRACE(language);
        const bool chinese = language != "en";
        ZefHelper* helper = helperFor(language);
        const char* font = textFont(chinese);

        const bk::Value strings = bk::readPlistFile(files(), "Strings.plist");
        ASSERT_EQ(strings["translations"].type(), bk::Value::Type::Array);
        ASSERT_FALSE(strings["translations"].asArray().empty());
        for (const bk::Value& element : strings["translations"].asArray())
            expectDrawn("main", font, helper->localizedString(element["key"].asString()));

        for (const ShipInfo& ship : helper->getAllShipInfos()) {
            for (const char* question :
                 {"Do you want to buy this ship?", "Do you want to equip this ship?"})
                expectDrawn("main", font,
                            shipyard::shipMessage(ship, helper->localizedString("Speed"),
                                                  helper->localizedString(question)));
        }
        expectDrawn("main", font, shipyard::printed("%d", kAllDigits));
        for (const std::string& key : {std::string("BEST %d"), std::string("Total %d"),
                                       brakkel::shareTemplate(true), brakkel::shareTemplate(false)})
            expectDrawn("main", chinese ? game::kChineseFont : brakkel::kFont,
                        game::localizedNumber(key, kAllDigits));
    }
}

// Texts the scenes and the host build in code, in the fonts they draw them in.
TEST_F(FontCoverage, TextsBuiltInCodeAreInTheirFonts) {
    struct Shown {
        std::string scene, font, text;
    };
    std::vector<Shown> shown = {
        // The main game's HUD, banners and awards draw in ws.ttf in every language.
        {"main", brakkel::kFont, brakkel::scoreText(kAllDigits)},
        {"main", brakkel::kFont, brakkel::livesText(kAllDigits)},
        {"main", brakkel::kFont, "ROUND " + std::to_string(kAllDigits)},
        {"main", brakkel::kFont, "+" + std::to_string(kAllDigits)},
        {"main", game::kChineseFont, std::to_string(kAllDigits)},
        {"drimble", drimble::kFont, "GAME OVER"},
        {"drimble", drimble::kFont, std::to_string(kAllDigits)},
        {"pellix", pellix::kFont, "SPEED UP"},
        {"pellix", pellix::kFont, std::to_string(kAllDigits)},
        {"pellix", pellix::kBoldFont, pellix::paddedScore(kAllDigits)},
    };
    for (int variant = 0; variant < pellix::kGuideVariants; ++variant) {
        for (const std::string language : {"en", "zh-Hans", "zh-Hant"})
            for (const auto& [segment, text] : pellix::guideTextsFor(variant, language))
                shown.push_back(
                    {"pellix", language != "en" ? game::kChineseFont : pellix::kBoldFont, text});
    }
    using bk::host::Note;
    for (const std::string language : {"en", "zh-Hans", "zh-Hant"}) {
        const char* font = textFont(language != "en");
        for (Note note :
             {Note::PictureKept, Note::PictureNotKept, Note::Copied, Note::NotCopied, Note::Opened,
              Note::NotOpened, Note::NotAvailable, Note::SoundOff, Note::SoundOn})
            for (const char* where : {"Pictures", "Downloads"})
                shown.push_back({"main", font, bk::host::noteText(note, language, where)});
        shown.push_back({"main", font, bk::host::PausedFrame::title(language)});
        shown.push_back({"main", font, bk::host::PausedFrame::hint(language)});
    }
    for (const Shown& s : shown) expectDrawn(s.scene, s.font, s.text);
}

// The labels and button titles of every node graph of content/, in the font each names, found
// through the search paths of the scene that loads the folder (the main game's for a folder
// of no scene, such as the engine demonstration's).
TEST_F(FontCoverage, NodeGraphTextsAreInTheirFonts) {
    int texts = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(BK_CONTENT_DIR)) {
        if (item.path().extension() != ".ccbi") continue;
        const std::filesystem::path name = std::filesystem::relative(item.path(), BK_CONTENT_DIR);
        const std::string folder = name.begin()->string();
        const std::string scene = findGameScene(folder) ? folder : "main";
        searchFor(scene, folder);
        bk::NodeGraphReader reader(files());
        bk::Ref<bk::Node> root =
            reader.readFile(std::filesystem::relative(name, folder).generic_string());
        ASSERT_TRUE(root && reader.lastError().empty()) << name << ": " << reader.lastError();

        std::vector<const bk::Node*> open = {root.get()};
        while (!open.empty()) {
            const bk::Node* node = open.back();
            open.pop_back();
            for (const auto& child : node->getChildren()) open.push_back(child.get());
            const auto* label = dynamic_cast<const bk::LabelTTF*>(node);
            if (const auto* button = dynamic_cast<const bk::ControlButton*>(node))
                label = button->getTitleLabel();
            // A label without a font file draws in the system's font, not one of content/.
            if (!label || label->getFontName().empty()) continue;
            if (dynamic_cast<const bk::LabelSystem*>(label)) continue;
            ++texts;
            EXPECT_EQ(missing(scene, label->getFontName(), label->getString(), folder), "")
                << item.path() << ": " << label->getFontName() << " lacks glyphs of \""
                << label->getString() << "\"";
        }
    }
    EXPECT_GT(texts, 0) << "no node graph text found: is the walk still right?";
}

// What no function above hands out (the engine demonstration's titles, a scene's new text):
// every character beyond ASCII in a string literal of the game's and the hosts' code is Chinese
// text or its punctuation, drawn in yh.ttf. A new one goes into art/fonts/texts.tsv.
TEST_F(FontCoverage, CharactersBeyondAsciiInTheCodesLiteralsAreInTheChineseFont) {
    int literals = 0;
    for (const char* dir : {"/Classes", "/desktop", "/web"}) {
        for (const auto& item :
             std::filesystem::recursive_directory_iterator(std::string(BK_SOURCE_DIR) + dir)) {
            const std::string ext = item.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(item.path());
            std::stringstream text;
            text << in.rdbuf();
            for (const std::string& literal : stringLiterals(text.str())) {
                bool wide = false;
                for (char c : literal) wide = wide || static_cast<unsigned char>(c) >= 0x80;
                if (!wide) continue;
                ++literals;
                EXPECT_EQ(missing("main", "yh.ttf", literal), "")
                    << item.path().filename() << ": yh.ttf lacks glyphs of \"" << literal << "\"";
            }
        }
    }
    EXPECT_GT(literals, 0) << "no Chinese literal found: is the scan still right?";
}

}  // namespace
