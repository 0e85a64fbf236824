/*
 * Reads, writes and replays touch events as lines of text, one event to a line, in frame order.
 * parseTouchScript() cuts the text into lines and words, and parseEvent() turns them into an event
 * or an error. TouchScriptWriter puts out the same format through formatTouchEvent(), so a
 * recording can be read back. TouchScriptPlayer hands the events out again frame by frame. The
 * last two functions convert between events and the engine's touch phases.
 */
#include "TouchScript.h"

#include <array>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "bk/FolderFiles.h"
#include "bk/Log.h"
#include "bk/NumberText.h"

namespace bk::host {
namespace {

// Indexed by the enum's value in both directions, so the order must be that of TouchEvent::Kind.
constexpr std::array<const char*, 8> kKindNames = {"down",       "move",       "up",   "cancel",
                                                   "background", "foreground", "quit", "pause"};

bool isSpace(char c) {
    // The carriage return counts as space, so files with Windows line ends read the same. Newlines
    // are already gone by now.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The words are views into the line, so they are good only as long as the script's text is.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isSpace(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A word as it can safely appear in a one-line error: short, printable.
std::string shown(std::string_view word) {
    constexpr std::size_t kMax = 24;
    std::string out = "'";
    for (std::size_t i = 0; i < word.size() && i < kMax; ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    if (word.size() > kMax) out += "...";
    return out + "'";
}

template <typename Number>
std::optional<Number> parseNumber(std::string_view word, bool* outOfRange = nullptr) {
    Number value{};
    const char* end = word.data() + word.size();
    auto [ptr, ec] = bk::readNumber(word.data(), end, value);
    // Set only when the whole word was a number, so that "too large" gets its own message and a
    // malformed word does not.
    if (outOfRange) *outOfRange = ec == std::errc::result_out_of_range && ptr == end;
    // The number must fill the word: "12x" stops short of the end and is refused.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::optional<TouchEvent::Kind> parseKind(std::string_view word) {
    for (std::size_t i = 0; i < kKindNames.size(); ++i) {
        if (word == kKindNames[i]) return static_cast<TouchEvent::Kind>(i);
    }
    return std::nullopt;
}

// Parses one line holding an event (comments already removed, at least one word);
// returns the error text or "".
std::string parseEvent(const std::vector<std::string_view>& words, TouchEvent& event) {
    // Words are checked from left to right and the event is filled on the way, so after an error
    // it is half filled and must not be used.
    auto frame = parseNumber<long>(words[0]);
    if (!frame || *frame < 0) return "bad frame " + shown(words[0]) + " (a whole number >= 0)";
    event.frame = *frame;
    if (words.size() < 2) return "frame " + std::to_string(*frame) + " has no event";
    auto kind = parseKind(words[1]);
    if (!kind) {
        return "unknown event " + shown(words[1]) +
               " (down, move, up, cancel, background, foreground, quit or pause)";
    }
    event.kind = *kind;
    // A touch has frame, kind, id, x and y; the other events only the first two.
    const std::size_t expected = event.isTouch() ? 5 : 2;
    if (words.size() < expected) return std::string(kindName(*kind)) + " needs ID X Y";
    if (words.size() > expected) return "unexpected " + shown(words[expected]) + " after the event";
    if (!event.isTouch()) return {};

    auto id = parseNumber<int>(words[2]);
    if (!id || *id < 0) return "bad touch id " + shown(words[2]) + " (a whole number >= 0)";
    event.id = *id;
    for (int i = 0; i < 2; ++i) {
        bool outOfRange = false;
        auto value = parseNumber<float>(words[3 + i], &outOfRange);
        if (outOfRange) return "coordinate " + shown(words[3 + i]) + " is out of range";
        if (!value || !std::isfinite(*value)) {
            return "bad coordinate " + shown(words[3 + i]) + " (a finite number)";
        }
        (i == 0 ? event.x : event.y) = *value;
    }
    return {};
}

std::string formatFloat(float value) {
    // Shortest text that reads back to the same float, independent of the C locale.
    std::array<char, 32> buffer{};
    char* end = bk::writeNumber(buffer.data(), buffer.data() + buffer.size(), value);
    if (!end) return "0";
    return std::string(buffer.data(), end);
}

}  // namespace

const char* kindName(TouchEvent::Kind kind) {
    return kKindNames.at(static_cast<std::size_t>(kind));
}

bool TouchEvent::operator==(const TouchEvent& other) const {
    // Events that are no touch compare by frame and kind alone, as their id and position mean
    // nothing.
    if (frame != other.frame || kind != other.kind) return false;
    return !isTouch() || (id == other.id && x == other.x && y == other.y);
}

TouchScriptResult parseTouchScript(std::string_view text, const std::string& sourceName) {
    // Editors on some systems start a UTF-8 file with a byte-order mark.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    TouchScriptResult result;
    long lineNumber = 0;
    // Starting at 0 is enough, since parseEvent() refuses negative frames.
    long lastFrame = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        ++lineNumber;
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;

        // Without a '#' the search gives npos and the whole line is kept. Lines left empty are
        // skipped but still counted, so errors name the right line.
        line = line.substr(0, line.find('#'));
        const auto words = splitWords(line);
        if (words.empty()) continue;

        TouchEvent event;
        std::string error = parseEvent(words, event);
        // Several events may share a frame; only a step back is an error. TouchScriptPlayer relies
        // on this order.
        if (error.empty() && event.frame < lastFrame) {
            error = "frame " + std::to_string(event.frame) + " comes after frame " +
                    std::to_string(lastFrame) + "; events must be in frame order";
        }
        if (!error.empty()) {
            // One bad line voids the whole script, so a caller never plays the part before it.
            result.events.clear();
            result.error = sourceName + ":" + std::to_string(lineNumber) + ": " + error;
            return result;
        }
        lastFrame = event.frame;
        result.events.push_back(event);
    }
    return result;
}

TouchScriptResult readTouchScript(const std::string& path) {
    const bk::FileRead got = bk::readFileAt(path, kMaxTouchScriptBytes);
    if (got.status != bk::FileRead::Status::Ok) {
        const std::string why =
            got.status == bk::FileRead::Status::Missing ? std::strerror(ENOENT) : got.fault;
        return {{}, path + ": cannot read (" + why + ")"};
    }
    return parseTouchScript(got.text, path);
}

// The reverse of parseEvent(): a touch down at frame 12 comes out as "12 down 0 160 240.5".
std::string formatTouchEvent(const TouchEvent& event) {
    std::string line = std::to_string(event.frame) + " " + kindName(event.kind);
    if (event.isTouch()) {
        line += " " + std::to_string(event.id) + " " + formatFloat(event.x) + " " +
                formatFloat(event.y);
    }
    return line;
}

// Takes over the open file, which is closed through out_. Without a file, failure_ must be filled
// before start(), which logs it.
TouchScriptWriter::TouchScriptWriter(const std::string& path, FILE* file, std::string whyNot)
    : path_(path), out_(file, std::fclose) {
    if (!file) failure_ = whyNot.empty() ? "not opened" : std::move(whyNot);
    start();
}

void TouchScriptWriter::start() {
    opened_ = out_ != nullptr;
    if (!opened_) {
        bk::log("touch script: cannot write %s (%s)", path_.c_str(), failure_.c_str());
        return;
    }
    // Starts with '#', so the parser skips it when the recording is read.
    writeLine("# frame down|move|up|cancel id x y   (design points, origin lower-left)");
}

void TouchScriptWriter::write(const TouchEvent& event) {
    if (!ok()) return;
    assert(event.frame >= lastFrame_ && "touch events must be recorded in frame order");
    TouchEvent ordered = event;
    // Where asserts are compiled out, an earlier frame is raised to the last one: 7 after 9 is
    // written as 9. Otherwise the parser would refuse the whole file.
    if (ordered.frame < lastFrame_) ordered.frame = lastFrame_;
    lastFrame_ = ordered.frame;
    writeLine(formatTouchEvent(ordered));
}

void TouchScriptWriter::writeLine(const std::string& line) {
    // Cleared first, so that an old error is not reported as the reason for this write.
    errno = 0;
    const std::string text = line + '\n';
    // Flushed after each line, so the events so far have left the program's buffer if it ends
    // abruptly.
    if (std::fwrite(text.data(), 1, text.size(), out_.get()) == text.size() &&
        std::fflush(out_.get()) == 0)
        return;
    failure_ = errno != 0 ? std::strerror(errno) : "write failed";
    bk::log("touch script: writing %s failed (%s); recording stops", path_.c_str(),
            failure_.c_str());
}

TouchScriptPlayer::TouchScriptPlayer(std::vector<TouchEvent> events) : events_(std::move(events)) {}

std::vector<TouchEvent> TouchScriptPlayer::eventsFor(long frame) {
    std::vector<TouchEvent> due;
    // Events of frames that were passed over are handed out with the next one asked for. next_
    // only moves forward, so no event is given twice.
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        due.push_back(events_[next_++]);
    }
    return due;
}

TouchPhase touchPhaseOf(TouchEvent::Kind kind) {
    switch (kind) {
        case TouchEvent::Kind::Move:
            return TouchPhase::Moved;
        case TouchEvent::Kind::Up:
            return TouchPhase::Ended;
        case TouchEvent::Kind::Cancel:
            return TouchPhase::Cancelled;
        // Down comes here, but so do the kinds that are no touch; isTouch() has to tell them apart
        // beforehand.
        default:
            return TouchPhase::Began;
    }
}

TouchEvent touchEventOf(TouchPhase phase, int id, Vec2 at) {
    using Kind = TouchEvent::Kind;
    // The frame is not set here, since a touch phase doesn't carry one; the caller fills it in.
    TouchEvent event;
    event.kind = phase == TouchPhase::Began   ? Kind::Down
                 : phase == TouchPhase::Moved ? Kind::Move
                 : phase == TouchPhase::Ended ? Kind::Up
                                              : Kind::Cancel;
    event.id = id;
    event.x = at.x;
    event.y = at.y;
    return event;
}

}  // namespace bk::host
