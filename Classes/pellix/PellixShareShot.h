#pragma once
// The end screen's screenshot for sharing: the running scene drawn into an offscreen picture
// the size of the window and saved as a JPEG (kShareFile) in the writable folder.
#include <optional>
#include <string>

namespace pellix {

// Written into the writable folder, never loaded.
inline const char* const kShareFile = "share.jpg";

// The full path of the saved picture, or nothing when it could not be drawn or written (no
// renderer, a full disk, an unwritable folder); the engine logs the reason.
std::optional<std::string> saveShareScreenshot();

}  // namespace pellix
