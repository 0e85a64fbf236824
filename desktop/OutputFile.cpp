#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "DebugLog.h"
#include "FolderLock.h"
#include "PlatformAnswers.h"
#include "WindowPlace.h"

namespace bk::host {
namespace {

namespace fs = std::filesystem;

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

fs::path resolved(const fs::path& path) {
    std::error_code ec;
    fs::path out = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path.lexically_normal() : out;
}

}  // namespace

std::vector<std::string> dataFolderFileNames() {
    const std::string window = kWindowPlaceFile;
    // The settings' name is the engine's, the shared picture's the game's.
    return {"settings.json",    "settings.json.tmp", FolderLock::kFileName, window,
            window + ".tmp",    "share.jpg",         "share.jpg.partial",   kLinksFile,
            DebugLog::kFileName};
}

std::optional<std::string> dataFileNamedBy(const std::string& path, const std::string& dataDir) {
    if (path.empty() || dataDir.empty()) return std::nullopt;
    const fs::path output = resolved(path);
    for (const std::string& name : dataFolderFileNames()) {
        const std::string file = (fs::path(dataDir) / name).string();
        if (resolved(file) == output || sameFile(path, file)) return name;
    }
    return std::nullopt;
}

FILE* openOutput(const std::string& path, OutputMode mode, std::string& why) {
    const int flags =
        O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (mode == OutputMode::Append ? O_APPEND : 0);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        why = errno == ENXIO ? "not a regular file" : std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
        why = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    // Only now that it is known to be a file: truncating first would empty a FIFO's peer.
    if (mode == OutputMode::Replace && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = ::fdopen(fd, mode == OutputMode::Append ? "a" : "w");
    if (!file) {
        why = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

std::string whyNotAPlainFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};  // a new name (or one the write will refuse)
    return S_ISREG(st.st_mode) ? std::string() : std::string("not a regular file");
}

std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes,
                                           std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> text;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else if (static_cast<std::size_t>(st.st_size) > maxBytes) {
        why = "larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB";
    } else {
        // Read to the limit, not to the size seen: the file may still be growing.
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(st.st_size));
        char chunk[65536];
        ssize_t n = 0;
        while (bytes.size() <= maxBytes) {
            n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
        if (n < 0) {
            why = std::string("cannot read (") + std::strerror(errno) + ")";
        } else if (bytes.size() > maxBytes) {
            why = "larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB";
        } else {
            text = std::move(bytes);
        }
    }
    ::close(fd);
    return text;
}

}  // namespace bk::host
