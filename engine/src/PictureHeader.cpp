#include "bk/PictureHeader.h"

#include <cstring>

namespace bk {
namespace {

unsigned long bigEndian(const std::uint8_t* p, int bytes) {
    unsigned long v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

PictureHeader png(const std::uint8_t* data, std::size_t size) {
    // The signature, then the IHDR chunk first: length, "IHDR", width, height.
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    PictureHeader head;
    if (size < 24 || std::memcmp(data, kSignature, 8) != 0 ||
        std::memcmp(data + 12, "IHDR", 4) != 0)
        return head;
    const unsigned long w = bigEndian(data + 16, 4), h = bigEndian(data + 20, 4);
    // The format caps sides at 2^31 - 1.
    if (w == 0 || h == 0 || w > 0x7fffffffUL || h > 0x7fffffffUL) return head;
    return {PictureHeader::Kind::Png, static_cast<long>(w), static_cast<long>(h)};
}

bool isStartOfFrame(std::uint8_t marker) {
    // SOF0..SOF15, less DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

PictureHeader jpeg(const std::uint8_t* data, std::size_t size) {
    PictureHeader head;
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return head;
    std::size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return head;  // damaged: markers follow one another
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;  // no length
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return head;  // the end, or pixels before a size
        const std::size_t length = bigEndian(data + at + 2, 2);
        if (length < 2) return head;
        if (isStartOfFrame(marker)) {
            // Length, precision, then height and width.
            if (length < 7 || at + 9 > size) return head;
            const unsigned long h = bigEndian(data + at + 5, 2), w = bigEndian(data + at + 7, 2);
            if (w == 0 || h == 0) return head;  // a height given later: not taken
            return {PictureHeader::Kind::Jpeg, static_cast<long>(w), static_cast<long>(h)};
        }
        at += 2 + length;
    }
    return head;
}

}  // namespace

PictureHeader readPictureHeader(const std::uint8_t* data, std::size_t size) {
    if (!data) return {};
    if (size > kPictureHeaderBytes) size = kPictureHeaderBytes;
    PictureHeader head = png(data, size);
    return head.kind != PictureHeader::Kind::Unknown ? head : jpeg(data, size);
}

}  // namespace bk
