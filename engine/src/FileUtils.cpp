/*
 * Turns content names into paths on disk and reads the files behind them. A relative name is tried
 * under each search path in order, and there in each resolution folder before the search path
 * itself; the first regular file found wins. Hits go into a cache that depends on the root, the
 * search paths and the resolution folders, so the methods that change one of these clear it. Reads
 * use the same lookup and return nullopt after logging when something fails.
 */
#include "bk/FileUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "bk/Log.h"

namespace bk {

namespace fs = std::filesystem;

namespace {

// The trailing slash lets folders and names be joined by plain concatenation: "hd" becomes "hd/".
// An empty string stays empty instead of turning into the root folder "/".
std::string asFolder(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

bool isAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// The error_code overload does not throw for a path that is missing or cannot be examined; such a
// path simply counts as no file.
bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Erasing first means that adding a known entry moves it: "b/" put at the front of "a/", "b/"
// gives "b/", "a/".
void addUnique(std::vector<std::string>& list, const std::string& item, bool front) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
    list.insert(front ? list.begin() : list.end(), item);
}

}  // namespace

void FileUtils::setDefaultRoot(const std::string& dir) {
    root_ = asFolder(dir);
    cache_.clear();
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    addUnique(searchPaths_, asFolder(path), front);
    cache_.clear();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_.clear();
    // For a repeated path the last place counts: "a", "b", "a" ends up as "b/", "a/".
    for (const std::string& p : paths) addUnique(searchPaths_, asFolder(p), false);
    cache_.clear();
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& order) {
    resolutions_.clear();
    for (const std::string& r : order) addUnique(resolutions_, asFolder(r), false);
    cache_.clear();
}

void FileUtils::addSearchResolutionsOrder(const std::string& dir, bool front) {
    addUnique(resolutions_, asFolder(dir), front);
    cache_.clear();
}

// Returns an empty string for a miss and logs nothing, so isFileExist can probe quietly. Absolute
// names bypass both the search paths and the cache.
std::string FileUtils::resolve(const std::string& name) const {
    if (name.empty()) return {};
    if (isAbsolute(name)) return isRegularFile(name) ? name : std::string();

    // A hit is returned without another look at the disk until the cache is cleared.
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;

    static const std::vector<std::string> rootOnly{""};
    const std::vector<std::string>& paths = searchPaths_.empty() ? rootOnly : searchPaths_;
    std::vector<std::string> folders = resolutions_;
    // An empty entry would try the search path itself ahead of later resolution folders, so such
    // entries go and a single one is put at the end.
    folders.erase(std::remove(folders.begin(), folders.end(), std::string()), folders.end());
    folders.emplace_back();  // the search path itself, after its resolution folders
    for (const std::string& path : paths) {
        // Relative search paths hang off the root: "/app/" + "img/" + "hd/" + "a.png" gives
        // "/app/img/hd/a.png".
        const std::string base = isAbsolute(path) ? path : root_ + path;
        for (const std::string& folder : folders) {
            std::string candidate = base + folder + name;
            if (isRegularFile(candidate)) return cache_.emplace(name, candidate).first->second;
        }
    }
    // Misses are not cached: the file may be written later (the writable folder can be a
    // search path).
    return {};
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    std::string path = resolve(name);
    if (path.empty()) {
        if (name.empty()) {
            log("files: asked for a file with an empty name");
        } else {
            // An absolute name tries no search path, hence 0; a relative one makes at least one
            // pass even when the list is empty.
            log("files: \"%s\" not found in %zu search path(s)", name.c_str(),
                isAbsolute(name) ? size_t{0} : std::max<size_t>(searchPaths_.size(), 1));
        }
    }
    return path;
}

bool FileUtils::isFileExist(const std::string& name) const {
    return !resolve(name).empty();
}

std::optional<std::string> FileUtils::readFile(const std::string& name) const {
    // A miss is logged in here, so the early return below needs no message of its own.
    const std::string path = fullPathForFilename(name);
    if (path.empty()) return std::nullopt;

    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        log("files: cannot open \"%s\": %s", path.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    std::string contents;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) contents.append(buffer, n);
    // fread returns 0 both at the end of the file and on an error, and only the stream can tell
    // which, so it is asked before fclose. After an error the partial contents are dropped; an
    // empty file gives an empty string, not nullopt.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        log("files: error reading \"%s\"", path.c_str());
        return std::nullopt;
    }
    return contents;
}

std::optional<std::string> FileUtils::readText(const std::string& name) const {
    return readFile(name);
}

std::optional<std::vector<unsigned char>> FileUtils::readBytes(const std::string& name) const {
    auto contents = readFile(name);
    if (!contents) return std::nullopt;
    return std::vector<unsigned char>(contents->begin(), contents->end());
}

// The stored folder changes only on success, so a failed call leaves the previous one in use.
bool FileUtils::setWritablePath(const std::string& dir) {
    if (dir.empty()) {
        log("files: empty writable folder ignored");
        return false;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        log("files: cannot create the writable folder \"%s\": %s", dir.c_str(),
            ec ? ec.message().c_str() : "not a folder");
        return false;
    }
    writablePath_ = asFolder(dir);
    return true;
}

// Judges the text alone, without touching the disk. Whole segments are compared, so "a/../b" is
// refused while "a..b" passes.
bool FileUtils::isSafeContentName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name.front() == '/') return false;
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        // Clamping to the size ends the loop after the last segment; npos + 1 would wrap to 0 and
        // start again.
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace bk
