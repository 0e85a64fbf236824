#pragma once
// A run record: one run of a scene that keeps a score, with what it needs to be played again
// exactly and the score it claims (docs/run-record.md). Text, version 1:
//
//   brakkel-run 1
//   build 5d41402abc4b2a76b9719d911017c592...   this build's identity, 64 hex digits
//   scene main
//   random 0x1234abcd330e                       the generator's state as the scene starts
//   setting sIndex 2                            the allowed settings the run starts from
//   setting sU:2 true
//   setting out 7
//   layout 320 480                              the visible design size it was laid out at
//   first-step still                            its first step ran with no time (or: timed)
//   score 1234
//   end 7199                                    the step in which the run ended
//   events 3
//   0 down 200 160 240                          steps from the scene's first, as in scripts
//   12 up 200 160 240
//   300 background
//
// The reader is strict: one field a line in this order, single spaces, every line ending in a
// newline, nothing after the events; a wrong size, version, build, scene or number is an error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bk/EventDispatcher.h"
#include "bk/Geometry.h"

namespace bk::host {

inline constexpr const char* kRunRecordFormat = "brakkel-run";
inline constexpr int kRunRecordVersion = 1;
// Two hours of a finger moving every step fit; a record past this is not one of ours.
inline constexpr std::size_t kMaxRunRecordBytes = 16 * 1024 * 1024;
// Two hours of play at 60 steps a second: the last step a record may end in is one before.
inline constexpr long kMaxRunSteps = 2L * 60 * 60 * 60;

struct RunEvent {
    enum class Kind { Down, Move, Up, Cancel, Background, Foreground };

    long step = 0;
    Kind kind = Kind::Down;
    int id = 0;  // touches only
    float x = 0.0f, y = 0.0f;

    bool isTouch() const { return kind <= Kind::Cancel; }
    bool operator==(const RunEvent& other) const {
        return step == other.step && kind == other.kind &&
               (!isTouch() || (id == other.id && x == other.x && y == other.y));
    }
    bool operator!=(const RunEvent& other) const { return !(*this == other); }
};

RunEvent::Kind runEventKindOf(TouchPhase phase);
TouchPhase touchPhaseOf(RunEvent::Kind kind);  // touches only

struct RunSetting {
    std::string key;
    std::int32_t value = 0;  // a bool setting: 0 or 1
    bool isBool = false;

    bool operator==(const RunSetting& other) const {
        return key == other.key && value == other.value && isBool == other.isBool;
    }
};

struct RunRecord {
    std::string build;
    std::string scene;
    std::uint64_t random = 0;  // 48 bits
    std::vector<RunSetting> settings;
    int layoutWidth = 320, layoutHeight = 480;
    bool firstStepStill = false;
    std::int32_t score = 0;
    long endStep = 0;
    std::vector<RunEvent> events;

    bool operator==(const RunRecord& other) const;
    bool operator!=(const RunRecord& other) const { return !(*this == other); }
};

struct RunRecordRead {
    RunRecord record;
    std::string error;  // "name:line: what" (or "name: what"), empty on success
    // Set with an error: the record is for another build, which may replay it.
    bool otherBuild = false;

    bool ok() const { return error.empty(); }
};

// The layouts a host lays a scene out at: 320 points wide, between 2:3 and 9:21 tall.
inline constexpr int kRunLayoutWidth = 320;
inline constexpr int kRunLayoutMinHeight = 480;
inline constexpr int kRunLayoutMaxHeight = 747;

inline constexpr const char* kAnyBuild = "*";

// Parses a whole record; `sourceName` names it in errors. `builds` are the identities taken
// (empty: this build's only; kAnyBuild among them: any).
RunRecordRead parseRunRecord(std::string_view text, const std::string& sourceName,
                             const std::vector<std::string>& builds = {});
// Reads and parses the file at `path`: a regular file of at most kMaxRunRecordBytes.
RunRecordRead readRunRecord(const std::string& path, const std::vector<std::string>& builds = {});

// The record as text; parseRunRecord gives it back as it was (coordinates keep every bit).
std::string formatRunRecord(const RunRecord& record);

}  // namespace bk::host
