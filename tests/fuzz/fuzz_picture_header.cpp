// The picture header reader: any bytes give a known kind with a positive size or nothing, and
// when the header is known and small enough to decode here, the decoder finds the same size (a
// reader that disagreed would let a picture past the size check that it was never checked at).
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bk/PictureHeader.h"

// SDL keeps its error text and the decoders once made: made before the first input, they are
// not taken for leaks of it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SDL_SetError("-");
    IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bk::PictureHeader head = bk::readPictureHeader(data, size);
    if (head.kind == bk::PictureHeader::Kind::Unknown) {
        if (head.width != 0 || head.height != 0) std::abort();
        return 0;
    }
    if (head.width <= 0 || head.height <= 0) std::abort();
    if (head.kind == bk::PictureHeader::Kind::Png && (size < 8 || data[0] != 0x89)) std::abort();
    if (head.kind == bk::PictureHeader::Kind::Jpeg && (size < 2 || data[0] != 0xFF)) std::abort();
    if (head.width * head.height > 256 * 256) return 0;
    // Decoded as the engine does, by the decoder of the header's kind.
    SDL_RWops* source = SDL_RWFromConstMem(data, static_cast<int>(size));
    SDL_Surface* decoded =
        head.kind == bk::PictureHeader::Kind::Png ? IMG_LoadPNG_RW(source) : IMG_LoadJPG_RW(source);
    SDL_RWclose(source);
    if (!decoded) return 0;
    const bool same = decoded->w == head.width && decoded->h == head.height;
    SDL_FreeSurface(decoded);
    if (!same) std::abort();
    return 0;
}
