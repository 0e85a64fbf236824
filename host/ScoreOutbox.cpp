/*
 * Keeps waiting submissions on disk as numbered JSON files, where the number gives the order of
 * sending. The only state held is the data folder's path; each operation opens the folders anew,
 * one level at a time, and only adding creates them. Adding takes a number past the highest
 * present, reading returns the entries sorted by number, and removal needs the file name that
 * either of those put in the entry.
 */
#include "ScoreOutbox.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "NumberedNames.h"
#include "RunRecord.h"
#include "bk/FolderFiles.h"
#include "bk/Log.h"

namespace bk::host {
namespace {

// Reading passes over this name without a log line, so a leftover temporary file is not reported
// as a foreign one.
constexpr const char* kTempName = "sub.tmp";
// A record and its JSON escapes (its newlines), with room for the other fields.
constexpr std::size_t kMaxEntryBytes = kMaxRunRecordBytes + kMaxRunRecordBytes / 4 + 4096;

constexpr NumberedNames kNames{"sub", ".json"};

// DIR/score-service/outbox, made (0700) when `make`.
Folder openOutbox(const std::string& dataDir, bool make, std::string& why) {
    Folder service = openScoreFolder(dataDir, make, why);
    if (!service.isOpen()) return {};
    if (make && ::mkdirat(service.fd(), ScoreOutbox::kOutboxFolder, 0700) != 0 && errno != EEXIST) {
        why = std::string("cannot make it (") + std::strerror(errno) + ")";
        return {};
    }
    return service.openIn(ScoreOutbox::kOutboxFolder, why);
}

}  // namespace

Folder openScoreFolder(const std::string& dataDir, bool make, std::string& why) {
    Folder data = Folder::open(dataDir, why);
    if (!data.isOpen()) return {};
    // EEXIST counts as success, and openIn then decides whether what is there can be used. The
    // mode applies only to a folder made here; one already present keeps its own.
    if (make && ::mkdirat(data.fd(), ScoreOutbox::kFolder, 0700) != 0 && errno != EEXIST) {
        why =
            std::string("cannot make ") + ScoreOutbox::kFolder + " (" + std::strerror(errno) + ")";
        return {};
    }
    return data.openIn(ScoreOutbox::kFolder, why);
}

std::string formatOutboxEntry(const OutboxEntry& entry) {
    // The file's name is left out, since reading takes it from the folder. dump throws on a string
    // that is not valid UTF-8, so the fields must be UTF-8.
    const nlohmann::json json = {{"service", entry.service}, {"player", entry.player},
                                 {"ticket", entry.ticket},   {"scene", entry.scene},
                                 {"score", entry.score},     {"record", entry.record}};
    return json.dump() + "\n";
}

bool parseOutboxEntry(const std::string& text, OutboxEntry& entry) {
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return false;
    // All types are checked before the entry is touched, because get throws on a wrong one. An
    // empty ticket or record fails only after the fields are filled, so a caller must discard the
    // entry on false.
    for (const char* key : {"service", "player", "ticket", "scene", "record"})
        if (!json.contains(key) || !json[key].is_string()) return false;
    if (!json.contains("score") || !json["score"].is_number_integer()) return false;
    entry.service = json["service"].get<std::string>();
    entry.player = json["player"].get<std::string>();
    entry.ticket = json["ticket"].get<std::string>();
    entry.scene = json["scene"].get<std::string>();
    entry.score = json["score"].get<long>();
    entry.record = json["record"].get<std::string>();
    return !entry.ticket.empty() && !entry.record.empty();
}

ScoreOutbox::ScoreOutbox(std::string dataDir) : dataDir_(std::move(dataDir)) {}

bool ScoreOutbox::add(OutboxEntry& entry, std::string& why) const {
    if (dataDir_.empty()) {
        why = "the settings stay in memory";
        return false;
    }
    Folder outbox = openOutbox(dataDir_, true, why);
    if (!outbox.isOpen()) return false;
    long next = 1;
    // With files 3 and 7 present, next becomes 8: the gaps stay unused, so a new run sorts behind
    // those waiting. An empty folder gives 1.
    for (const std::string& name : outbox.names()) next = std::max(next, kNames.numberOf(name) + 1);
    // The name function can step past numbers already taken, up to next + 999, and then gives an
    // empty name. entry.name is set only on success.
    const std::string name = saveNewFileIn(
        outbox, [next](int i) { return i < 1000 ? kNames.nameOf(next + i) : std::string(); },
        kTempName, formatOutboxEntry(entry), why);
    if (name.empty()) return false;
    entry.name = name;
    return true;
}

std::vector<OutboxEntry> ScoreOutbox::entries() const {
    std::vector<OutboxEntry> out;
    if (dataDir_.empty()) return out;
    std::string why;
    Folder outbox = openOutbox(dataDir_, false, why);
    if (!outbox.isOpen()) return out;
    for (const std::string& name : outbox.names()) {
        if (name == "." || name == ".." || name == kTempName) continue;
        if (kNames.numberOf(name) < 0) {
            bk::log("scores: %s is not a waiting run; skipped", outbox.pathOf(name).c_str());
            continue;
        }
        const FileRead file = readFileAt(outbox.pathOf(name), kMaxEntryBytes, Links::Refuse);
        OutboxEntry entry;
        if (file.status != FileRead::Status::Ok) {
            bk::log("scores: cannot read %s (%s); skipped", outbox.pathOf(name).c_str(),
                    file.fault.c_str());
            continue;
        }
        if (!parseOutboxEntry(file.text, entry)) {
            bk::log("scores: %s is damaged; skipped", outbox.pathOf(name).c_str());
            continue;
        }
        entry.name = name;
        out.push_back(std::move(entry));
    }
    // Comparing numbers keeps the order when the digits grow: as text, 1000000 would come before
    // 999999.
    std::sort(out.begin(), out.end(), [](const OutboxEntry& a, const OutboxEntry& b) {
        return kNames.numberOf(a.name) < kNames.numberOf(b.name);
    });
    return out;
}

bool ScoreOutbox::remove(const std::string& name) const {
    std::string why;
    Folder outbox = openOutbox(dataDir_, false, why);
    // A name without a number is refused before unlinkat, so an entry that was never saved, whose
    // name is empty, removes nothing.
    if (!outbox.isOpen() || kNames.numberOf(name) < 0) return false;
    if (::unlinkat(outbox.fd(), name.c_str(), 0) != 0) {
        bk::log("scores: cannot remove %s (%s)", outbox.pathOf(name).c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace bk::host
