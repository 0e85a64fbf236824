/*
 * Decides whether a path may be an output and opens it inside the folder that was checked.
 * checkOutput() opens the folder, looks at the name in it and records the data folder's files by
 * device and inode. openOutput() opens the name relative to that same folder and compares the
 * opened file with the record, since the name may stand for another file by then. A refusal
 * travels in Output::dataFile or Output::why, and openOutput() turns it into its own `why`.
 */
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "DebugLog.h"
#include "FolderLock.h"
#include "PlatformAnswers.h"
#include "ScoreConfig.h"
#include "WindowPlace.h"
#include "shared/ScreenshotShare.h"

namespace bk::host {
namespace {

// More links in a row than anyone makes on purpose.
constexpr int kMaxLinkHops = 8;

using DataFiles = std::vector<std::pair<std::string, std::pair<dev_t, ino_t>>>;

bool isDataName(const std::string& name) {
    const std::vector<std::string> names = dataFolderFileNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Device and inode identify a file whatever it is called, so a hard link to settings.json from
// another folder is still recognised. Names that are missing or are not regular files are left
// out, and an unopened folder gives an empty list.
DataFiles dataFilesIn(const bk::Folder& data) {
    DataFiles files;
    if (!data.isOpen()) return files;
    for (const std::string& name : dataFolderFileNames()) {
        struct stat st {};
        if (::fstatat(data.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            files.push_back({name, {st.st_dev, st.st_ino}});
    }
    return files;
}

// The data folder's file that `st` is (another name for it), or "".
std::string dataFileThatIs(const struct stat& st, const DataFiles& files) {
    for (const auto& [name, id] : files)
        if (id.first == st.st_dev && id.second == st.st_ino) return name;
    return {};
}

// The folder part and the last name of a path: "out/a.png" is "out" and "a.png".
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    // The root keeps its slash: "/a" gives "/" and "a", where a plain cut would leave no folder to
    // open. "out/" gives an empty last name, which checkOutput() reports as a folder.
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The data folder's file the link `name` in `folder` leads to, through any links after it, the
// file there yet or not; "" when it leads elsewhere.
std::string dataFileLinkedTo(const bk::Folder& folder, std::string name, const bk::Folder& data,
                             const DataFiles& files) {
    if (!data.isOpen()) return {};
    std::string why;
    // A second handle on the same folder, so that the hops can replace it while the caller's stays
    // open.
    bk::Folder at = folder.openIn(".", why);
    for (int hop = 0; hop < kMaxLinkHops && at.isOpen(); ++hop) {
        char target[PATH_MAX];
        const ssize_t n = ::readlinkat(at.fd(), name.c_str(), target, sizeof target - 1);
        if (n <= 0) return {};
        auto [dir, last] = splitPath(std::string(target, static_cast<std::size_t>(n)));
        // A relative target counts from the folder its link lies in, so each hop starts from the
        // folder reached so far.
        at = at.openIn(dir, why);
        name = last;
        if (!at.isOpen() || name.empty()) return {};
        // Compared by name before the file is looked up, so a link to a data file that does not
        // exist yet is found too.
        if (at.sameAs(data) && isDataName(name)) return name;
        struct stat st {};
        if (::fstatat(at.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
        // Another link goes round the loop again; anything else ends the chain here.
        if (!S_ISLNK(st.st_mode)) return S_ISREG(st.st_mode) ? dataFileThatIs(st, files) : "";
    }
    return {};
}

// Why the folder takes no new file ("" when it does), by making one and removing it.
std::string whyNoNewFileIn(const bk::Folder& folder) {
    const std::string probe = ".brakkel-probe-" + std::to_string(::getpid());
    // O_EXCL fails on a name that exists, so what is removed below is a file made here.
    const int fd =
        ::openat(folder.fd(), probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    ::unlinkat(folder.fd(), probe.c_str(), 0);
    return {};
}

}  // namespace

std::vector<std::string> dataFolderFileNames() {
    const std::string window = kWindowPlaceFile;
    const std::string share = game::kShareFile;
    // The settings' name is the engine's, the shared picture's the game's.
    return {"settings.json",       "settings.json.tmp",
            FolderLock::kFileName, window,
            window + ".tmp",       share,
            share + ".partial",    kLinksFile,
            kScoreConfigFile,      DebugLog::kFileName};
}

Output checkOutput(const std::string& path, OutputKind kind, const bk::Folder& data) {
    Output out;
    out.path = path;
    if (path.empty()) {
        out.why = "no file named";
        return out;
    }
    const auto [dir, name] = splitPath(path);
    out.name = name;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        out.why = "no folder '" + dir + "'";
        return out;
    }
    out.folder = bk::Folder::open(dir, out.why);
    if (!out.folder.isOpen()) return out;
    // ok() needs `why` empty, so whatever the open left in it is dropped.
    out.why.clear();
    if (name.empty() || name == "." || name == "..") {
        out.why = "it is a folder";
        return out;
    }
    out.dataFiles = dataFilesIn(data);
    // Decided by name alone, before the lookup, so a data file's name is refused even while no
    // such file exists.
    if (out.folder.sameAs(data) && isDataName(name)) {
        out.dataFile = name;
        return out;
    }
    // A name that is not there yet is fine for both kinds. Only a Whole output probes the folder
    // now, as it is written later; a Stream is made by openOutput().
    if (::fstatat(out.folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            out.why = std::strerror(errno);
        } else if (kind == OutputKind::Whole) {
            out.why = whyNoNewFileIn(out.folder);
        }
        return out;
    }
    if (S_ISLNK(st.st_mode)) {
        // Refused wherever it points: what a link names can change after the check.
        out.dataFile = dataFileLinkedTo(out.folder, name, data, out.dataFiles);
        if (out.dataFile.empty()) out.why = "it is a symbolic link; name the file itself";
        return out;
    }
    if (S_ISREG(st.st_mode)) {
        out.dataFile = dataFileThatIs(st, out.dataFiles);
        if (!out.dataFile.empty()) return out;
    }
    if (S_ISDIR(st.st_mode)) {
        out.why = "it is a folder";
    } else if (!(S_ISREG(st.st_mode) || (kind == OutputKind::Stream && S_ISCHR(st.st_mode)))) {
        out.why = "not a regular file";
    } else if (kind == OutputKind::Whole) {
        // A Whole output is moved into place, so an existing writable file is not enough: the
        // folder must take a new file as well.
        out.why = ::faccessat(out.folder.fd(), name.c_str(), W_OK, 0) != 0
                      ? std::strerror(errno)
                      : whyNoNewFileIn(out.folder);
    }
    return out;
}

FILE* openOutput(const Output& output, OutputMode mode, std::string& why) {
    if (!output.ok()) {
        why = !output.why.empty() ? output.why : "it is the data folder's " + output.dataFile;
        return nullptr;
    }
    // With O_NONBLOCK a FIFO without a reader fails with ENXIO instead of waiting, and with
    // O_NOFOLLOW a link fails with ELOOP; both get their own wording below.
    const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC |
                      (mode == OutputMode::Append ? O_APPEND : 0);
    const int fd = ::openat(output.folder.fd(), output.name.c_str(), flags, 0644);
    if (fd < 0) {
        why = errno == ENXIO   ? "not a regular file"
              : errno == ELOOP ? "it is a symbolic link; name the file itself"
                               : std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    // Asked of the descriptor, not the name, so the answer is about the very file that will be
    // written.
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
        why = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    if (const std::string name = dataFileThatIs(st, output.dataFiles); !name.empty()) {
        why = "it is the data folder's " + name;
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
    // From here the FILE owns fd and fclose() closes it; only when fdopen() fails must fd be
    // closed by hand.
    FILE* file = ::fdopen(fd, mode == OutputMode::Append ? "a" : "w");
    if (!file) {
        why = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

FILE* openOutput(const std::string& path, OutputMode mode, std::string& why) {
    // The unopened folder gives an empty data file list, so no file is refused as the data
    // folder's. The temporary Output keeps its folder open until the call returns.
    return openOutput(checkOutput(path, OutputKind::Stream, bk::Folder()), mode, why);
}

std::string whyFolderUnwritable(const std::string& dir) {
    std::error_code ec;
    // The error_code form returns false instead of throwing, so a missing or unreadable path ends
    // here too, as does an empty one.
    if (!std::filesystem::is_directory(dir, ec)) return "not a folder";
    std::string probe = dir;
    if (!probe.empty() && probe.back() != '/') probe += '/';
    probe += ".brakkel-probe-" + std::to_string(::getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

}  // namespace bk::host
