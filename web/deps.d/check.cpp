// Links against every library web/deps built and uses each the way the game does, as far
// as node can run it: node has no video and no web audio, and the dummy audio driver
// needs the threads this build leaves out, so sound stops at Mix_Init.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <vector>

namespace {

// Every check goes through expect, which prints a line and adds each failure to this count; main
// runs the four groups in turn and makes the exit code from the count. A failed check does not end
// the run, though checkImages returns early when it has no decoded surface to look at.
int failures = 0;

void expect(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) {
        // SDL keeps only the last message set, so after a failed pugixml or json check this text
        // may be empty or come from an earlier call.
        std::printf("      SDL says: %s\n", SDL_GetError());
        ++failures;
    }
}

// 2x2 RGBA: red, green / blue, white at half alpha.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d,
    0x24, 0x00, 0x00, 0x00, 0x13, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
    0x1f, 0x0c, 0x81, 0x34, 0x08, 0x34, 0x00, 0x00, 0x49, 0x49, 0x09, 0x78, 0x9c, 0x51, 0x17, 0x92,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Returns a surface the caller must free, or null if decoding or conversion fails. The 1 makes
// IMG_Load_RW close the stream either way, and RGBA32 fixes the byte order as R, G, B, A for
// pixelIs.
SDL_Surface* loadImage(const void* data, int size) {
    SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(data, size), 1);
    if (!loaded) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    return rgba;
}

bool pixelIs(const SDL_Surface* s, int x, int y, const unsigned char (&rgba)[4]) {
    // Rows are pitch bytes apart, which may be more than w * 4; with a pitch of 8, pixel (1, 1)
    // starts at byte 12.
    const auto* p = static_cast<const unsigned char*>(s->pixels) + y * s->pitch + x * 4;
    return std::memcmp(p, rgba, 4) == 0;
}

void checkImages() {
    expect((IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG) & (IMG_INIT_PNG | IMG_INIT_JPG)) ==
               (IMG_INIT_PNG | IMG_INIT_JPG),
           "IMG_Init PNG and JPEG");

    SDL_Surface* png = loadImage(kPng, sizeof kPng);
    expect(png && png->w == 2 && png->h == 2, "PNG from memory decodes to 2x2");
    if (!png) return;
    const unsigned char red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    const unsigned char halfWhite[4] = {255, 255, 255, 128};
    expect(pixelIs(png, 0, 0, red) && pixelIs(png, 0, 1, blue) && pixelIs(png, 1, 1, halfWhite),
           "PNG pixels and alpha");

    // Screenshots can be saved as JPEG: encode one and read it back.
    std::vector<unsigned char> jpeg(64 * 1024);
    SDL_RWops* out = SDL_RWFromMem(jpeg.data(), static_cast<int>(jpeg.size()));
    // The 0 leaves the stream open, so its position can still be read as the encoded size before
    // SDL_RWclose.
    const bool saved = IMG_SaveJPG_RW(png, out, 0, 90) == 0;
    const auto size = static_cast<int>(SDL_RWtell(out));
    SDL_RWclose(out);
    expect(saved && size > 0, "JPEG encodes");
    SDL_Surface* back = saved ? loadImage(jpeg.data(), size) : nullptr;
    // JPEG is lossy and has no alpha, so only the size is compared.
    expect(back && back->w == 2 && back->h == 2, "JPEG decodes to 2x2");
    SDL_FreeSurface(back);
    SDL_FreeSurface(png);
}

void checkAudio() {
    expect((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == MIX_INIT_MP3, "Mix_Init MP3");
    expect((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == MIX_INIT_OGG, "Mix_Init OGG");
}

void checkFonts() {
    expect(TTF_Init() == 0, "TTF_Init");
    const unsigned char notAFont[16] = {};
    TTF_Font* font = TTF_OpenFontRW(SDL_RWFromConstMem(notAFont, sizeof notAFont), 1, 12);
    expect(font == nullptr, "FreeType refuses a broken font");
    if (font) TTF_CloseFont(font);
    TTF_Quit();
}

void checkDocuments() {
    pugi::xml_document doc;
    const char xml[] = "<plist><dict><key>frames</key><integer>12</integer></dict></plist>";
    const bool parsed = doc.load_string(xml);
    expect(parsed && doc.child("plist").child("dict").child("integer").text().as_int() == 12,
           "pugixml parses");

    // With exceptions turned off, bad input gives a discarded value, which must be ruled out
    // before value() is called.
    const auto json = nlohmann::json::parse(R"({"best": 7, "sound": true})", nullptr, false);
    expect(!json.is_discarded() && json.value("best", 0) == 7, "nlohmann json parses");
}

}  // namespace

int main(int, char**) {
    SDL_SetMainReady();
    // Zero flags start no subsystem, so no video or audio device is needed.
    expect(SDL_Init(0) == 0, "SDL_Init");
    checkImages();
    checkAudio();
    checkFonts();
    checkDocuments();
    Mix_Quit();
    IMG_Quit();
    SDL_Quit();
    std::printf("%s\n", failures ? "web deps check FAILED" : "web deps check passed");
    return failures ? 1 : 0;
}
