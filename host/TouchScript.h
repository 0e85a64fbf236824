#pragma once
// Touch scripts: the touches and app events of a run, one per line, so a run can be replayed
// (--input) or captured (--record). The format is described in docs/touch-script.md:
//
//   # frame kind id x y      (x, y in design points, origin lower-left)
//   12 down 0 160 240
//   15 move 0 170.5 240
//   18 up 0 170.5 240
//   300 background
//   360 foreground
//   600 quit
//   700 pause     (the pause key: Escape or P in a window)
//
// Frames are the game's steps of 1/60 s, counted from 0, the first step the host runs, in every
// host; events of one step keep their order.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bk/EventDispatcher.h"
#include "bk/Geometry.h"

namespace bk::host {

struct TouchEvent {
    enum class Kind { Down, Move, Up, Cancel, Background, Foreground, Quit, Pause };

    long frame = 0;
    Kind kind = Kind::Down;
    int id = 0;  // touches only
    float x = 0.0f, y = 0.0f;

    bool isTouch() const { return kind <= Kind::Cancel; }
    bool operator==(const TouchEvent& other) const;
    bool operator!=(const TouchEvent& other) const { return !(*this == other); }
};

const char* kindName(TouchEvent::Kind kind);
TouchPhase touchPhaseOf(TouchEvent::Kind kind);  // for touch kinds only
// A touch of the window or the bot as a script's event (of frame 0).
TouchEvent touchEventOf(TouchPhase phase, int id, Vec2 at);

struct TouchScriptResult {
    std::vector<TouchEvent> events;
    std::string error;  // "name:line: what", empty on success

    bool ok() const { return error.empty(); }
};

// Parses a whole script; `sourceName` names it in errors.
TouchScriptResult parseTouchScript(std::string_view text, const std::string& sourceName);

// Reads and parses the file at `path`; an unreadable file, one that is not a regular file (a FIFO,
// /dev/zero) or one past kMaxTouchScriptBytes is an error too.
inline constexpr std::size_t kMaxTouchScriptBytes = 64 * 1024 * 1024;  // an hour of moves: ~5 MiB
TouchScriptResult readTouchScript(const std::string& path);

// One line, without the newline; coordinates read back to the same floats.
std::string formatTouchEvent(const TouchEvent& event);

// Appends events to a script file as they happen, one flushed line each, so a run cut short
// still leaves the events so far.
class TouchScriptWriter {
public:
    // Writes into `file`, opened for `path` already by the host, which checks its outputs; the
    // writer closes it. A null `file` (`whyNot` says why) is logged; opened() says so.
    TouchScriptWriter(const std::string& path, FILE* file, std::string whyNot = {});

    bool opened() const { return opened_; }
    // Opened, and every line so far reached the file. After a failed write (a full disk),
    // recording stops; failure() tells why.
    bool ok() const { return opened_ && failure_.empty(); }
    const std::string& failure() const { return failure_; }
    const std::string& path() const { return path_; }
    // Events must come in non-decreasing frame order, as the reader requires.
    void write(const TouchEvent& event);

private:
    void start();
    void writeLine(const std::string& line);

    std::string path_;
    std::string failure_;
    std::unique_ptr<FILE, int (*)(FILE*)> out_;
    bool opened_ = false;
    long lastFrame_ = 0;
};

// Hands out a script's events frame by frame.
class TouchScriptPlayer {
public:
    TouchScriptPlayer() = default;
    explicit TouchScriptPlayer(std::vector<TouchEvent> events);

    // The events due at `frame` in script order: those of that frame, plus any of earlier frames
    // not yet handed out (when the caller skipped frames). Each event is handed out once.
    std::vector<TouchEvent> eventsFor(long frame);
    bool finished() const { return next_ == events_.size(); }

private:
    std::vector<TouchEvent> events_;
    std::size_t next_ = 0;
};

}  // namespace bk::host
