#pragma once
// A picture's size read from the first bytes of its file, without decoding it, so a picture too
// large to hold is refused before a byte of it is decoded.
//
//   bk::PictureHeader head = bk::readPictureHeader(bytes.data(), bytes.size());
//   if (head.kind == bk::PictureHeader::Kind::Png && head.width <= bk::kMaxPictureSide) ...
#include <cstddef>
#include <cstdint>

namespace bk {

// The largest side of a picture the engine decodes: no renderer takes a larger texture.
inline constexpr int kMaxPictureSide = 16384;
// How much of a file the reader needs at most (a JPEG's size may follow its metadata).
inline constexpr std::size_t kPictureHeaderBytes = 64 * 1024;

struct PictureHeader {
    enum class Kind { Unknown, Png, Jpeg };
    Kind kind = Kind::Unknown;  // Unknown: not a PNG or JPEG, a damaged header, or no size in reach
    long width = 0, height = 0;  // > 0 when the kind is known

    bool fits() const {
        return kind != Kind::Unknown && width <= kMaxPictureSide && height <= kMaxPictureSide;
    }
};

// Reads the header from the file's first `size` bytes (up to kPictureHeaderBytes are used).
PictureHeader readPictureHeader(const std::uint8_t* data, std::size_t size);

}  // namespace bk
