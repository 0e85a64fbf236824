#pragma once
// FileUtils: finds content files by name through an ordered list of search paths and
// resolution folders, reads them, and knows the writable folder.
//
//     bk::FileUtils files;
//     files.setDefaultRoot("/usr/share/brakkel/content");
//     files.setSearchPaths({"drimble", "shared"});      // relative to the root
//     files.setSearchResolutionsOrder({"hd"});
//     std::string path = files.fullPathForFilename("endNode.ccbi");
//     // tries drimble/hd/endNode.ccbi, drimble/endNode.ccbi, shared/hd/..., shared/...
//
// Paths returned and stored use '/'; folder paths end with '/'. Found paths are cached until
// the root, the search paths or the resolution folders change.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace bk {

class FileUtils {
public:
    // The content root; relative search paths are taken relative to it. Empty means the
    // current folder.
    void setDefaultRoot(const std::string& dir);
    const std::string& defaultRoot() const { return root_; }

    // Search paths as given (relative or absolute), each ending with '/'. While the list is
    // empty, the root itself is searched. A path already in the list moves to the requested end.
    void addSearchPath(const std::string& path, bool front = false);
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }

    // Folders tried inside each search path before the search path itself.
    void setSearchResolutionsOrder(const std::vector<std::string>& order);
    void addSearchResolutionsOrder(const std::string& dir, bool front = false);
    const std::vector<std::string>& searchResolutionsOrder() const { return resolutions_; }

    // The full path of an existing regular file, or empty (and one log line naming the file).
    // An absolute name is returned as it is when it exists and is never joined to a search path.
    std::string fullPathForFilename(const std::string& name) const;
    // Like fullPathForFilename, without the log line.
    bool isFileExist(const std::string& name) const;

    // The file's contents, or nothing (and one log line) when it is missing or unreadable.
    std::optional<std::string> readText(const std::string& name) const;
    std::optional<std::vector<unsigned char>> readBytes(const std::string& name) const;

    // The folder the game may write to, created when missing; false (and a log line) when it
    // cannot be created, in which case the previous folder stays.
    bool setWritablePath(const std::string& dir);
    const std::string& writablePath() const { return writablePath_; }

    void purgeCachedEntries() { cache_.clear(); }

    // A name a content file may give for another one: relative, no "..", no backslash, so it
    // stays inside the search paths.
    static bool isSafeContentName(const std::string& name);

private:
    std::string resolve(const std::string& name) const;
    std::optional<std::string> readFile(const std::string& name) const;

    std::string root_;
    std::vector<std::string> searchPaths_;
    std::vector<std::string> resolutions_;
    std::string writablePath_;
    mutable std::unordered_map<std::string, std::string> cache_;
};

}  // namespace bk
