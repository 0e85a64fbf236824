// A run of text as coverage, from SDL_ttf's blended glyphs: what a label tints and stamps, for
// its own font and the fallback faces alike.
#include <SDL2/SDL.h>

#include "GlyphFallback.h"

namespace bk::glyphs {

bool coverage(TTF_Font* font, const std::string& text, RunImage& out) {
    out = {};
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    SDL_Surface* rgba =
        glyphs ? SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (glyphs) SDL_FreeSurface(glyphs);
    if (!rgba) return false;
    out.width = rgba->w;
    out.height = rgba->h;
    out.alpha.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* src =
            static_cast<const uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x)
            out.alpha[static_cast<std::size_t>(y) * out.width + x] = src[x * 4 + 3];
    }
    SDL_FreeSurface(rgba);
    return true;
}

}  // namespace bk::glyphs
