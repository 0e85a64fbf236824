/*
 * Reads and writes run records, a strict text form with one field or event to a line. Parser goes
 * through the text once; each of its steps returns an empty string to go on or the reason to stop,
 * and run() puts the source name and line number before that reason. Words are views into the
 * text, replaced when the next line is split, so a value is checked and stored before the parser
 * moves on. formatRunRecord() writes the fields in the order the parser demands, so a change to
 * one needs the same change in the other.
 */
#include "RunRecord.h"

#include <array>
#include <climits>
#include <cmath>
#include <optional>

#include "BuildIdentity.h"
#include "bk/FolderFiles.h"
#include "bk/NumberText.h"
#include "shared/RunRecords.h"

namespace bk::host {
namespace {

// Indexed by RunEvent::Kind both ways: parseEvent() casts the index it finds to a kind, and
// formatRunRecord() looks a kind's name up. The order must stay that of the enum.
constexpr std::array<const char*, 6> kKindNames = {"down",   "move",       "up",
                                                   "cancel", "background", "foreground"};

// A word as it can safely appear in a one-line error: short, printable.
std::string shown(std::string_view word) {
    constexpr std::size_t kMax = 24;
    std::string out = "'";
    for (std::size_t i = 0; i < word.size() && i < kMax; ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        // Works byte by byte, so a UTF-8 character of three bytes shows as three question marks.
        out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    if (word.size() > kMax) out += "...";
    return out + "'";
}

// Words split at single spaces; an empty word (two spaces, one at an end) makes it no record.
bool splitWords(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t space = line.find(' ', start);
        // For the last word `space` is npos, and substr() cuts the huge length to what is left.
        // "end 90" gives "end" and "90"; an empty line gives one empty word and is refused.
        const std::string_view word = line.substr(start, space - start);
        if (word.empty()) return false;
        words.push_back(word);
        if (space == std::string_view::npos) return true;
        start = space + 1;
    }
}

template <typename Int>
std::optional<Int> wholeNumber(std::string_view word, Int min, Int max) {
    // No sign but a leading '-' and no leading zeros: one spelling per number.
    if (word.empty() || word.size() > 20) return std::nullopt;
    const bool negative = word[0] == '-';
    const std::string_view digits = negative ? word.substr(1) : word;
    // Takes "0" and "-7"; refuses "007", "-0" and a lone "-".
    if (digits.empty() || (digits[0] == '0' && (digits.size() > 1 || negative)))
        return std::nullopt;
    Int value{};
    const auto [end, error] = bk::readNumber(word.data(), word.data() + word.size(), value);
    // The whole word must be used up, so "12x" is refused and not read as 12.
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::optional<float> finiteFloat(std::string_view word) {
    if (word.empty() || word[0] == '+') return std::nullopt;
    float value = 0;
    const auto [end, error] = bk::readNumber(word.data(), word.data() + word.size(), value);
    // Even a word that reads as a number is refused when the value is infinite or not a number.
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> randomState(std::string_view word) {
    // 0x and 12 hex digits: the whole 48-bit state.
    if (word.size() != 14 || word.substr(0, 2) != "0x") return std::nullopt;
    std::uint64_t value = 0;
    // Twelve digits of four bits fill 48 bits, so the value cannot overflow. Capital letters are
    // refused, which leaves one spelling for each state.
    for (char c : word.substr(2)) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

// Lower case only: knownBuild() compares builds as text, where the case of a digit would make a
// difference.
bool isHexDigest(std::string_view word) {
    if (word.size() != 64) return false;
    for (char c : word)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string formatFloat(float value) {
    std::array<char, 32> buffer{};
    char* end = bk::writeNumber(buffer.data(), buffer.data() + buffer.size(), value);
    // The event line keeps its full count of words even when the number could not be written.
    if (!end) return "0";
    return std::string(buffer.data(), end);
}

std::string hexState(std::uint64_t state) {
    static const char* digits = "0123456789abcdef";
    std::string out = "0x";
    // From bit 44 down to bit 0 this makes 12 digits, leading zeros included, as randomState()
    // wants: 31 becomes 0x00000000001f. Bits above the 48 are not written.
    for (int shift = 44; shift >= 0; shift -= 4) out += digits[(state >> shift) & 0xF];
    return out;
}

// Reads one record and is used once, since its place in the text only moves forward. It holds a
// view of the text and references to the name and the builds, so all three must outlive run().
class Parser {
public:
    Parser(std::string_view text, const std::string& name, const std::vector<std::string>& builds)
        : text_(text), name_(name), builds_(builds) {}

    RunRecordRead run() {
        RunRecordRead read;
        // Checked before anything is scanned, so an oversized text costs no parsing.
        if (text_.size() > kMaxRunRecordBytes) {
            read.error = name_ + ": " + largerThan(kMaxRunRecordBytes) + "; not a run record";
            return read;
        }
        // Catches a text cut inside its last line even where the rest would still parse, as "score
        // 12" left of "score 1234". Empty text goes on to parse(), which has its own message for
        // it.
        if (!text_.empty() && text_.back() != '\n') {
            read.error = name_ + ": cut short (the last line has no end)";
            return read;
        }
        std::string why = parse(read.record, read.otherBuild);
        if (!why.empty()) {
            read.error = name_ + ":" + std::to_string(line_) + ": " + why;
            // Drops the fields read so far, so a caller never gets half a record. otherBuild is
            // kept, which tells a run of another build from a damaged one.
            read.record = {};
        }
        return read;
    }

private:
    // The next line's words, or false at the end of the text.
    bool next() {
        if (pos_ >= text_.size()) return false;
        // Cannot miss, because run() has made sure that the text ends with a newline. Otherwise
        // npos + 1 would wrap to 0 and the reading would start over from the top.
        const std::size_t end = text_.find('\n', pos_);
        line_text_ = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        ++line_;
        return true;
    }

    // The next line as a field `name` with `count` values after it; the reason when it is not.
    std::string field(const char* name, std::size_t count) {
        if (!next()) return std::string("cut short: no '") + name + "' line";
        if (!splitWords(line_text_, words_)) return "not a line of a run record (spaces)";
        if (words_[0] != name)
            return std::string("expected '") + name + "', found " + shown(words_[0]);
        if (words_.size() != count + 1)
            return std::string("'") + name + "' takes " + std::to_string(count) +
                   (count == 1 ? " value" : " values");
        // The values now stand in words_[1] onward and stay there until the next line is split.
        return {};
    }

    std::string parse(RunRecord& record, bool& otherBuild) {
        if (!next()) {
            line_ = 1;
            return "empty; not a run record";
        }
        if (!splitWords(line_text_, words_) || words_.size() != 2 || words_[0] != kRunRecordFormat)
            return "not a run record (it starts with " + shown(line_text_) + ")";
        if (words_[1] != std::to_string(kRunRecordVersion))
            return "version " + shown(words_[1]) + " is not one this build reads (" +
                   std::to_string(kRunRecordVersion) + ")";

        if (std::string why = field("build", 1); !why.empty()) return why;
        if (!isHexDigest(words_[1])) return "bad build " + shown(words_[1]) + " (64 hex digits)";
        record.build = std::string(words_[1]);
        // Tested before the fields that follow, so a run of another build is reported as such and
        // not as a fault further down. otherBuild is set on this path alone.
        if (!knownBuild(record.build)) {
            otherBuild = true;
            return "played on another build (" + record.build.substr(0, 12) + "..., this is " +
                   std::string(buildIdentity()).substr(0, 12) + "...)";
        }

        if (std::string why = field("scene", 1); !why.empty()) return why;
        if (!game::isRecordedScene(words_[1]))
            return "scene " + shown(words_[1]) + " has no run records";
        record.scene = std::string(words_[1]);

        if (std::string why = field("random", 1); !why.empty()) return why;
        const auto random = randomState(words_[1]);
        if (!random) return "bad random state " + shown(words_[1]) + " (0x and 12 hex digits)";
        record.random = *random;

        if (std::string why = settings(record); !why.empty()) return why;

        // `layout` was read by settings().
        const auto width = wholeNumber<int>(words_[1], kRunLayoutWidth, kRunLayoutWidth);
        // The width has the same lower and upper limit, so one value passes; the height has a
        // range.
        const auto height = wholeNumber<int>(words_[2], kRunLayoutMinHeight, kRunLayoutMaxHeight);
        // substr(7) skips "layout " and leaves the two values for the message.
        if (!width || !height)
            return "bad layout " + shown(line_text_.substr(7)) + " (320 wide, 480 to 747 tall)";
        record.layoutWidth = *width;
        record.layoutHeight = *height;

        if (std::string why = field("first-step", 1); !why.empty()) return why;
        if (words_[1] != "still" && words_[1] != "timed")
            return "bad first-step " + shown(words_[1]) + " (still or timed)";
        record.firstStepStill = words_[1] == "still";

        if (std::string why = field("score", 1); !why.empty()) return why;
        const auto score = wholeNumber<std::int32_t>(words_[1], 0, INT32_MAX);
        if (!score) return "bad score " + shown(words_[1]) + " (a whole number >= 0)";
        record.score = *score;

        if (std::string why = field("end", 1); !why.empty()) return why;
        const auto end = wholeNumber<long>(words_[1], 0, LONG_MAX);
        if (!end) return "bad end step " + shown(words_[1]) + " (a whole number >= 0)";
        // The limit itself is refused: the last end step that passes is kMaxRunSteps - 1. It is
        // tested apart from the number's form so that the message can name the step.
        if (*end >= kMaxRunSteps)
            return "ends at step " + std::to_string(*end) + ", past two hours of play (" +
                   std::to_string(kMaxRunSteps) + " steps)";
        record.endStep = *end;

        if (std::string why = field("events", 1); !why.empty()) return why;
        const auto count = wholeNumber<long>(words_[1], 0, LONG_MAX);
        if (!count) return "bad event count " + shown(words_[1]);
        // Each event takes a line of at least 7 bytes; a count past that is a lie.
        if (static_cast<std::size_t>(*count) > (text_.size() - pos_) / 7)
            return "cut short: " + std::to_string(*count) + " events do not fit in what is left";
        // The test above ties this allocation to the size of the text and not to the number it
        // claims: with 70 bytes left, a count of 11 is refused before any memory is taken.
        record.events.reserve(static_cast<std::size_t>(*count));
        for (long i = 0; i < *count; ++i) {
            if (!next())
                return "cut short: " + std::to_string(i) + " of " + std::to_string(*count) +
                       " events";
            RunEvent event;
            if (std::string why = parseEvent(event, record); !why.empty()) return why;
            record.events.push_back(event);
        }
        // The count and the lines must agree both ways: too few lines stop the loop above, and one
        // too many, even an empty one, stops here.
        if (next()) return "unexpected " + shown(line_text_) + " after the last event";
        return {};
    }

    std::string settings(RunRecord& record) {
        // The text does not say how many settings there are; the 'layout' line ends them, and
        // there may be none. That line is already split when this returns, so the caller must use
        // words_ before it reads on.
        while (true) {
            if (!next()) return "cut short: no 'layout' line";
            if (!splitWords(line_text_, words_)) return "not a line of a run record (spaces)";
            if (words_[0] == "layout") {
                if (words_.size() != 3) return "'layout' takes 2 values";
                return {};
            }
            if (words_[0] != "setting")
                return "expected 'setting' or 'layout', found " + shown(words_[0]);
            if (words_.size() != 3) return "'setting' takes a key and a value";
            RunSetting setting;
            // The call also fills isBool, which decides below how the value is read.
            if (!game::isPlaySettingKey(words_[1], setting.isBool))
                return "setting " + shown(words_[1]) + " is not one that changes play";
            setting.key = std::string(words_[1]);
            // With each key allowed once, a record cannot hold two values for one setting.
            for (const RunSetting& earlier : record.settings)
                if (earlier.key == setting.key) return "setting " + shown(words_[1]) + " twice";
            if (setting.isBool) {
                if (words_[2] != "true" && words_[2] != "false")
                    return "bad value " + shown(words_[2]) + " of " + setting.key +
                           " (true or false)";
                // A bool is kept as 1 or 0 in the same integer field that holds the number of
                // other settings.
                setting.value = words_[2] == "true" ? 1 : 0;
            } else {
                const auto value = wholeNumber<std::int32_t>(words_[2], INT32_MIN, INT32_MAX);
                if (!value)
                    return "bad value " + shown(words_[2]) + " of " + setting.key +
                           " (a whole number)";
                setting.value = *value;
            }
            record.settings.push_back(setting);
        }
    }

    std::string parseEvent(RunEvent& event, const RunRecord& record) {
        // Works on the line that the loop in parse() has just fetched. `record` is the one being
        // filled: its endStep is already set, and its last event is the one from the line before.
        if (!splitWords(line_text_, words_)) return "not an event line (spaces)";
        const auto step = wholeNumber<long>(words_[0], 0, LONG_MAX);
        if (!step) return "bad step " + shown(words_[0]) + " (a whole number >= 0)";
        if (*step > record.endStep)
            return "event at step " + std::to_string(*step) + " after the end step " +
                   std::to_string(record.endStep);
        // Equal steps are fine and keep the order of their lines: 5, 5, 9 passes, while 9 followed
        // by 5 does not.
        if (!record.events.empty() && *step < record.events.back().step)
            return "step " + std::to_string(*step) + " comes after step " +
                   std::to_string(record.events.back().step) + "; events must be in step order";
        event.step = *step;
        if (words_.size() < 2) return "step " + std::to_string(*step) + " has no event";
        std::size_t kind = 0;
        while (kind < kKindNames.size() && words_[1] != kKindNames[kind]) ++kind;
        // The search ran off the end of the table, so the cast below sees only an index that has a
        // name.
        if (kind == kKindNames.size())
            return "unknown event " + shown(words_[1]) +
                   " (down, move, up, cancel, background or foreground)";
        event.kind = static_cast<RunEvent::Kind>(kind);
        // The count includes the step and the kind: "12 down 0 160 240" has five words, "40
        // background" has two.
        const std::size_t expected = event.isTouch() ? 5 : 2;
        if (words_.size() != expected)
            return std::string(kKindNames[kind]) +
                   (event.isTouch() ? " takes ID X Y" : " takes nothing after it");
        if (!event.isTouch()) return {};
        const auto id = wholeNumber<int>(words_[2], 0, INT32_MAX);
        if (!id) return "bad touch id " + shown(words_[2]) + " (a whole number >= 0)";
        event.id = *id;
        const auto x = finiteFloat(words_[3]);
        const auto y = finiteFloat(words_[4]);
        if (!x) return "bad coordinate " + shown(words_[3]) + " (a finite number)";
        if (!y) return "bad coordinate " + shown(words_[4]) + " (a finite number)";
        event.x = *x;
        event.y = *y;
        return {};
    }

    bool knownBuild(const std::string& build) const {
        // Without a list the record must come from this very build. A list replaces that rule:
        // this build is then accepted only if it is listed or the list holds kAnyBuild.
        if (builds_.empty()) return build == buildIdentity();
        for (const std::string& known : builds_)
            if (known == build || known == kAnyBuild) return true;
        return false;
    }

    std::string_view text_;
    const std::string& name_;
    const std::vector<std::string>& builds_;
    std::size_t pos_ = 0;
    // The line last read, counted from 1, for the error's name:line prefix.
    long line_ = 0;
    // Like words_, a view into text_, valid while the caller's text is.
    std::string_view line_text_;
    std::vector<std::string_view> words_;
};

}  // namespace

RunEvent::Kind runEventKindOf(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return RunEvent::Kind::Down;
        case TouchPhase::Moved:
            return RunEvent::Kind::Move;
        case TouchPhase::Ended:
            return RunEvent::Kind::Up;
        case TouchPhase::Cancelled:
            // Leaves the switch for the return below, which also serves a value outside the listed
            // ones.
            break;
    }
    return RunEvent::Kind::Cancel;
}

TouchPhase touchPhaseOf(RunEvent::Kind kind) {
    switch (kind) {
        case RunEvent::Kind::Down:
            return TouchPhase::Began;
        case RunEvent::Kind::Move:
            return TouchPhase::Moved;
        case RunEvent::Kind::Up:
            return TouchPhase::Ended;
        // Background and foreground have no touch phase and come out as Cancelled here, so test
        // isTouch() first where the difference matters.
        default:
            return TouchPhase::Cancelled;
    }
}

bool RunRecord::operator==(const RunRecord& other) const {
    // Compares field by field: a field added to the record must be added here too, or records that
    // differ in it would count as equal.
    return build == other.build && scene == other.scene && random == other.random &&
           settings == other.settings && layoutWidth == other.layoutWidth &&
           layoutHeight == other.layoutHeight && firstStepStill == other.firstStepStill &&
           score == other.score && endStep == other.endStep && events == other.events;
}

RunRecordRead parseRunRecord(std::string_view text, const std::string& sourceName,
                             const std::vector<std::string>& builds) {
    return Parser(text, sourceName, builds).run();
}

RunRecordRead readRunRecord(const std::string& path, const std::vector<std::string>& builds) {
    const FileRead file = readFileAt(path, kMaxRunRecordBytes);
    RunRecordRead read;
    switch (file.status) {
        case FileRead::Status::Ok:
            // The path serves as the source name, so a fault in the text reads path:line: reason.
            // Faults in reading the file, below, have no line.
            return parseRunRecord(file.text, path, builds);
        case FileRead::Status::Missing:
            read.error = path + ": no such file";
            break;
        case FileRead::Status::Unreadable:
        case FileRead::Status::Damaged:
            read.error = path + ": " + file.fault;
            break;
    }
    return read;
}

std::string formatRunRecord(const RunRecord& record) {
    // Writes the record as it stands, without the parser's checks. To be read back it must already
    // keep the parser's rules, such as events in step order and none after endStep.
    std::string out;
    // An estimate to save regrowing; a longer record still fits, as the string grows.
    out.reserve(256 + record.events.size() * 28);
    out += std::string(kRunRecordFormat) + " " + std::to_string(kRunRecordVersion) + "\n";
    out += "build " + record.build + "\n";
    out += "scene " + record.scene + "\n";
    out += "random " + hexState(record.random) + "\n";
    for (const RunSetting& s : record.settings) {
        out += "setting " + s.key + " ";
        // Any value but 0 is written as true and read back as 1, so a bool setting holding 2 would
        // not compare equal after a round trip.
        out += s.isBool ? (s.value != 0 ? "true" : "false") : std::to_string(s.value);
        out += "\n";
    }
    out += "layout " + std::to_string(record.layoutWidth) + " " +
           std::to_string(record.layoutHeight) + "\n";
    out += std::string("first-step ") + (record.firstStepStill ? "still" : "timed") + "\n";
    out += "score " + std::to_string(record.score) + "\n";
    out += "end " + std::to_string(record.endStep) + "\n";
    // Written from the list itself, so the count agrees with the lines that follow, as the parser
    // requires.
    out += "events " + std::to_string(record.events.size()) + "\n";
    for (const RunEvent& e : record.events) {
        out += std::to_string(e.step);
        out += ' ';
        // at() throws for a kind beyond the table instead of reading past its end.
        out += kKindNames.at(static_cast<std::size_t>(e.kind));
        if (e.isTouch()) {
            out += ' ';
            out += std::to_string(e.id);
            out += ' ';
            out += formatFloat(e.x);
            out += ' ';
            out += formatFloat(e.y);
        }
        out += '\n';
    }
    return out;
}

}  // namespace bk::host
