/*
 * Turns a label's text into one texture and draws it as a tinted quad. A create call, or a setter
 * that changes a value once ready_ is set, runs render() at once; it resolves the font file,
 * shrinks the size to a maximum width if asked, wraps the text into lines and stamps their
 * coverage into one pixel block. Lines are first split into runs by face, so that characters the
 * label's own font lacks come from a fallback face on the same baseline. Open fonts sit in one
 * cache shared by the labels, which never own the TTF_Font they use. render() leaves its result in
 * texture_ and textOffset_, and draw() reads just these.
 */
#include "bk/Label.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "GlyphFallback.h"
#include "backend/PixelMath.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "bk/Renderer.h"

namespace bk {

namespace {

// Whether every table a font file's directory lists lies inside the file. A font cut short
// still opens (its directory is at the front) and draws whatever glyphs the cut spared.
bool fontFileIsWhole(const std::string& path) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) return true;  // the open that follows says why
    const Sint64 size = SDL_RWsize(file);
    unsigned char head[12];
    bool whole = true;
    // Font files store numbers high byte first, so the bytes 00 0C read as 12 on any machine.
    const auto be = [](const unsigned char* p, int n) {
        Uint32 v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
        return v;
    };
    // The check covers single-font files only. A collection ("ttcf") has a different header, and a
    // file under 12 bytes or of unknown size has no directory to read; these count as whole here
    // and are left to TTF_OpenFont to judge.
    if (size >= 12 && SDL_RWread(file, head, 1, 12) == 12 && std::memcmp(head, "ttcf", 4) != 0) {
        const Uint32 tables = be(head + 4, 2);
        for (Uint32 i = 0; i < tables && whole; ++i) {
            unsigned char entry[16];
            // The reads are sequential: the 12-byte header leaves the file at the first 16-byte
            // entry, so nothing may seek or read in between. A directory that itself ends early
            // marks the file as cut.
            if (SDL_RWread(file, entry, 1, 16) != 16) {
                whole = false;
                break;
            }
            // Bytes 8 to 11 hold the table's offset and 12 to 15 its length. The sum is made in 64
            // bits, since in 32 bits an offset of 0xFFFFFFF0 plus a length of 0x20 would wrap to
            // 0x10 and seem to fit.
            const Sint64 end = static_cast<Sint64>(be(entry + 8, 4)) + be(entry + 12, 4);
            whole = end <= size;
        }
    }
    SDL_RWclose(file);
    return whole;
}

// Open fonts by path and pixel size, closed when the process ends.
class FontCache {
public:
    // The fonts go before TTF_Quit, because closing one needs the library still running. Null
    // entries are opens that failed.
    ~FontCache() {
        for (auto& entry : fonts_)
            if (entry.second) TTF_CloseFont(entry.second);
        if (started_) TTF_Quit();
    }
    // Returns a font the cache keeps, so callers must not close it; null when the library or the
    // file cannot be opened. A failed TTF_Init is not remembered and is tried again at the next
    // call.
    TTF_Font* open(const std::string& path, int pixelSize) {
        if (!started_) {
            if (TTF_Init() != 0) {
                log("label: cannot start SDL_ttf: %s", TTF_GetError());
                return nullptr;
            }
            started_ = true;
        }
        auto key = std::make_pair(path, pixelSize);
        auto it = fonts_.find(key);
        if (it != fonts_.end()) return it->second;
        auto checked = whole_.find(path);
        // The file is checked once per path, however many sizes are opened from it;
        // fittingPixelSize may ask for many.
        if (checked == whole_.end()) checked = whole_.emplace(path, fontFileIsWhole(path)).first;
        TTF_Font* f = nullptr;
        if (!checked->second) {
            reportOnce(path, "cannot open font: the file is cut short");
        } else if (!(f = TTF_OpenFont(path.c_str(), pixelSize))) {
            reportOnce(path, std::string("cannot open font: ") + TTF_GetError());
        }
        // A null result is stored too, so a file that failed at this size is not opened again on
        // later renders.
        fonts_.emplace(key, f);
        return f;
    }
    // One line per damaged font file, whatever the sizes and texts that meet the damage.
    void reportOnce(const std::string& path, const std::string& what) {
        // The first message for a path silences later ones, even about another kind of failure,
        // since render() reports drawing errors through the same set.
        if (reported_.insert(path).second) log("label: \"%s\": %s", path.c_str(), what.c_str());
    }

private:
    std::set<std::string> reported_;
    std::map<std::string, bool> whole_;  // by path
    // Entries are added and never removed, so a pointer handed out stays valid until the cache is
    // destroyed.
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    bool started_ = false;
};

FontCache& fontCache() {
    // Built at the first call, so that no font work happens before a label needs it.
    static FontCache cache;
    return cache;
}

TTF_Font* openFont(const std::string& path, int pixelSize) {
    return fontCache().open(path, pixelSize);
}

// The font file to use for `name`: the named one when it exists, else the default.
std::string resolveFont(const std::string& name) {
    // Holds the names already reported, so that a label rendered many times logs a missing font
    // once.
    static std::set<std::string> told;
    FileUtils& files = Director::getInstance().files();
    if (!name.empty() && files.isFileExist(name)) return files.fullPathForFilename(name);
    if (!name.empty() && told.insert(name).second)
        log("label: font \"%s\" not found; using the default font", name.c_str());
    const std::string fallback = LabelTTF::defaultFontPath();
    if (files.isFileExist(fallback)) return fallback;
    if (told.insert(fallback).second)
        log("label: default font \"%s\" not found; text is not drawn", fallback.c_str());
    // An empty path means there is no font at all; render() then drops the texture and keeps only
    // the box size.
    return {};
}

// Byte length of the UTF-8 character at s[i] (1 for a broken one) and its code point.
std::size_t nextChar(const std::string& s, std::size_t i, uint32_t& cp) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length. A stray continuation byte matches none of
    // them and gets 0, which the next test treats as broken, as it does a character cut off by the
    // end of the string.
    std::size_t len = c < 0x80         ? 1
                      : (c >> 5) == 6  ? 2
                      : (c >> 4) == 14 ? 3
                      : (c >> 3) == 30 ? 4
                                       : 0;
    if (len == 0 || i + len > s.size()) {
        cp = 0xFFFD;
        // Broken input still moves on by one byte, so the loops that call this always end, and
        // decoding picks up at the very next byte.
        return 1;
    }
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For C3 A9, C3 gives 3, and (3 << 6) | 0x29 is 0xE9.
    cp = len == 1 ? c : c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc >> 6) != 2) {
            cp = 0xFFFD;
            return 1;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    return len;
}

// Characters a line may break before or after without a space (CJK scripts and punctuation).
bool breaksAnywhere(uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x20000 && cp <= 0x2FFFF);
}

// A label's font at its pixel size.
struct SizedFont {
    TTF_Font* font = nullptr;
    // Kept beside the font because fallback faces are measured and drawn by a pixel size, not by a
    // TTF_Font.
    int pixelSize = 0;
};

// A stretch of a line drawn by one face: 0 the label's own font, else a fallback face.
struct Run {
    int face = 0;
    std::string text;
};

// Marks and joiners that belong to the letter before them.
bool joinsPrevious(uint32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x0483 && cp <= 0x0489) ||
           (cp >= 0x0591 && cp <= 0x05C7) || (cp >= 0x0610 && cp <= 0x061A) ||
           (cp >= 0x064B && cp <= 0x065F) || cp == 0x0670 || (cp >= 0x06D6 && cp <= 0x06ED) ||
           (cp >= 0x0900 && cp <= 0x0903) || (cp >= 0x093A && cp <= 0x094F) ||
           (cp >= 0x0951 && cp <= 0x0957) || (cp >= 0x0962 && cp <= 0x0963) || cp == 0x0E31 ||
           (cp >= 0x0E34 && cp <= 0x0E3A) || (cp >= 0x0E47 && cp <= 0x0E4E) ||
           (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) ||
           (cp >= 0x200C && cp <= 0x200D) || (cp >= 0x20D0 && cp <= 0x20FF) ||
           (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xFE20 && cp <= 0xFE2F) ||
           (cp >= 0xE0100 && cp <= 0xE01EF);
}

// The face for each character of `line`: the label's font where it has the glyph, else the
// fallback face that has it; a character no face has stays with the label's font (its box),
// said once.
std::vector<Run> runsOf(TTF_Font* font, const std::string& line) {
    static std::set<uint32_t> told;
    std::vector<Run> runs;
    uint32_t letter = 0;        // the last character that was not a mark
    std::size_t letterLen = 0;  // its bytes at the end of the last run; 0 once a mark follows
    for (std::size_t i = 0; i < line.size();) {
        uint32_t cp = 0;
        const std::size_t len = nextChar(line, i, cp);
        const bool mark = joinsPrevious(cp);
        int face = 0;
        // Control characters are never looked up in the fallback faces; they stay with the label's
        // font and bring no "no font has" message.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || TTF_GlyphIsProvided32(font, cp)) {
            // A mark the label's font lacks stays in the fallback run before it when that face has
            // it, so that letter and mark are drawn together. This comes before faceFor, which
            // might name a different face.
            face = 0;
        } else if (mark && !runs.empty() && runs.back().face != 0 &&
                   glyphs::faceHas(runs.back().face, cp)) {
            face = runs.back().face;
        } else if ((face = glyphs::faceFor(cp)) == 0) {
            if (told.insert(cp).second)
                log("label: no font has U+%04X; it is drawn as the font's box",
                    static_cast<unsigned>(cp));
        } else if (mark && letterLen > 0 && runs.back().face != face &&
                   glyphs::faceHas(face, letter)) {
            // The mark's face draws its letter too, so that the mark sits on it.
            std::string& before = runs.back().text;
            // Copied before the run is shortened, since the letter is moved to the mark's face.
            // Take "ab" in the label's font and a mark that only face 2 has: the runs become "a"
            // in face 0, then "b" plus the mark in face 2.
            const std::string base = before.substr(before.size() - letterLen);
            before.resize(before.size() - letterLen);
            if (before.empty()) runs.pop_back();
            // Removing an emptied run can bring an earlier run of the same face to the end; it is
            // then continued, so that neighbouring runs always differ in face.
            if (runs.empty() || runs.back().face != face) runs.push_back({face, {}});
            runs.back().text += base;
        }
        if (runs.empty() || runs.back().face != face) runs.push_back({face, {}});
        runs.back().text.append(line, i, len);
        i += len;
        letter = mark ? letter : cp;
        // A letter that already carries a mark is not moved again, because its bytes no longer end
        // the run.
        letterLen = mark ? 0 : len;
    }
    // Spaces between two runs of one fallback face stay in it, so that a right-to-left name of
    // several words is ordered as one.
    for (std::size_t k = 1; k + 1 < runs.size();) {
        const Run& before = runs[k - 1];
        const bool blank = runs[k].face == 0 &&
                           runs[k].text.find_first_not_of(' ') == std::string::npos &&
                           before.face != 0 && runs[k + 1].face == before.face &&
                           glyphs::faceHas(before.face, ' ');
        if (!blank) {
            ++k;
            continue;
        }
        // The blank and the run after it join the run before, and k stays where it is so that the
        // next blank is tried against the longer run. Face 1 "A", " ", "B", " ", "C" becomes "A B"
        // and then "A B C".
        runs[k - 1].text += runs[k].text + runs[k + 1].text;
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k),
                   runs.begin() + static_cast<std::ptrdiff_t>(k + 2));
    }
    return runs;
}

// True for text that can be measured and drawn whole by the label's font. One run is enough to
// look at, as neighbours of the same face are already merged; a single fallback run gives false.
bool allInFont(const std::vector<Run>& runs) {
    return runs.size() <= 1 && (runs.empty() || runs.front().face == 0);
}

// Gives 0 for empty text and also when SDL_ttf cannot measure it.
int ownWidth(TTF_Font* font, const std::string& s) {
    int w = 0, h = 0;
    if (s.empty() || TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

int runWidth(const SizedFont& f, const Run& run) {
    return run.face == 0 ? ownWidth(f.font, run.text)
                         : glyphs::runWidth(run.face, run.text, f.pixelSize);
}

// Splits the text just as render() does, so that the width used for wrapping and alignment matches
// the sum of the steps taken between the drawn runs.
int textWidth(const SizedFont& f, const std::string& s) {
    const std::vector<Run> runs = runsOf(f.font, s);
    if (allInFont(runs)) return ownWidth(f.font, s);
    int w = 0;
    for (const Run& run : runs) w += runWidth(f, run);
    return w;
}

// Works on its own copy. Dropping '\r' lets text with "\r\n" line ends draw no stray character,
// and dropping blanks keeps them from shifting centred or right-aligned lines.
std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    return s;
}

// Breaks one paragraph into lines no wider than `maxWidth` pixels (0: no limit).
void wrapParagraph(const SizedFont& font, const std::string& text, int maxWidth,
                   std::vector<std::string>& lines) {
    if (maxWidth <= 0) {
        lines.push_back(trimRight(text));
        return;
    }
    // `lines` already holds the earlier paragraphs, so the end of this function needs the starting
    // count to tell whether this one added a line.
    const std::size_t firstLine = lines.size();
    // Units that stay together: a word with the spaces after it, or one CJK character.
    std::vector<std::string> units;
    std::string unit;
    bool afterSpace = false;
    for (std::size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const std::size_t len = nextChar(text, i, cp);
        const std::string ch = text.substr(i, len);
        i += len;
        if (breaksAnywhere(cp)) {
            if (!unit.empty()) units.push_back(unit);
            units.push_back(ch);
            unit.clear();
            afterSpace = false;
            continue;
        }
        const bool space = cp == ' ' || cp == '\t';
        // A unit closes at the first character after its spaces: "ab  cd" gives "ab  " and "cd".
        // Leading spaces form a unit of their own.
        if (!space && afterSpace && !unit.empty()) {
            units.push_back(unit);
            unit.clear();
        }
        unit += ch;
        afterSpace = space;
    }
    if (!unit.empty()) units.push_back(unit);

    std::string line;
    auto emit = [&] {
        lines.push_back(trimRight(line));
        line.clear();
    };
    for (const std::string& u : units) {
        // The joined line is measured whole each time, because kerning and the split into faces
        // depend on neighbouring characters. Its trailing spaces do not count, so a word that just
        // fits is not pushed down by the space after it.
        if (!line.empty() && textWidth(font, trimRight(line + u)) <= maxWidth) {
            line += u;
            continue;
        }
        if (!line.empty()) emit();
        if (textWidth(font, trimRight(u)) <= maxWidth) {
            line = u;
            continue;
        }
        // A word wider than the box: break it between characters.
        for (std::size_t i = 0; i < u.size();) {
            uint32_t cp = 0;
            const std::size_t len = nextChar(u, i, cp);
            const std::string ch = u.substr(i, len);
            i += len;
            // The test for an empty line puts at least one character on each line, even one wider
            // than the box. What is left in `line` afterwards is not emitted yet, so the next word
            // can follow it.
            if (!line.empty() && textWidth(font, trimRight(line + ch)) > maxWidth) emit();
            line += ch;
        }
    }
    if (!line.empty() || lines.size() == firstLine) emit();  // an empty paragraph keeps its line
}

// The widest line of `text` without wrapping, in pixels.
int widestLine(const SizedFont& font, const std::string& text) {
    int widest = 0;
    for (std::size_t start = 0;;) {
        const std::size_t nl = text.find('\n', start);
        // Splits and trims the text as render() does without a box, so the measured lines are the
        // ones that will be drawn.
        const std::string line =
            trimRight(text.substr(start, nl == std::string::npos ? nl : nl - start));
        widest = std::max(widest, textWidth(font, line));
        if (nl == std::string::npos) return widest;
        start = nl + 1;
    }
}

// The largest pixel size, up to `pixelSize`, at which no line of `text` is wider than `limit`
// pixels. Glyph widths follow the size only roughly (hinting, kerning), so a first guess in
// proportion is checked and stepped down.
int fittingPixelSize(const std::string& path, int pixelSize, const std::string& text, int limit) {
    TTF_Font* font = openFont(path, pixelSize);
    const int full = font ? widestLine({font, pixelSize}, text) : 0;
    // A font that cannot be opened measures 0 and keeps its size; render() then meets the failure
    // itself.
    if (full <= limit) return pixelSize;
    // The guess scales by limit / full: 40 px with a widest line of 300 and a limit of 200 gives
    // 26. The product is made in 64 bits so that a large limit cannot overflow it.
    int size = std::clamp(static_cast<int>(static_cast<long long>(pixelSize) * limit / full), 1,
                          pixelSize - 1);
    // Stops at 1 even if the text is still too wide there. A size that fails to open is passed
    // over, and the sizes tried stay open in the cache.
    while (size > 1) {
        TTF_Font* smaller = openFont(path, size);
        if (smaller && widestLine({smaller, size}, text) <= limit) break;
        --size;
    }
    return size;
}

// Puts `image`'s coverage into the block's alpha at (x0, y0), keeping the stronger of the two
// where glyphs overlap; what falls outside the block is cut.
void stamp(std::vector<uint8_t>& pixels, int blockW, int blockH, const glyphs::RunImage& image,
           int x0, int y0) {
    for (int y = 0; y < image.height; ++y) {
        const int dy = y0 + y;
        if (dy < 0 || dy >= blockH) continue;
        for (int x = 0; x < image.width; ++x) {
            const int dx = x0 + x;
            if (dx < 0 || dx >= blockW) continue;
            // The block has four bytes per pixel and only the fourth, alpha, is written. In a
            // block 100 wide, column 5 of row 2 is byte (200 + 5) * 4 + 3 = 823.
            uint8_t& a = pixels[(static_cast<std::size_t>(dy) * blockW + dx) * 4 + 3];
            a = std::max(a, image.alpha[static_cast<std::size_t>(y) * image.width + x]);
        }
    }
}

}  // namespace

const char* LabelTTF::defaultFontPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

LabelTTF::LabelTTF() {
    setAnchorPoint({0.5f, 0.5f});
}

Ref<LabelTTF> LabelTTF::create(const std::string& text, const std::string& fontFile, float fontSize,
                               Size dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    auto label = std::make_shared<LabelTTF>();
    label->text_ = text;
    label->font_ = fontFile;
    label->size_ = fontSize;
    label->box_ = dimensions;
    label->hAlign_ = hAlign;
    label->vAlign_ = vAlign;
    // The fields are set directly rather than through the setters, so creating a label renders
    // once.
    label->ready_ = true;
    label->render();
    return label;
}

Ref<LabelSystem> LabelSystem::create(const std::string& text, float fontSize, Size dimensions,
                                     TextHAlignment hAlign, TextVAlignment vAlign) {
    auto label = std::make_shared<LabelSystem>();
    // While ready_ is unset the setters only store their values; the closing render() sets it and
    // does the work once.
    label->setFontName(defaultFontPath());
    label->setString(text);
    label->setFontSize(fontSize);
    label->setDimensions(dimensions);
    label->setHorizontalAlignment(hAlign);
    label->setVerticalAlignment(vAlign);
    label->render();
    return label;
}

// An unchanged value returns before any work, here and in the other setters. A changed one draws
// the whole text again at once, so changing several properties costs a render for each.
void LabelTTF::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    if (ready_) render();
}

void LabelTTF::setFontName(const std::string& fontFile) {
    if (fontFile == font_) return;
    font_ = fontFile;
    if (ready_) render();
}

void LabelTTF::setFontSize(float points) {
    if (points == size_) return;
    size_ = points;
    if (ready_) render();
}

void LabelTTF::setDimensions(Size box) {
    if (box == box_) return;
    box_ = box;
    if (ready_) render();
}

void LabelTTF::setMaxWidth(float points) {
    // Negative widths become 0, which means no limit, before the comparison, so that they do not
    // cause a render when no limit was set.
    points = std::max(0.0f, points);
    if (points == maxWidth_) return;
    maxWidth_ = points;
    if (ready_) render();
}

void LabelTTF::setHorizontalAlignment(TextHAlignment a) {
    if (a == hAlign_) return;
    hAlign_ = a;
    if (ready_) render();
}

void LabelTTF::setVerticalAlignment(TextVAlignment a) {
    if (a == vAlign_) return;
    vAlign_ = a;
    if (ready_) render();
}

void LabelTTF::render() {
    ready_ = true;
    ++renders_;
    const float scale = std::max(0.01f, Director::getInstance().getContentScaleFactor());
    // Empty text skips the font lookup and takes the same way out as a missing font, without a
    // message.
    const std::string path = text_.empty() ? std::string() : resolveFont(font_);
    const int fullSize = roundToInt(size_ * scale, 1, 1000);
    int pixelSize = fullSize;
    // The maximum width shrinks the text only when the box has no width; with one, the text is
    // wrapped instead.
    if (!path.empty() && maxWidth_ > 0 && box_.width <= 0)
        pixelSize =
            fittingPixelSize(path, fullSize, text_, floorToInt(maxWidth_ * scale, 1, kMaxPixels));
    // The size is stored in points: 36 px at scale 2 is 18. Text that was not shrunk reports size_
    // itself, free of pixel rounding.
    fittedSize_ = pixelSize < fullSize ? static_cast<float>(pixelSize) / scale : size_;
    TTF_Font* font = path.empty() ? nullptr : openFont(path, pixelSize);
    if (!font) {
        // draw() skips a label without a texture, so old text does not linger, while a box that
        // was set still takes up its space.
        texture_.reset();
        textOffset_ = {};
        setContentSize({std::max(0.0f, box_.width), std::max(0.0f, box_.height)});
        return;
    }

    const int boxWidth = box_.width > 0 ? floorToInt(box_.width * scale, 1, kMaxPixels) : 0;
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t nl = text_.find('\n', start);
        wrapParagraph({font, pixelSize},
                      text_.substr(start, nl == std::string::npos ? nl : nl - start), boxWidth,
                      lines);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }

    const int skip = std::max(1, TTF_FontLineSkip(font));
    std::vector<int> widths;
    // The block starts at the box's width and grows if a line is wider, as when a single character
    // exceeds the box.
    int blockW = boxWidth;
    for (const auto& l : lines) {
        widths.push_back(textWidth({font, pixelSize}, l));
        blockW = std::max(blockW, widths.back());
    }
    const int blockH = skip * static_cast<int>(lines.size());
    // Text made only of spaces measures 0 wide, and the block needs at least one column.
    blockW = std::max(blockW, 1);
    // The pixels start white with alpha 0. Glyphs add only alpha, so the colour can change through
    // draw()'s tint without another render.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(blockW) * blockH * 4, 0);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;

    for (std::size_t i = 0; i < lines.size(); ++i) {
        // An empty line draws nothing but keeps its height, since each line's top is its index
        // times `skip`.
        if (lines[i].empty()) continue;
        const std::vector<Run> runs = runsOf(font, lines[i]);
        const int y0 = static_cast<int>(i) * skip;
        if (allInFont(runs)) {
            glyphs::RunImage line;
            if (!glyphs::coverage(font, lines[i], line)) {
                fontCache().reportOnce(path, std::string("cannot render text: ") + TTF_GetError());
                // One line that fails to draw does not stop the others.
                continue;
            }
            // Uses the drawn image's width, which may differ from the measured one. A negative
            // value only moves the start left, and stamp() cuts what falls outside.
            const int free = blockW - line.width;
            const int x0 = hAlign_ == TextHAlignment::Left     ? 0
                           : hAlign_ == TextHAlignment::Center ? free / 2
                                                               : free;
            stamp(pixels, blockW, blockH, line, x0, y0);
            continue;
        }
        // Runs of other faces sit on the label font's baseline, one after another.
        const int free = blockW - widths[i];
        int x = hAlign_ == TextHAlignment::Left     ? 0
                : hAlign_ == TextHAlignment::Center ? free / 2
                                                    : free;
        const int baseline = y0 + TTF_FontAscent(font);
        for (const Run& run : runs) {
            glyphs::RunImage image;
            const bool drawn = run.face == 0
                                   ? glyphs::coverage(font, run.text, image)
                                   : glyphs::drawRun(run.face, run.text, pixelSize, image);
            // coverage() does not fill in the ascent, so it is set here; fallback runs bring their
            // own. With a baseline at 30, a fallback image with an ascent of 34 starts at row -4
            // and loses its top four rows.
            if (run.face == 0) image.ascent = TTF_FontAscent(font);
            if (drawn) stamp(pixels, blockW, blockH, image, x, baseline - image.ascent);
            // x moves on even when a run could not be drawn, so the runs after it keep their
            // places.
            x += runWidth({font, pixelSize}, run);
        }
    }

    // A later render refills the texture the label already has.
    if (texture_) {
        texture_->setPixels(pixels.data(), blockW, blockH);
    } else {
        texture_ = Texture::fromPixels(pixels.data(), blockW, blockH, scale);
    }
    const Size block = texture_->contentSize();
    // Each side of the box counts separately: a box with only a width takes its height from the
    // text.
    const Size content{box_.width > 0 ? box_.width : block.width,
                       box_.height > 0 ? box_.height : block.height};
    const float freeX = content.width - block.width, freeY = content.height - block.height;
    textOffset_.x = hAlign_ == TextHAlignment::Left     ? 0
                    : hAlign_ == TextHAlignment::Center ? freeX / 2
                                                        : freeX;
    // y grows upwards, so Top takes all the free height. With 140 free, Top gives 140, Center 70
    // and Bottom 0. When the text is taller than the box the free height is negative, and Top
    // still lines up the upper edges while the rest hangs below.
    textOffset_.y = vAlign_ == TextVAlignment::Top      ? freeY
                    : vAlign_ == TextVAlignment::Center ? freeY / 2
                                                        : 0;
    setContentSize(content);
}

void LabelTTF::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity,
                    Color3B color) {
    if (!texture_) return;
    const Color4B tint(color, opacity);
    const Size s = texture_->contentSize();
    const Vec2 o = textOffset_;
    // Row 0 of the pixels is the top of the text, so the lower corners take texture row 1 and the
    // upper ones 0; swapping them would turn the text upside down.
    const Vertex quad[4] = {{nodeToWorld.apply({o.x, o.y}), tint, {0, 1}},
                            {nodeToWorld.apply({o.x + s.width, o.y}), tint, {1, 1}},
                            {nodeToWorld.apply({o.x, o.y + s.height}), tint, {0, 0}},
                            {nodeToWorld.apply({o.x + s.width, o.y + s.height}), tint, {1, 0}}};
    renderer.drawQuad(texture_.get(), quad, BlendMode::Normal);
}

}  // namespace bk
