/*
 * Holds boolean and integer settings in a JSON object, read from settings.json at construction and
 * written back by flush(). Loading tells a missing file from an unreadable or damaged one: a
 * damaged file is renamed aside, and one that can be neither read nor moved is left alone while
 * the run stays in memory. Setters raise dirty_ only on a real change, and a failed save leaves it
 * raised. Saving writes a temporary file, syncs it and renames it over the old one, so an
 * interrupted save does not leave a half-written settings.json.
 */
#include "bk/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "bk/Log.h"

namespace bk {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr const char* kFileName = "settings.json";
// Our own file is flat; anything nested this deep is not ours, and dumping it back would
// recurse that deep.
constexpr int kMaxJsonDepth = 64;
// What of the file's own text a log line shows at most.
constexpr std::size_t kMaxShown = 120;

using FileRead = Settings::FileRead;
using Status = FileRead::Status;

FileRead failed(Status status, std::string fault) {
    FileRead got;
    got.status = status;
    got.fault = std::move(fault);
    return got;
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

FileRead notRegular(mode_t mode) {
    return failed(Status::Damaged, std::string("it is ") + kindOf(mode) + ", not a regular file");
}

// Bytes from the file as they can go into one log line: printable ASCII as it is, every other
// byte as \xNN, and not too much of it.
std::string printable(const std::string& text) {
    // The limit counts input bytes, and each can become four characters. A tab (0x09) comes out as
    // \x09; the backslash is escaped too, so that a literal "\x09" in the file looks different.
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (text.size() > kMaxShown) out += "...";
    return out;
}

// write() may take fewer bytes than offered, so each round goes on from `done`. On failure errno
// is left for the caller to report.
bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A rename is a change to the folder, so syncing the file alone does not make it durable.
bool syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Why `text` is not a usable settings document, or empty when it is one; fills `out`.
std::string parseSettings(const std::string& text, Json& out) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "the file is empty";
    bool tooDeep = false;
    // `depth` counts the containers around the one starting, so the 65th level starts at 64.
    Json::parser_callback_t watchDepth = [&](int depth, Json::parse_event_t event, Json&) {
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        // Once the flag is set the callback refuses everything that follows, so no deeper tree is
        // built; parsing itself goes on, and a later syntax error is reported instead.
        if (opens && depth >= kMaxJsonDepth) tooDeep = true;
        return !tooDeep;
    };
    try {
        out = Json::parse(text, watchDepth);
    } catch (const Json::exception& e) {
        std::string what = e.what();
        // The library's messages start with a bracketed exception name, which is cut off here. The
        // rest can quote bytes from the file, hence printable().
        const size_t bracket = what.find("] ");
        return printable(bracket == std::string::npos ? what : what.substr(bracket + 2));
    }
    if (tooDeep) return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    if (!out.is_object()) return std::string("it holds ") + out.type_name() + ", not an object";
    return {};
}

std::string asideName(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = path + ".broken-" + stamp;
    std::string name = base;
    std::error_code ec;
    // A second damaged file within the same second gets "-2", the next "-3". If exists() fails it
    // returns false, which ends the loop.
    for (int n = 2; fs::exists(name, ec); ++n) name = base + "-" + std::to_string(n);
    return name;
}

// Whatever an earlier save left at the temporary name, a file or anything else put there, goes:
// the new file is made fresh, never written through what stands there.
bool removeStale(const std::string& tmp) {
    struct stat st {};
    // lstat() looks at a symbolic link itself, so the link is removed and not its target. A name
    // that is already free counts as success.
    if (::lstat(tmp.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlink(tmp.c_str()) == 0 || errno == ENOENT;
    std::error_code ec;
    fs::remove_all(tmp, ec);
    // The caller's error report reads errno, which the filesystem library does not promise to set.
    if (ec) errno = ec.value();
    return !ec;
}

}  // namespace

FileRead Settings::readFile(const std::string& path) {
    // Anything but a regular file is not opened at all (a device may act on that); the check
    // after opening covers a swap in between. Non-blocking, so that a FIFO put there meanwhile
    // opens at once and is turned down then.
    struct stat st {};
    // A failing stat() is passed over here, as open() meets the same problem and reports it.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return notRegular(st.st_mode);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // No such file, or no such folder (a file stands where it should be): nothing to keep.
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return failed(Status::Unreadable, std::strerror(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    if (::fstat(fd, &st) != 0) return failed(Status::Unreadable, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
    const std::string tooBig =
        "larger than " + std::to_string(kMaxFileSize / (1024 * 1024)) + " MiB";
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxFileSize)
        return failed(Status::Damaged, tooBig);

    FileRead got;
    got.status = Status::Ok;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            got.text.append(buffer, static_cast<size_t>(n));
            // Checked again while reading, because the file can grow after fstat() gave its size.
            if (got.text.size() > kMaxFileSize) return failed(Status::Damaged, tooBig);
        } else if (n == 0) {
            return got;
        } else if (errno != EINTR) {
            return failed(Status::Unreadable, std::strerror(errno));
        }
    }
}

struct Settings::Store {
    Json data = Json::object();
};

Settings::Settings(std::string folder, Io io)
    : folder_(std::move(folder)), io_(std::move(io)), store_(std::make_unique<Store>()) {
    if (!folder_.empty()) load();
}

// Destroying or replacing store_ needs the complete Store type, so these are defaulted after its
// definition. A moved-from Settings has no store and may only be destroyed or assigned to.
Settings::~Settings() = default;
Settings::Settings(Settings&&) noexcept = default;
Settings& Settings::operator=(Settings&&) noexcept = default;

std::string Settings::path() const {
    if (folder_.empty()) return {};
    return folder_.back() == '/' ? folder_ + kFileName : folder_ + "/" + kFileName;
}

// Only settings.json is read: a settings.json.tmp beside it is an interrupted save.
void Settings::load() {
    const std::string file = path();
    FileRead got = io_.read ? io_.read(file) : readFile(file);
    switch (got.status) {
        case Status::Missing:
            return;
        case Status::Unreadable:
            // It may hold everything the player has; a fresh file must not replace it.
            inMemory_ = true;
            log("settings: cannot read %s (%s); left as it is, and this run's settings stay in "
                "memory",
                file.c_str(), got.fault.c_str());
            return;
        case Status::Damaged:
            setAside(file, got.fault);
            return;
        case Status::Ok:
            break;
    }
    // Parsed into a local, so that a rejected document leaves the store an empty object.
    Json parsed;
    const std::string fault = parseSettings(got.text, parsed);
    if (fault.empty()) {
        store_->data = std::move(parsed);
        return;
    }
    setAside(file, fault);
}

void Settings::setAside(const std::string& file, const std::string& fault) {
    const std::string aside = asideName(file);
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        // The damaged file still stands under the name a save would replace, so saving has to stay
        // off.
        inMemory_ = true;
        log("settings: %s is damaged (%s) and could not be moved aside (%s); left as it is, and "
            "this run's settings stay in memory",
            file.c_str(), fault.c_str(), ec.message().c_str());
    } else {
        log("settings: %s is damaged (%s); kept as %s; starting from defaults", file.c_str(),
            fault.c_str(), aside.c_str());
    }
}

void Settings::warnWrongKind(const std::string& key, const char* wanted) const {
    // insert() reports whether the key is new, so a setting read every frame is logged once. The
    // key must exist, since at() throws otherwise.
    if (!warned_.insert(key).second) return;
    log("settings: key \"%s\" holds %s, not %s; reading the default", printable(key).c_str(),
        store_->data.at(key).type_name(), wanted);
}

bool Settings::getBool(const std::string& key, bool def) const {
    const Json& data = store_->data;
    auto it = data.find(key);
    if (it == data.end()) return def;
    if (!it->is_boolean()) {
        warnWrongKind(key, "a boolean");
        return def;
    }
    return it->get<bool>();
}

std::int32_t Settings::getInt(const std::string& key, std::int32_t def) const {
    const Json& data = store_->data;
    auto it = data.find(key);
    if (it == data.end()) return def;
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // The parser stores non-negative integers as unsigned and negative ones as signed, and
    // is_number_integer() accepts both, so unsigned comes first. 3000000000 exceeds 2147483647 and
    // yields the default; -5 takes the second branch; 1.0 is a float and matches neither.
    if (it->is_number_unsigned()) {
        const auto n = it->get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(kMax)) return static_cast<std::int32_t>(n);
    } else if (it->is_number_integer()) {
        const auto n = it->get<std::int64_t>();
        if (n >= kMin && n <= kMax) return static_cast<std::int32_t>(n);
    }
    warnWrongKind(key, "a 32-bit integer");
    return def;
}

void Settings::setBool(const std::string& key, bool value) {
    // operator[] adds a null for an absent key. Null is not a boolean, so a first set is stored
    // even when the value is false.
    Json& slot = store_->data[key];
    if (slot.is_boolean() && slot.get<bool>() == value) return;
    slot = value;
    dirty_ = true;
}

void Settings::setInt(const std::string& key, std::int32_t value) {
    Json& slot = store_->data[key];
    // JSON numbers compare by value across types, so a stored 7.0 equals 7. The integer test lets
    // it be replaced by a real integer, which getInt() accepts.
    if (slot.is_number_integer() && slot == Json(value)) return;
    slot = value;
    dirty_ = true;
}

bool Settings::hasKey(const std::string& key) const {
    // True for a value of the wrong kind as well, where the getters still return the default.
    return store_->data.contains(key);
}

bool Settings::flush() {
    if (!dirty_) return true;
    // Returning before dirty_ is cleared makes the next flush() try the whole save again.
    if (persistent() && !save()) return false;
    dirty_ = false;
    return true;
}

bool Settings::save() {
    const std::string file = path();
    const std::string tmp = file + ".tmp";
    auto fail = [&](const char* step) {
        // Copied first, because building the message and logging may change errno.
        const int err = errno;
        saveError_ = std::string(step) + ": " + std::strerror(err);
        // Only the first failure in a row is logged; the success that ends the row is logged
        // further down.
        if (!lastSaveFailed_) {
            log("settings: cannot save %s (%s: %s); will retry", file.c_str(), step,
                std::strerror(err));
        }
        lastSaveFailed_ = true;
        return false;
    };
    auto may = [&](SaveStep step) {
        // A hook that returns false makes the step fail like a system error, and the real call is
        // skipped.
        if (!io_.beforeStep || io_.beforeStep(step)) return true;
        errno = EIO;
        return false;
    };

    std::error_code ec;
    // The error is not examined here; without a folder, a later step fails and reports it.
    fs::create_directories(folder_, ec);

    // Invalid UTF-8 in a string is replaced; the default handling would throw.
    const std::string text =
        store_->data.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    if (!removeStale(tmp)) return fail("remove the old settings.json.tmp");
    // O_EXCL makes this fail if something has taken the name since removeStale(), rather than
    // write into it.
    const int fd =
        may(SaveStep::Create)
            ? ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)
            : -1;
    if (fd < 0) return fail("create");
    auto abandon = [&](const char* step, bool open) {
        // Reported before the cleanup, since close() and unlink() can overwrite errno.
        fail(step);
        if (open) ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    };
    if (!may(SaveStep::Write) || !writeAll(fd, text)) return abandon("write", true);
    // Synced before the rename, so that after a power loss the final name does not stand for
    // contents that never reached the disk.
    if (!may(SaveStep::Sync) || ::fsync(fd) != 0) return abandon("sync", true);
    if (!may(SaveStep::Close)) return abandon("close", true);
    // Passes false because the descriptor must not be closed twice: its number may already belong
    // to another file. When the hook refuses the step above, it is still open.
    if (::close(fd) != 0) return abandon("close", false);
    if (!may(SaveStep::Rename) || ::rename(tmp.c_str(), file.c_str()) != 0)
        return abandon("rename", false);
    // The new file is already in place, so there is no temporary to remove, but the save still
    // counts as failed and is repeated.
    if (!may(SaveStep::SyncFolder) || !syncFolder(folder_)) return fail("sync folder");
    if (lastSaveFailed_) log("settings: saved %s again", file.c_str());
    lastSaveFailed_ = false;
    saveError_.clear();
    if (io_.saved) io_.saved();
    return true;
}

}  // namespace bk
