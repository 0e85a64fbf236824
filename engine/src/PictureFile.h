#pragma once
// Writing a picture file whole or not at all: the picture is encoded in memory, written beside
// its name and moved into place only once every byte is on disk. A full disk or a failed encode
// leaves no short file behind, and the caller learns that the write failed.
#include <string>

struct SDL_Surface;

namespace bk {

enum class PictureFormat { Png, Jpeg };

// `quality` (1..100) is for JPEG only. False when the picture was not written; `why` then says
// why in a few words.
bool writePictureFile(SDL_Surface* picture, const std::string& path, PictureFormat format,
                      int quality, std::string& why);

}  // namespace bk
