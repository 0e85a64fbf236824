#pragma once
// Settings: the game's saved booleans and integers, each read with a default.
//
//     bk::Settings settings(files.writablePath());   // loads <folder>/settings.json
//     int best = settings.getInt("bestScore", 0);
//     settings.setInt("bestScore", best + 1);         // on disk by the end of this frame
//
// The file is one JSON object whose keys are the game's. A save writes settings.json.tmp,
// syncs it, renames it over settings.json and syncs the folder, so a crash leaves the old file
// or the new one. A damaged settings.json is renamed to settings.json.broken-<time> (never
// deleted), logged, and the store starts from defaults. A key holding the wrong kind of value
// reads as the default for that key alone; keys this code does not know are kept as they are.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace bk {

class Settings {
public:
    // An empty folder keeps everything in memory (for tests); otherwise loads at once.
    explicit Settings(std::string folder);
    ~Settings();
    Settings(Settings&&) noexcept;
    Settings& operator=(Settings&&) noexcept;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    bool getBool(const std::string& key, bool def) const;
    void setBool(const std::string& key, bool value);
    // A stored number that is not a whole number inside int32 reads as the default.
    std::int32_t getInt(const std::string& key, std::int32_t def) const;
    void setInt(const std::string& key, std::int32_t value);
    // True when the key holds any value, of whatever kind.
    bool hasKey(const std::string& key) const;

    // Saves now if anything changed since the last save; false when the save failed (logged
    // once per run of failures; the change stays pending and is tried again).
    bool flush();
    // The director's end-of-frame call: the same as flush().
    bool flushIfDirty() { return flush(); }
    bool dirty() const { return dirty_; }

    // <folder>/settings.json, or empty for an in-memory store.
    std::string path() const;
    const std::string& folder() const { return folder_; }

private:
    struct Store;
    void load();
    bool save();
    void warnWrongKind(const std::string& key, const char* wanted) const;

    std::string folder_;
    std::unique_ptr<Store> store_;
    bool dirty_ = false;
    bool lastSaveFailed_ = false;
    mutable std::set<std::string> warned_;
};

}  // namespace bk
