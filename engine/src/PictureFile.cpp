/*
 * Encodes an SDL surface as PNG or JPEG with SDL_image and hands the finished bytes to saveFileIn.
 * encode() builds an SDL_RWops whose callbacks all work on one MemoryStream, reached through the
 * stream's private data pointer. The path overload only splits the path and opens the folder; the
 * folder overload does the encoding and saving.
 */
#include "PictureFile.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace bk {
namespace {

// An SDL stream that grows a byte vector, so the encoder's output is complete before any of it
// reaches the file.
struct MemoryStream {
    std::vector<std::uint8_t> bytes;
    // May lie past the end after a seek: a read there returns 0, and a write first fills the gap
    // with zeros.
    std::size_t at = 0;
};

MemoryStream& streamOf(SDL_RWops* rw) {
    return *static_cast<MemoryStream*>(rw->hidden.unknown.data1);
}

Sint64 streamSize(SDL_RWops* rw) {
    return static_cast<Sint64>(streamOf(rw).bytes.size());
}

Sint64 streamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    MemoryStream& s = streamOf(rw);
    Sint64 base = 0;
    if (whence == RW_SEEK_CUR) base = static_cast<Sint64>(s.at);
    if (whence == RW_SEEK_END) base = static_cast<Sint64>(s.bytes.size());
    const Sint64 to = base + offset;
    // SDL_SetError returns -1, which is also how a seek reports failure; the position stays as it
    // was.
    if (to < 0) return SDL_SetError("seek before the start");
    s.at = static_cast<std::size_t>(to);
    return to;
}

size_t streamRead(SDL_RWops* rw, void* out, size_t size, size_t count) {
    MemoryStream& s = streamOf(rw);
    if (size == 0 || s.at >= s.bytes.size()) return 0;
    // Counts whole items only: with 10 bytes left and a size of 4, at most 2 items are read and
    // the position moves by 8.
    const std::size_t n = std::min(count, (s.bytes.size() - s.at) / size);
    std::memcpy(out, s.bytes.data() + s.at, n * size);
    s.at += n * size;
    return n;
}

size_t streamWrite(SDL_RWops* rw, const void* in, size_t size, size_t count) {
    MemoryStream& s = streamOf(rw);
    const std::size_t n = size * count;
    // Grows only past the end, so an encoder can seek back and overwrite. In a 10-byte vector, 4
    // bytes written at 2 leave 10; written at 8 they make 12.
    if (s.at + n > s.bytes.size()) s.bytes.resize(s.at + n);
    std::memcpy(s.bytes.data() + s.at, in, n);
    s.at += n;
    return count;
}

// Frees the SDL_RWops alone. The MemoryStream belongs to the caller of encode(), so its bytes
// outlast the close.
int streamClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

bool encode(SDL_Surface* picture, PictureFormat format, int quality, MemoryStream& out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return false;
    rw->size = streamSize;
    rw->seek = streamSeek;
    rw->read = streamRead;
    rw->write = streamWrite;
    rw->close = streamClose;
    rw->hidden.unknown.data1 = &out;
    // The argument 1 makes SDL_image close the stream, so `rw` must not be touched after this.
    const int rc = format == PictureFormat::Jpeg
                       ? IMG_SaveJPG_RW(picture, rw, 1, std::clamp(quality, 1, 100))
                       : IMG_SavePNG_RW(picture, rw, 1);
    return rc == 0 && !out.bytes.empty();
}

}  // namespace

bool writePictureFile(SDL_Surface* picture, const Folder& folder, const std::string& name,
                      PictureFormat format, int quality, std::string& why) {
    MemoryStream encoded;
    if (!encode(picture, format, quality, encoded)) {
        why = std::string("cannot encode it: ") + IMG_GetError();
        return false;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(encoded.bytes.data()),
                                 encoded.bytes.size());
    return saveFileIn(folder, name, name + ".partial", bytes, why);
}

bool writePictureFile(SDL_Surface* picture, const std::string& path, PictureFormat format,
                      int quality, std::string& why) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "shot.png" gives ".", "/shot.png" gives "/", and "out/shot.png" gives "out".
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
    if (name.empty()) {
        why = "no file name";
        return false;
    }
    const Folder folder = Folder::open(dir, why);
    if (!folder.isOpen()) {
        why = "cannot open the folder " + dir + ": " + why;
        return false;
    }
    return writePictureFile(picture, folder, name, format, quality, why);
}

}  // namespace bk
