#include "bk/FolderFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace bk {
namespace {

using Status = FileRead::Status;

// Deeper than any debris a save of ours leaves; a tree deeper than this is not removed.
constexpr int kMaxDebrisDepth = 32;

FileRead failed(Status status, std::string fault) {
    FileRead got;
    got.status = status;
    got.fault = std::move(fault);
    return got;
}

FileRead notRegular(mode_t mode) {
    const char* kind = S_ISDIR(mode)                    ? "a folder"
                       : S_ISFIFO(mode)                 ? "a FIFO"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode)                 ? "a socket"
                       : S_ISLNK(mode)                  ? "a symbolic link"
                                                        : "something else";
    return failed(Status::Damaged, std::string("it is ") + kind + ", not a regular file");
}

FileRead readAt(int dirFd, const std::string& name, std::size_t maxBytes, Links links) {
    // Anything but a regular file is not opened at all (opening a device may act on it); the
    // check on what was opened covers a swap in between. Non-blocking, so that a FIFO put there
    // meanwhile opens at once and is turned down then.
    const bool follow = links == Links::Follow;
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        // No such file, or no such folder (a file stands where it should be): nothing there.
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return failed(Status::Unreadable, std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
    const int fd =
        ::openat(dirFd, name.c_str(),
                 O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        if (errno == ELOOP && !follow) return notRegular(S_IFLNK);
        return failed(Status::Unreadable, std::strerror(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    if (::fstat(fd, &st) != 0) return failed(Status::Unreadable, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        return failed(Status::Damaged, largerThan(maxBytes));

    // Read to the limit, not to the size seen: the file may still be growing.
    FileRead got;
    got.status = Status::Ok;
    got.text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            got.text.append(buffer, static_cast<std::size_t>(n));
            if (got.text.size() > maxBytes) return failed(Status::Damaged, largerThan(maxBytes));
        } else if (n == 0) {
            return got;
        } else if (errno != EINTR) {
            return failed(Status::Unreadable, std::strerror(errno));
        }
    }
}

// False, with errno an I/O error's, when the hook fails the step.
bool hookFails(const SaveHook& hook, SaveStep step) {
    if (!hook || hook(step)) return false;
    errno = EIO;
    return true;
}

bool fail(std::string& why, const std::string& step) {
    why = step + ": " + std::strerror(errno);
    return false;
}

bool writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Removes the folder `name` in `dirFd` with everything in it, never following a link.
bool removeTree(int dirFd, const std::string& name, int depth) {
    if (depth > kMaxDebrisDepth) {
        errno = ENOTEMPTY;
        return false;
    }
    const int fd =
        ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    bool ok = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        const std::string inside = entry->d_name;
        if (inside == "." || inside == "..") continue;
        struct stat st {};
        if (::fstatat(fd, inside.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            ok = false;
            break;
        }
        ok = S_ISDIR(st.st_mode) ? removeTree(fd, inside, depth + 1)
                                 : ::unlinkat(fd, inside.c_str(), 0) == 0 || errno == ENOENT;
        if (!ok) break;
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return ok && ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0;
}

// Whatever an earlier save left at the temporary name goes: the new file is made fresh, never
// written through what stands there.
bool removeDebris(int dirFd, const std::string& temp, Debris debris) {
    struct stat st {};
    if (::fstatat(dirFd, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirFd, temp.c_str(), 0) == 0 || errno == ENOENT;
    if (debris == Debris::FilesOnly) {
        errno = EISDIR;
        return false;
    }
    return removeTree(dirFd, temp, 0);
}

// Writes `bytes` whole into a fresh `temp` and syncs it; on failure `temp` is gone.
bool writeTemporary(int dirFd, const std::string& temp, std::string_view bytes, Debris debris,
                    const SaveHook& hook, std::string& why) {
    if (!removeDebris(dirFd, temp, debris)) return fail(why, "remove the old " + temp);
    const int fd = hookFails(hook, SaveStep::Create)
                       ? -1
                       : ::openat(dirFd, temp.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return fail(why, "create " + temp);
    const char* failedStep = nullptr;
    if (hookFails(hook, SaveStep::Write) || !writeAll(fd, bytes)) {
        failedStep = "write ";
    } else if (hookFails(hook, SaveStep::Sync) || ::fsync(fd) != 0) {
        failedStep = "sync ";
    } else if (hookFails(hook, SaveStep::Close)) {
        failedStep = "close ";
    }
    if (failedStep) fail(why, failedStep + temp);
    if (::close(fd) != 0 && !failedStep) {
        failedStep = "close ";
        fail(why, failedStep + temp);
    }
    if (!failedStep) return true;
    ::unlinkat(dirFd, temp.c_str(), 0);
    return false;
}

// Moves `from` to `to` only when nothing stands at `to`: errno's value, 0 when it moved.
int moveToNewName(int dirFd, const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // Where the file system has no such rename: a second name that cannot replace anything, then
    // the temporary name dropped.
    if (::linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) == 0) {
        ::unlinkat(dirFd, from.c_str(), 0);
        return 0;
    }
    const int error = errno;
    if (error != EMLINK && error != EPERM && error != ENOTSUP && error != ENOSYS) return error;
    // A file system without links either (the page's storage, where nothing else writes the
    // folder meanwhile): a rename, once the name is seen to be free.
    struct stat taken {};
    if (::fstatat(dirFd, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

Folder Folder::open(const std::string& path, std::string& why) {
    return openFolderAt(AT_FDCWD, path, path, why);
}

Folder Folder::openIn(const std::string& path, std::string& why) const {
    if (!isOpen()) {
        why = "no folder to start from";
        return {};
    }
    return openFolderAt(fd_, path, path.empty() || path[0] == '/' ? path : pathOf(path), why);
}

Folder Folder::openFolderAt(int dirFd, const std::string& path, const std::string& shown,
                            std::string& why) {
    Folder folder;
    const int fd = ::openat(dirFd, path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return folder;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return folder;
    }
    folder.fd_ = fd;
    folder.path_ = shown;
    folder.device_ = st.st_dev;
    folder.inode_ = st.st_ino;
    return folder;
}

Folder::~Folder() {
    if (fd_ >= 0) ::close(fd_);
}

Folder::Folder(Folder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      device_(other.device_),
      inode_(other.inode_) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

std::string Folder::pathOf(const std::string& name) const {
    return !path_.empty() && path_.back() == '/' ? path_ + name : path_ + "/" + name;
}

std::vector<std::string> Folder::names() const {
    std::vector<std::string> names;
    if (!isOpen()) return names;
    const int fd = ::dup(fd_);
    if (fd < 0) return names;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    ::rewinddir(dir);  // the dup shares its offset with fd_
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool Folder::sameAs(const Folder& other) const {
    return isOpen() && other.isOpen() && device_ == other.device_ && inode_ == other.inode_;
}

FileRead readFileAt(const std::string& path, std::size_t maxBytes, Links links) {
    return readAt(AT_FDCWD, path, maxBytes, links);
}

bool saveFileIn(const Folder& folder, const std::string& name, const std::string& temp,
                std::string_view bytes, std::string& why, Debris debris,
                const SaveHook& beforeStep) {
    if (!folder.isOpen()) {
        why = "no folder to save " + name + " in";
        return false;
    }
    const int dirFd = folder.fd();
    if (!writeTemporary(dirFd, temp, bytes, debris, beforeStep, why)) return false;
    if (hookFails(beforeStep, SaveStep::Rename) ||
        ::renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) {
        fail(why, "rename " + temp);
        ::unlinkat(dirFd, temp.c_str(), 0);
        return false;
    }
    // The rename itself is on the disk only once the folder is.
    if (hookFails(beforeStep, SaveStep::SyncFolder) || ::fsync(dirFd) != 0)
        return fail(why, "sync the folder");
    return true;
}

std::string saveNewFileIn(const Folder& folder, const std::function<std::string(int)>& nameFor,
                          const std::string& temp, std::string_view bytes, std::string& why) {
    if (!folder.isOpen()) {
        why = "no folder to save in";
        return {};
    }
    const int dirFd = folder.fd();
    if (!writeTemporary(dirFd, temp, bytes, Debris::FilesOnly, {}, why)) return {};
    for (int n = 0;; ++n) {
        const std::string name = nameFor(n);
        if (name.empty()) {
            why = "every name is taken";
            break;
        }
        const int error = moveToNewName(dirFd, temp, name);
        if (error == EEXIST) continue;
        if (error != 0) {
            errno = error;
            fail(why, "rename " + temp);
            break;
        }
        if (::fsync(dirFd) != 0) {
            fail(why, "sync the folder");
            return {};
        }
        return name;
    }
    ::unlinkat(dirFd, temp.c_str(), 0);
    return {};
}

std::string largerThan(std::size_t maxBytes) {
    constexpr std::size_t kKiB = 1024, kMiB = 1024 * 1024;
    if (maxBytes >= kMiB && maxBytes % kMiB == 0)
        return "larger than " + std::to_string(maxBytes / kMiB) + " MiB";
    if (maxBytes >= kKiB && maxBytes % kKiB == 0)
        return "larger than " + std::to_string(maxBytes / kKiB) + " KiB";
    return "larger than " + std::to_string(maxBytes) + " bytes";
}

}  // namespace bk
