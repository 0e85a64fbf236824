// Faces that draw the characters a label's own font lacks (players' names in any script). On the
// desktop they are the system's fonts, found through fontconfig; on the page the browser draws
// such runs with its own text drawing, which knows every script it has a font for.
#pragma once

#include <SDL2/SDL_ttf.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bk::glyphs {

// A run of text drawn by a fallback face: coverage only, the label tints it.
struct RunImage {
    int width = 0, height = 0;
    int ascent = 0;              // rows from the top down to the baseline
    std::vector<uint8_t> alpha;  // width * height
};

// The fallback face that has `cp` (1 or more), or 0 when no face has it. Looked up once per code
// point.
int faceFor(uint32_t cp);

// Whether `face` has `cp` too (a space or mark that may stay in the face's run).
bool faceHas(int face, uint32_t cp);

// The advance of `utf8` drawn by `face` at `pixelSize`, in pixels; 0 when it cannot be measured.
int runWidth(int face, const std::string& utf8, int pixelSize);

// `text` drawn by `font` as coverage (the alpha of SDL_ttf's blended glyphs), without the
// ascent; false (and `out` empty) when it cannot. A label's own font draws with it too.
bool coverage(TTF_Font* font, const std::string& text, RunImage& out);

// Draws `utf8` with `face` at `pixelSize`; false (and `out` empty) when it cannot.
bool drawRun(int face, const std::string& utf8, int pixelSize, RunImage& out);

}  // namespace bk::glyphs
