// The page has no system fonts: the browser draws the runs a label's font lacks on a 2D canvas
// with the page's own font stack (it shapes and orders every script it has a font for), and the
// coverage is read back for the label's texture.
#include "GlyphFallback.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <cstdlib>

// The name box's face is used, so that a name looks the same typed and on the board.
// clang-format off
EM_JS(void*, bk_glyphs_canvas_text, (const char* text, int pixelSize, int measureOnly, int* box), {
    const s = UTF8ToString(text);
    let c = Module.bkGlyphCanvas;
    if (!c) {
        c = typeof OffscreenCanvas !== 'undefined' ? new OffscreenCanvas(1, 1)
                                                   : document.createElement('canvas');
        Module.bkGlyphCanvas = c;
    }
    let ctx = c.getContext('2d', {willReadFrequently: true});
    if (!ctx) return 0;
    let family = 'sans-serif';
    const field = typeof document !== 'undefined' && document.getElementById('name');
    if (field) family = getComputedStyle(field).fontFamily || family;
    const font = pixelSize + 'px ' + family;
    ctx.font = font;
    const m = ctx.measureText(s);
    const width = Math.max(0, Math.ceil(m.width));
    const ascent = Math.ceil(m.fontBoundingBoxAscent !== undefined ? m.fontBoundingBoxAscent
                                                                   : pixelSize * 0.95);
    const descent = Math.ceil(m.fontBoundingBoxDescent !== undefined ? m.fontBoundingBoxDescent
                                                                     : pixelSize * 0.3);
    HEAP32[(box >> 2)] = width;
    HEAP32[(box >> 2) + 1] = ascent + descent;
    HEAP32[(box >> 2) + 2] = ascent;
    if (measureOnly || width === 0 || ascent + descent <= 0) return 0;
    c.width = width;
    c.height = ascent + descent;
    ctx = c.getContext('2d', {willReadFrequently: true});
    ctx.font = font;
    ctx.direction = 'ltr';
    ctx.textBaseline = 'alphabetic';
    ctx.fillStyle = '#ffffff';
    ctx.clearRect(0, 0, c.width, c.height);
    ctx.fillText(s, 0, ascent);
    const data = ctx.getImageData(0, 0, c.width, c.height).data;
    const out = _malloc(c.width * c.height);
    if (!out) return 0;
    for (let i = 0, n = c.width * c.height; i < n; ++i) HEAPU8[out + i] = data[i * 4 + 3];
    return out;
});
// clang-format on

namespace bk::glyphs {

// The browser draws every code point it is given, with its own box where it has no font.
int faceFor(uint32_t) {
    return 1;
}

bool faceHas(int face, uint32_t) {
    return face == 1;
}

int runWidth(int face, const std::string& utf8, int pixelSize) {
    if (face != 1 || utf8.empty()) return 0;
    int box[3] = {0, 0, 0};
    bk_glyphs_canvas_text(utf8.c_str(), pixelSize, 1, box);
    return box[0];
}

bool drawRun(int face, const std::string& utf8, int pixelSize, RunImage& out) {
    out = {};
    if (face != 1 || utf8.empty()) return false;
    int box[3] = {0, 0, 0};
    auto* alpha = static_cast<uint8_t*>(bk_glyphs_canvas_text(utf8.c_str(), pixelSize, 0, box));
    if (!alpha) return false;
    out.width = box[0];
    out.height = box[1];
    out.ascent = box[2];
    out.alpha.assign(alpha, alpha + static_cast<std::size_t>(out.width) * out.height);
    std::free(alpha);
    return true;
}

}  // namespace bk::glyphs

#endif
