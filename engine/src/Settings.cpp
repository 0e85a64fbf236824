/*
 * Keeps boolean and integer settings as one flat JSON object in memory, backed by a file in the
 * given folder. Construction reads that file once; from then on the getters read only the object
 * and the setters change only it, marking it dirty. Nothing reaches the disk until flush, which
 * hands a dirty object to save. A damaged file is renamed before defaults take over, while one
 * that cannot be read or renamed stays in place and the run is marked as memory-only.
 */
#include "bk/Settings.h"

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

// Bytes from the file as they can go into one log line: printable ASCII as it is, every other
// byte as \xNN, and not too much of it.
std::string printable(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
        // Where char is signed, a byte from 0x80 up would be negative, and the shift below would
        // index before the start of kHex.
        const auto c = static_cast<unsigned char>(text[i]);
        // The backslash is escaped too, as \x5c, so a \x in the log always stands for an escaped
        // byte. The limit counts input bytes: 120 of them can become 480 characters.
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

// Why `text` is not a usable settings document, or empty when it is one; fills `out`.
std::string parseSettings(const std::string& text, Json& out) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "the file is empty";
    bool tooDeep = false;
    // `depth` counts the containers around the one starting, so the 65th level starts at 64.
    Json::parser_callback_t watchDepth = [&](int depth, Json::parse_event_t event, Json&) {
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= kMaxJsonDepth) tooDeep = true;
        // False makes the parser discard the value. tooDeep is never reset, so everything after
        // the first level too many is refused as well and no deep tree is built.
        return !tooDeep;
    };
    try {
        out = Json::parse(text, watchDepth);
    } catch (const Json::exception& e) {
        std::string what = e.what();
        // The library's messages start with a bracketed exception id; only the text after it is
        // kept. It may quote the file, hence printable().
        const size_t bracket = what.find("] ");
        return printable(bracket == std::string::npos ? what : what.substr(bracket + 2));
    }
    // Tested before the type: a refused parse does not leave the object in `out`, and the type
    // message would hide the real reason.
    if (tooDeep) return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    if (!out.is_object()) return std::string("it holds ") + out.type_name() + ", not an object";
    return {};
}

// The stamp is exact to the second, so a second damaged file within that second gets "-2" after
// it, the next "-3". If exists() itself fails it returns false, which ends the loop.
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

FileRead Settings::readFile(const std::string& path) {
    return readFileAt(path, kMaxFileSize);
}

struct Settings::Store {
    Json data = Json::object();
};

Settings::Settings(std::string folder, Io io)
    : folder_(std::move(folder)), io_(std::move(io)), store_(std::make_unique<Store>()) {
    if (!folder_.empty()) load();
}

// Defaulted here because destroying or replacing store_ needs the complete Store. A moved-from
// object has no store, so it may only be destroyed or assigned to.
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
    // Parsed into a local, so a faulty file leaves the store as the empty object it began as.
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
        inMemory_ = true;
        log("settings: %s is damaged (%s) and could not be moved aside (%s); left as it is, and "
            "this run's settings stay in memory",
            file.c_str(), fault.c_str(), ec.message().c_str());
    } else {
        log("settings: %s is damaged (%s); kept as %s; starting from defaults", file.c_str(),
            fault.c_str(), aside.c_str());
    }
}

// Logs once per key for the life of the object, however often it is read. The key must be present,
// since at() throws otherwise; the getters call this only after finding it.
void Settings::warnWrongKind(const std::string& key, const char* wanted) const {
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
    // Unsigned comes first because is_number_integer() is also true for unsigned values.
    // 3000000000 is read here, exceeds 2147483647 and falls through to the warning and the
    // default, as does a float such as 3.0.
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
    // A new key starts as null, so its first set always counts as a change, even to the value the
    // caller uses as default.
    Json& slot = store_->data[key];
    if (slot.is_boolean() && slot.get<bool>() == value) return;
    slot = value;
    dirty_ = true;
}

void Settings::setInt(const std::string& key, std::int32_t value) {
    Json& slot = store_->data[key];
    // The kind is tested as well because JSON numbers compare by value: a stored 5.0 equals 5, yet
    // getInt would keep rejecting it.
    if (slot.is_number_integer() && slot == Json(value)) return;
    slot = value;
    dirty_ = true;
}

bool Settings::hasKey(const std::string& key) const {
    return store_->data.contains(key);
}

// True means nothing is left to write, which includes a run that is not persistent. After a failed
// save dirty_ stays set, so the next flush tries again.
bool Settings::flush() {
    if (!dirty_) return true;
    if (persistent() && !save()) return false;
    dirty_ = false;
    return true;
}

bool Settings::save() {
    const std::string file = path();
    auto fail = [&](const std::string& why) {
        saveError_ = why;
        // Only the first of a row of failures is logged; saveError_ always holds the latest
        // reason.
        if (!lastSaveFailed_)
            log("settings: cannot save %s (%s); will retry", file.c_str(), why.c_str());
        lastSaveFailed_ = true;
        return false;
    };

    std::error_code ec;
    // The error code is not looked at: if the folder is still not there, opening it fails next and
    // gives the reason.
    fs::create_directories(folder_, ec);
    std::string why;
    const Folder folder = Folder::open(folder_, why);
    if (!folder.isOpen()) return fail("open the folder: " + why);
    // With `replace`, invalid UTF-8 in a key is written as a replacement character; the default
    // handler would throw.
    const std::string text =
        store_->data.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    // The temporary name is ours alone: whatever stands there is an earlier save's debris.
    if (!saveFileIn(folder, kFileName, std::string(kFileName) + ".tmp", text, why, Debris::Anything,
                    io_.beforeStep))
        return fail(why);
    if (lastSaveFailed_) log("settings: saved %s again", file.c_str());
    lastSaveFailed_ = false;
    saveError_.clear();
    if (io_.saved) io_.saved();
    return true;
}

}  // namespace bk
