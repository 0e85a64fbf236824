#pragma once
// Where the desktop host finds the game's content.
#include <string>

namespace bk::host {

// The content folder: `envOverride` (BRAKKEL_CONTENT) when it names a folder, else a "content"
// folder beside the executable, else ../share/brakkel/content from it (installed under a prefix),
// else the one the build points at.
// Returns "" when none exists; the result ends with '/'. Each argument may be empty or null.
std::string findContentDir(const char* envOverride, const std::string& executableDir,
                           const std::string& builtInDir);

}  // namespace bk::host
