#pragma once
// Settings: the game's saved booleans and integers, each read with a default.
//
//     bk::Settings settings(files.writablePath());   // loads <folder>/settings.json
//     int best = settings.getInt("bestScore", 0);
//     settings.setInt("bestScore", best + 1);         // on disk by the end of this frame
//
// The file is one JSON object whose keys are the game's. A save writes settings.json.tmp,
// syncs it, renames it over settings.json and syncs the folder, so a crash leaves the old file
// or the new one. A damaged settings.json (not JSON, not an object, not a regular file, larger
// than kMaxFileSize) is renamed to settings.json.broken-<time> (never deleted), logged, and the
// store starts from defaults. One that exists but cannot be read (no permission, an I/O error)
// is left as it is: the store logs that once and keeps its values in memory. A key holding the
// wrong kind of value reads as the default for that key alone; keys this code does not know are
// kept as they are.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "bk/FolderFiles.h"

namespace bk {

class Settings {
public:
    // Far above any real settings file; a bigger one is not ours.
    static constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

    // What reading settings.json gave.
    using FileRead = bk::FileRead;

    // The steps of a save, in order (bk::saveFileIn's).
    using SaveStep = bk::SaveStep;

    // Where the store meets the disk, replaceable to inject faults.
    struct Io {
        // Reads settings.json; empty: readFile.
        std::function<FileRead(const std::string& path)> read;
        // Called before each step of a save; false fails that step as an I/O error would.
        std::function<bool(SaveStep)> beforeStep;
        // Called once a save is on disk; a browser's host copies the folder to the page's
        // lasting storage from here.
        std::function<void()> saved;
    };

    // Reads `path` when it is a regular file of at most kMaxFileSize bytes (following
    // symbolic links); anything else there (a folder, a FIFO, a device) is Damaged. Never
    // blocks on what it opens (bk::readFileAt).
    static FileRead readFile(const std::string& path);

    // An empty folder keeps everything in memory (for tests); otherwise loads at once.
    explicit Settings(std::string folder, Io io = {});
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
    // once per run of failures; the change stays pending and is tried again). A store that
    // keeps its values in memory has nothing to save and returns true.
    bool flush();
    // The director's end-of-frame call: the same as flush().
    bool flushIfDirty() { return flush(); }
    bool dirty() const { return dirty_; }
    // Why the last save failed ("write settings.json.tmp: No space left on device"); empty
    // once a save works.
    const std::string& saveError() const { return saveError_; }

    // False when changes stay in memory: no folder was given, or settings.json exists but
    // could neither be read nor moved aside, so it is left as it is.
    bool persistent() const { return !folder_.empty() && !inMemory_; }

    // <folder>/settings.json, or empty for an in-memory store.
    std::string path() const;
    const std::string& folder() const { return folder_; }

private:
    struct Store;
    void load();
    void setAside(const std::string& file, const std::string& fault);
    bool save();
    void warnWrongKind(const std::string& key, const char* wanted) const;

    std::string folder_;
    Io io_;
    std::unique_ptr<Store> store_;
    bool inMemory_ = false;
    bool dirty_ = false;
    bool lastSaveFailed_ = false;
    std::string saveError_;
    mutable std::set<std::string> warned_;
};

}  // namespace bk
