#pragma once
// Writing a picture file whole or not at all: the picture is encoded in memory, written beside
// its name and moved into place only once every byte is on disk. A full disk, the file-size
// limit or a failed encode leaves no short file behind, and the caller learns why the write
// failed.
#include <string>

#include "bk/FolderFiles.h"

struct SDL_Surface;

namespace bk {

enum class PictureFormat { Png, Jpeg };

// Writes `name` in `folder` as NAME.partial, moved into place once whole (bk::saveFileIn).
// `quality` (1..100) is for JPEG only. False when the picture was not written; `why` then says
// why in a few words ("write shot.png.partial: No space left on device").
bool writePictureFile(SDL_Surface* picture, const Folder& folder, const std::string& name,
                      PictureFormat format, int quality, std::string& why);
// The same at a path, through the folder it names now.
bool writePictureFile(SDL_Surface* picture, const std::string& path, PictureFormat format,
                      int quality, std::string& why);

}  // namespace bk
