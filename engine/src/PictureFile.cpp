/*
 * Encodes an SDL surface into memory through a custom SDL stream, then stores the bytes with plain
 * file calls. The stream callbacks share one MemoryStream, reached through the stream's user
 * pointer. writePictureFile runs the steps in order: encode, write to a side file, close, rename.
 * An encoding failure is thus known before any file is touched.
 */
#include "PictureFile.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace bk {
namespace {

// An SDL stream that grows a byte vector, so the encoder's output is complete before any of it
// reaches the file.
struct MemoryStream {
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
};

MemoryStream& streamOf(SDL_RWops* rw) {
    return *static_cast<MemoryStream*>(rw->hidden.unknown.data1);
}

Sint64 streamSize(SDL_RWops* rw) {
    return static_cast<Sint64>(streamOf(rw).bytes.size());
}

// An unknown whence counts from the start, like RW_SEEK_SET. Seeking past the end is allowed; a
// later write fills the gap with zeros.
Sint64 streamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    MemoryStream& s = streamOf(rw);
    Sint64 base = 0;
    if (whence == RW_SEEK_CUR) base = static_cast<Sint64>(s.at);
    if (whence == RW_SEEK_END) base = static_cast<Sint64>(s.bytes.size());
    const Sint64 to = base + offset;
    if (to < 0) return SDL_SetError("seek before the start");
    s.at = static_cast<std::size_t>(to);
    return to;
}

size_t streamRead(SDL_RWops* rw, void* out, size_t size, size_t count) {
    MemoryStream& s = streamOf(rw);
    if (size == 0 || s.at >= s.bytes.size()) return 0;
    // Hands out whole items only: with 10 bytes left and items of 4, it reads 2 items and leaves 2
    // bytes.
    const std::size_t n = std::min(count, (s.bytes.size() - s.at) / size);
    std::memcpy(out, s.bytes.data() + s.at, n * size);
    s.at += n * size;
    return n;
}

size_t streamWrite(SDL_RWops* rw, const void* in, size_t size, size_t count) {
    MemoryStream& s = streamOf(rw);
    const std::size_t n = size * count;
    // Grows only when the write passes the end, so an encoder can seek back and patch earlier
    // bytes without cutting off the rest.
    if (s.at + n > s.bytes.size()) s.bytes.resize(s.at + n);
    std::memcpy(s.bytes.data() + s.at, in, n);
    s.at += n;
    return count;
}

int streamClose(SDL_RWops* rw) {
    // Frees the stream alone; the bytes belong to the caller of encode.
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
    // The argument 1 makes SDL_image close the stream itself, so rw must not be touched or freed
    // afterwards.
    const int rc = format == PictureFormat::Jpeg
                       ? IMG_SaveJPG_RW(picture, rw, 1, std::clamp(quality, 1, 100))
                       : IMG_SavePNG_RW(picture, rw, 1);
    return rc == 0 && !out.bytes.empty();
}

// A write may take only part of the bytes, so the loop goes on from done. On failure errno holds
// the reason, set by hand when write returned 0.
bool writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool writePictureFile(SDL_Surface* picture, const std::string& path, PictureFormat format,
                      int quality, std::string& why) {
    MemoryStream encoded;
    if (!encode(picture, format, quality, encoded)) {
        why = std::string("cannot encode it: ") + IMG_GetError();
        return false;
    }
    const std::string partial = path + ".partial";
    ::unlink(partial.c_str());  // left by a run that was killed mid-write
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    bool ok = writeAll(fd, encoded.bytes);
    // Saved at once, because the close and unlink below can overwrite errno.
    int error = ok ? 0 : errno;
    // Some file systems report a failed write only at close. An earlier error keeps precedence.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // The side file is in the same directory, so the rename replaces an old picture in one step.
    if (ok && std::rename(partial.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(partial.c_str());
        why = std::strerror(error);
    }
    return ok;
}

}  // namespace bk
