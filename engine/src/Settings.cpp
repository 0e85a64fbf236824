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

enum class ReadResult { Ok, Missing, Failed };

ReadResult readWholeFile(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        log("settings: cannot open %s: %s; starting from defaults", path.c_str(),
            std::strerror(errno));
        return ReadResult::Failed;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            log("settings: cannot read %s: %s; starting from defaults", path.c_str(),
                std::strerror(errno));
            ::close(fd);
            return ReadResult::Failed;
        }
    }
    ::close(fd);
    return ReadResult::Ok;
}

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
    Json::parser_callback_t watchDepth = [&](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxJsonDepth) tooDeep = true;
        return !tooDeep;
    };
    try {
        out = Json::parse(text, watchDepth);
    } catch (const Json::exception& e) {
        std::string what = e.what();
        const size_t bracket = what.find("] ");
        return bracket == std::string::npos ? what : what.substr(bracket + 2);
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
    for (int n = 2; fs::exists(name, ec); ++n) name = base + "-" + std::to_string(n);
    return name;
}

}  // namespace

struct Settings::Store {
    Json data = Json::object();
};

Settings::Settings(std::string folder)
    : folder_(std::move(folder)), store_(std::make_unique<Store>()) {
    if (!folder_.empty()) load();
}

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
    std::string text;
    if (readWholeFile(file, text) != ReadResult::Ok) return;

    Json parsed;
    const std::string fault = parseSettings(text, parsed);
    if (fault.empty()) {
        store_->data = std::move(parsed);
        return;
    }
    const std::string aside = asideName(file);
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        log("settings: %s is damaged (%s) and could not be moved aside: %s; starting from "
            "defaults",
            file.c_str(), fault.c_str(), ec.message().c_str());
    } else {
        log("settings: %s is damaged (%s); kept as %s; starting from defaults", file.c_str(),
            fault.c_str(), aside.c_str());
    }
}

void Settings::warnWrongKind(const std::string& key, const char* wanted) const {
    if (!warned_.insert(key).second) return;
    log("settings: key \"%s\" holds %s, not %s; reading the default", key.c_str(),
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
    Json& slot = store_->data[key];
    if (slot.is_boolean() && slot.get<bool>() == value) return;
    slot = value;
    dirty_ = true;
}

void Settings::setInt(const std::string& key, std::int32_t value) {
    Json& slot = store_->data[key];
    if (slot.is_number_integer() && slot == Json(value)) return;
    slot = value;
    dirty_ = true;
}

bool Settings::hasKey(const std::string& key) const {
    return store_->data.contains(key);
}

bool Settings::flush() {
    if (!dirty_) return true;
    if (!folder_.empty() && !save()) return false;
    dirty_ = false;
    return true;
}

bool Settings::save() {
    const std::string file = path();
    const std::string tmp = file + ".tmp";
    auto fail = [&](const char* step) {
        const int err = errno;
        if (!lastSaveFailed_) {
            log("settings: cannot save %s (%s: %s); will retry", file.c_str(), step,
                std::strerror(err));
        }
        lastSaveFailed_ = true;
        return false;
    };

    std::error_code ec;
    fs::create_directories(folder_, ec);

    const std::string text =
        store_->data.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("create");
    if (!writeAll(fd, text)) {
        fail("write");
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::fsync(fd) != 0) {
        fail("sync");
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        fail("close");
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        fail("rename");
        ::unlink(tmp.c_str());
        return false;
    }
    if (!syncFolder(folder_)) return fail("sync folder");
    if (lastSaveFailed_) log("settings: saved %s again", file.c_str());
    lastSaveFailed_ = false;
    return true;
}

}  // namespace bk
