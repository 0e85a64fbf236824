/*
 * Picks the first candidate that is an existing directory: the override, two places relative to
 * the executable, then the built-in path. The result ends in '/', or is empty when none exists.
 */
#include "ContentFolder.h"

#include <filesystem>
#include <system_error>

namespace bk::host {

namespace {
std::string asFolder(const std::string& dir) {
    if (dir.empty() || dir.back() == '/') return dir;
    return dir + "/";
}

bool isFolder(const std::string& dir) {
    // Given an error code, is_directory returns false on failure instead of throwing.
    std::error_code ec;
    return !dir.empty() && std::filesystem::is_directory(dir, ec);
}
}  // namespace

std::string findContentDir(const char* envOverride, const std::string& executableDir,
                           const std::string& builtInDir) {
    // An override that is no folder falls through to the other candidates.
    if (envOverride && isFolder(envOverride)) return asFolder(envOverride);
    if (!executableDir.empty()) {
        const std::string beside = asFolder(executableDir) + "content";
        if (isFolder(beside)) return asFolder(beside);
        // Installed under a prefix: bin/brakkel and share/brakkel/content.
        const std::string shared = asFolder(executableDir) + "../share/brakkel/content";
        if (isFolder(shared)) return asFolder(shared);
    }
    if (isFolder(builtInDir)) return asFolder(builtInDir);
    return {};
}

}  // namespace bk::host
