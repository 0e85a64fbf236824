#pragma once
// Files reached through their folder: the folder is opened once, and every file in it is read,
// made, renamed and removed by name in that opened folder, so a folder swapped for a link
// afterwards redirects nothing. One reader for the files the game keeps (regular files only,
// never blocking on the open, never past a size limit) and one whole-or-nothing save.
//
//   std::string why;
//   bk::Folder data = bk::Folder::open(dir, why);
//   bk::FileRead got = bk::readFileAt(dir + "/window.json", 64 * 1024);
//   if (!bk::saveFileIn(data, "window.json", "window.json.tmp", text, why)) log("%s", why);
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bk {

// An open folder; empty when it could not be opened.
class Folder {
public:
    Folder() = default;
    // Follows links on the way (the folder a path names now); empty, with `why`, when `path` is
    // not a folder that can be opened.
    static Folder open(const std::string& path, std::string& why);
    // A folder by a path from this one (an absolute path from anywhere).
    Folder openIn(const std::string& path, std::string& why) const;
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The path it was opened by, and a name in it, for log lines.
    const std::string& path() const { return path_; }
    std::string pathOf(const std::string& name) const;
    // The names in it, sorted ("." and ".." left out); none when it cannot be read.
    std::vector<std::string> names() const;
    // The same folder (by device and inode), whatever path either was opened by.
    bool sameAs(const Folder& other) const;

private:
    static Folder openFolderAt(int dirFd, const std::string& path, const std::string& shown,
                               std::string& why);

    int fd_ = -1;
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// What reading a file gave.
struct FileRead {
    // Damaged: there is something at the name, but not a regular file of at most the limit.
    enum class Status { Ok, Missing, Unreadable, Damaged };
    Status status = Status::Missing;
    std::string text;  // Ok: the whole file
    std::string
        fault;  // Unreadable, Damaged: why, for the log ("it is a FIFO, not a regular file")
};

enum class Links { Follow, Refuse };

// The whole of the file at `path` when it is a regular file of at most `maxBytes`. Anything
// else there (a folder, a FIFO, a device, with Links::Refuse a symbolic link) is Damaged and is
// not even opened; what is opened never blocks, and is read no further than the limit. Every
// file the game and the host keep for themselves is read through this.
FileRead readFileAt(const std::string& path, std::size_t maxBytes, Links links = Links::Follow);

// The steps of a save, in order; a hook before each can fail it (tests) or end the process there.
enum class SaveStep { Create, Write, Sync, Close, Rename, SyncFolder };
using SaveHook = std::function<bool(SaveStep)>;

// What stands at the temporary name before a save is debris of an earlier one: Anything (in the
// game's own folder) is removed, a folder with all in it too; FilesOnly (a folder of the
// player's) leaves a folder alone and fails the save.
enum class Debris { FilesOnly, Anything };

// Writes `bytes` as `name` in `folder`, whole or not at all: into `temp` (made afresh, never
// through a link), synced, renamed over `name` and the folder synced. False on any failure, with
// `why` saying which step and why ("write settings.json.tmp: No space left on device"); the
// temporary file is then gone and `name` is as it was (or, when only the folder's sync failed,
// the new file).
bool saveFileIn(const Folder& folder, const std::string& name, const std::string& temp,
                std::string_view bytes, std::string& why, Debris debris = Debris::FilesOnly,
                const SaveHook& beforeStep = {});

// The same for a file that must never take the place of another: it is moved to the first of
// nameFor(0), nameFor(1), ... at which nothing stands (nameFor returns "" when there are no
// more). The name it took, or "" with `why`.
std::string saveNewFileIn(const Folder& folder, const std::function<std::string(int)>& nameFor,
                          const std::string& temp, std::string_view bytes, std::string& why);

// "larger than 16 MiB", "larger than 64 KiB": the limit as a reader's fault states it.
std::string largerThan(std::size_t maxBytes);

}  // namespace bk
