/*
 * Finds a system font face that has a given character, and measures and draws runs of text with
 * it, in builds other than Emscripten. faceFor turns a code point into a face number, which
 * runWidth and drawRun use to get an open font at a pixel size, set up its shaping and hand it to
 * SDL_ttf. One Faces object, made on first use, holds the numbers, the open fonts and the answers
 * so far. It has no lock, so calls must not overlap across threads.
 */
#include "GlyphFallback.h"

#ifndef __EMSCRIPTEN__

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <utility>

#include "bk/Log.h"

namespace bk::glyphs {

namespace {

// One font file can hold several faces, so the path alone does not name a face.
struct FaceFile {
    std::string path;
    int index = 0;
};

// The system's faces the labels have needed so far, their open sizes and what fontconfig said
// for each code point. Closed when the process ends.
class Faces {
public:
    ~Faces() {
        // The fonts have to be closed before TTF_Quit shuts the library down. Null entries stand
        // for sizes that failed to open.
        for (auto& entry : open_)
            if (entry.second) TTF_CloseFont(entry.second);
        if (ttfStarted_) TTF_Quit();
        if (config_) FcConfigDestroy(config_);
    }

    // An answer of 0 is remembered too, so a character that no face has costs one search, not one
    // per label.
    int faceFor(uint32_t cp) {
        auto known = byCodePoint_.find(cp);
        if (known != byCodePoint_.end()) return known->second;
        const int face = lookUp(cp);
        byCodePoint_.emplace(cp, face);
        return face;
    }

    // The font returned stays owned by this object, so callers must not close it. A failure is
    // stored as null, which means one attempt and at most one log line for each face and size.
    TTF_Font* font(int face, int pixelSize) {
        if (face < 1 || face > static_cast<int>(files_.size())) return nullptr;
        const auto key = std::make_pair(face, pixelSize);
        auto it = open_.find(key);
        if (it != open_.end()) return it->second;
        TTF_Font* f = nullptr;
        if (startTtf()) {
            const FaceFile& file = files_[static_cast<std::size_t>(face - 1)];
            f = TTF_OpenFontIndex(file.path.c_str(), pixelSize, file.index);
            if (!f)
                log("label: cannot open the fallback font \"%s\": %s", file.path.c_str(),
                    TTF_GetError());
        }
        open_.emplace(key, f);
        return f;
    }

private:
    bool startTtf() {
        // SDL_ttf counts its TTF_Init calls, so the flag keeps them to one success, matched by the
        // single TTF_Quit in the destructor.
        if (!ttfStarted_) {
            if (TTF_Init() != 0) return false;
            ttfStarted_ = true;
            int major = 0, minor = 0, patch = 0;
            TTF_GetHarfBuzzVersion(&major, &minor, &patch);
            if (major || minor || patch)
                log("label: fallback fonts are shaped with HarfBuzz %d.%d.%d", major, minor, patch);
            else
                log("label: no HarfBuzz in SDL_ttf: joining scripts in fallback fonts are drawn "
                    "unjoined");
        }
        return true;
    }

    // The first face fontconfig sorts for `cp` that really has it and opens; 0 when none.
    int lookUp(uint32_t cp) {
        // A failed load is final: configTried_ stops later characters from trying and logging
        // again.
        if (!config_ && !configTried_) {
            configTried_ = true;
            config_ = FcInitLoadConfigAndFonts();
            if (!config_) log("label: fontconfig could not load its configuration");
        }
        if (!config_) return 0;
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* wanted = FcCharSetCreate();
        FcCharSetAddChar(wanted, cp);
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config_, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // FcFalse asks for the untrimmed list, so faces are not dropped for adding no new
        // coverage. The pattern only sets the order of preference, which is why each candidate is
        // checked below.
        FcFontSet* sorted = FcFontSort(config_, pattern, FcFalse, nullptr, &result);
        int face = 0;
        for (int i = 0; sorted && i < sorted->nfont && face == 0; ++i) {
            FcPattern* candidate = sorted->fonts[i];
            // What these two pointers refer to belongs to the candidate and goes with the sorted
            // set; faceOfFile keeps its own copy of the path.
            FcCharSet* has = nullptr;
            FcChar8* file = nullptr;
            FcBool colour = FcFalse;
            int index = 0;
            if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &has) != FcResultMatch ||
                !FcCharSetHasChar(has, cp) ||
                FcPatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch)
                continue;
            // Colour bitmap faces come in fixed sizes the labels cannot scale.
            if (FcPatternGetBool(candidate, FC_COLOR, 0, &colour) == FcResultMatch && colour)
                continue;
            FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
            // Fontconfig keeps a variable font's named instance in the upper 16 bits. The mask
            // leaves the face's place in the file, so 0x20001 becomes 1.
            face = faceOfFile({reinterpret_cast<const char*>(file), index & 0xFFFF});
            // Opens the face to make sure that SDL_ttf finds the character too. Setting `face`
            // back to 0 lets the loop go on to the next candidate.
            TTF_Font* probe = font(face, 16);
            if (!probe || !TTF_GlyphIsProvided32(probe, cp)) face = 0;
        }
        if (sorted) FcFontSetDestroy(sorted);
        FcCharSetDestroy(wanted);
        FcPatternDestroy(pattern);
        return face;
    }

    // Gives a file its number, one more than its place in files_, since 0 means no face. Entries
    // are never removed or moved, so a number stays good for the life of the process.
    int faceOfFile(const FaceFile& file) {
        for (std::size_t i = 0; i < files_.size(); ++i)
            if (files_[i].path == file.path && files_[i].index == file.index)
                return static_cast<int>(i) + 1;
        files_.push_back(file);
        return static_cast<int>(files_.size());
    }

    FcConfig* config_ = nullptr;
    bool configTried_ = false;
    bool ttfStarted_ = false;
    std::vector<FaceFile> files_;
    std::map<uint32_t, int> byCodePoint_;
    std::map<std::pair<int, int>, TTF_Font*> open_;
};

Faces& faces() {
    static Faces all;
    return all;
}

// Decodes the code point at `i` and moves `i` past it. For the bytes C3 A9 the length is 2, the
// mask 0x1F leaves 3, and 3 * 64 + 0x29 gives 0xE9. If the text ends inside a character, `i` lands
// beyond the end, so callers have to compare with < and not with !=.
uint32_t firstCodePoint(const std::string& s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (std::size_t k = 1; k < len && i + k < s.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    return cp;
}

// Sets the script and direction HarfBuzz shapes `utf8` with, from its first letter: the faces
// are shared by runs of every script.
void prepareShaping(TTF_Font* font, const std::string& utf8) {
    const char* script = "Zzzz";
    bool rtl = false;
    for (std::size_t i = 0; i < utf8.size();) {
        const uint32_t cp = firstCodePoint(utf8, i);
        // Spaces and control characters decide nothing. The first code point after them settles
        // the script for the whole run, and one outside the ranges below leaves it at "Zzzz", left
        // to right.
        if (cp <= ' ') continue;
        if ((cp >= 0x0600 && cp <= 0x08FF) || (cp >= 0xFB50 && cp <= 0xFDFF) ||
            (cp >= 0xFE70 && cp <= 0xFEFF)) {
            script = "Arab";
            rtl = true;
        } else if (cp >= 0x0590 && cp <= 0x05FF) {
            script = "Hebr";
            rtl = true;
        } else if (cp >= 0x0900 && cp <= 0x097F) {
            script = "Deva";
        } else if (cp >= 0x0980 && cp <= 0x09FF) {
            script = "Beng";
        } else if (cp >= 0x0B80 && cp <= 0x0BFF) {
            script = "Taml";
        } else if (cp >= 0x0E00 && cp <= 0x0E7F) {
            script = "Thai";
        }
        break;
    }
    // Both fail quietly without HarfBuzz: the run is drawn unshaped.
    TTF_SetFontScriptName(font, script);
    // Set for left-to-right runs as well, since the font is shared and would otherwise keep the
    // direction of the run before.
    TTF_SetFontDirection(font, rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
}

}  // namespace

int faceFor(uint32_t cp) {
    return faces().faceFor(cp);
}

// Uses the same size as the probe in lookUp, so a face that was already tested there is not opened
// again.
bool faceHas(int face, uint32_t cp) {
    TTF_Font* font = faces().font(face, 16);
    return font && TTF_GlyphIsProvided32(font, cp);
}

int runWidth(int face, const std::string& utf8, int pixelSize) {
    TTF_Font* font = faces().font(face, pixelSize);
    int w = 0, h = 0;
    if (!font || utf8.empty()) return 0;
    // Measuring needs the same shaping as drawRun, because joined letters can differ in width from
    // separate ones.
    prepareShaping(font, utf8);
    return TTF_SizeUTF8(font, utf8.c_str(), &w, &h) == 0 ? w : 0;
}

bool drawRun(int face, const std::string& utf8, int pixelSize, RunImage& out) {
    out = {};
    TTF_Font* font = faces().font(face, pixelSize);
    if (!font || utf8.empty()) return false;
    prepareShaping(font, utf8);
    if (!coverage(font, utf8, out)) return false;
    // Set after coverage, which clears `out` at its start and would wipe the value.
    out.ascent = TTF_FontAscent(font);
    return true;
}

}  // namespace bk::glyphs

#endif
