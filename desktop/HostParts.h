#pragma once
// The host's decisions that need no window: where the content is, how big the window opens,
// which touch id a finger gets, which pictures a frame owes, when the app is in the
// background, and what the desktop's platform part answers. Host.cpp wires them to SDL; tests drive
// them directly.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "TouchScript.h"
#include "bk/EventDispatcher.h"
#include "bk/Geometry.h"

namespace bk::host {

// The content folder: `envOverride` (BRAKKEL_CONTENT) when it names a folder, else a "content"
// folder beside the executable, else ../share/brakkel/content from it (installed under a prefix),
// else the one the build points at.
// Returns "" when none exists; the result ends with '/'. Each argument may be empty or null.
std::string findContentDir(const char* envOverride, const std::string& executableDir,
                           const std::string& builtInDir);

// The window size: --size when given, else 640 x 960, or on a screen whose usable area is
// smaller the largest 2:3 size that fits (even sides). A usable size <= 0 means unknown.
struct PixelSize {
    int width = 0, height = 0;
    bool operator==(const PixelSize& o) const { return width == o.width && height == o.height; }
};
PixelSize chooseWindowSize(const HostOptions& options, int usableWidth, int usableHeight);

// The frame a scene is laid out for in a window of `window` pixels: the window itself when its
// shape lies between the widest the layouts were made for (2:3) and the tallest the backgrounds
// cover (9:21), else the largest frame of the nearer of those shapes that fits, so a landscape
// monitor shows the game as a tall phone would, with bands beside it.
inline constexpr float kWidestShape = 2.0f / 3.0f;  // width over height
inline constexpr float kTallestShape = 9.0f / 21.0f;
Size layoutForWindow(Size window);

// Where a frame laid out at `frame` pixels shows in a window of `window` pixels: as large as
// fits whole, its shape kept and centred, so bands appear only along the sides where the two
// shapes differ. A window pixel is frame pixel * scale + offset.
struct FrameFit {
    float x = 0, y = 0, scale = 1;
    bool operator==(const FrameFit& o) const { return x == o.x && y == o.y && scale == o.scale; }
};
FrameFit fitFrame(Size frame, Size window);
// The window's rectangle the frame fills.
Rect shownRect(const FrameFit& fit, Size frame);
// A window pixel (origin top-left) to a design point (origin lower-left) of a scene laid out at
// `frame` pixels with the fixed-width canvas of `designWidth` points. Points in the bands fall
// outside the canvas.
Vec2 windowPixelToDesign(const FrameFit& fit, Size frame, float designWidth, Vec2 pixel);

// The window's keys beyond touching: Escape or P pause and resume, F11 and Alt+Enter toggle
// fullscreen, M mutes, F3 shows the overlay; the arrow keys touch (handled apart).
enum class HostKey { None, Pause, Fullscreen, Mute, Overlay };
HostKey hostKeyFor(int keycode, bool alt);  // an SDL keycode

// The one rule for paths the host writes: a path named on the command line that cannot be
// written stops the run before it starts. This says why a folder cannot be ("" when it can),
// creating nothing that stays: it must exist and take a new file (a probe file is made and
// removed). Outputs are checked by checkOutput (OutputFile.h).
std::string whyFolderUnwritable(const std::string& dir);

// Touch ids of the window build: the mouse is 0, fingers of a touch screen 1 + their slot
// (lowest free first, so ids stay small and are reused), the arrow keys 100 and 101.
inline constexpr int kMouseTouchId = 0;
inline constexpr int kFirstFingerTouchId = 1;
inline constexpr int kMaxFingers = 32;
inline constexpr int kLeftKeyTouchId = 100;
inline constexpr int kRightKeyTouchId = 101;

class FingerIds {
public:
    // The id of a finger that went down; nothing when every slot is taken.
    std::optional<int> press(std::int64_t finger);
    // The id of a finger that is down, or nothing for one we never saw go down.
    std::optional<int> find(std::int64_t finger) const;
    // Frees the finger's slot; returns the id it had.
    std::optional<int> release(std::int64_t finger);
    // Every finger down, for cancelling them all.
    std::vector<int> ids() const;
    void clear() { slots_.clear(); }

private:
    std::map<std::int64_t, int> slots_;  // finger -> slot
};

// Where an arrow key touches: mid height, at the left or right quarter of the visible canvas.
Vec2 arrowKeyPoint(bool right, Size visibleSize);

TouchPhase touchPhaseOf(TouchEvent::Kind kind);  // for touch kinds only

// The --shot requests of a run. A frame's pictures are owed once the frame is drawn; -1 ones are
// owed by the last frame.
class ShotPlan {
public:
    explicit ShotPlan(std::vector<ShotRequest> shots)
        : shots_(std::move(shots)), taken_(shots_.size(), false) {}

    // Whether frame `frame` (the run's last when `last`) owes a picture, so it must be drawn.
    bool due(long frame, bool last) const;
    // The files frame `frame` owes, each handed out once.
    std::vector<std::string> take(long frame, bool last);
    // Requests never taken (their frame was not reached), for the closing report.
    std::vector<ShotRequest> untaken() const;

private:
    bool matches(const ShotRequest& shot, long frame, bool last) const;
    std::vector<ShotRequest> shots_;
    std::vector<bool> taken_;
};

// Foreground and background. The window sends the app away when minimised or unfocused and
// brings it back when restored, but only if the window sent it: a pause from the keyboard
// (Escape or P) or a script stays until the keyboard or the script ends it.
class Lifecycle {
public:
    enum class Cause { Window, Keyboard, Script };
    enum class Change { None, ToBackground, ToForeground };

    Change background(Cause cause);
    Change foreground(Cause cause);
    Change toggle();  // the keyboard
    bool inBackground() const { return away_.has_value(); }
    // Paused where the player sees it (the pause key, or a window that lost its focus): the
    // frame shows the pause overlay, and for the key's pause a tap continues.
    bool pausedInSight() const { return away_ && *away_ != Cause::Script; }
    bool pausedByKey() const { return away_ == Cause::Keyboard; }

private:
    std::optional<Cause> away_;
};

// What a headless run draws: every frame (the default, so what the game reads from the screen
// is what a player would see), or only the frames that are shot (BRAKKEL_DRAW=shots).
enum class DrawPolicy { EveryFrame, ShotsOnly };
DrawPolicy drawPolicyFromEnv(const char* value);  // BRAKKEL_DRAW; null or unknown: EveryFrame

// The callback the desktop's platform part calls at once in answer to a message the game sends,
// or nothing: "popWindow" is answered with "callBackFromNative" (no data), as a phone's platform
// part answers the line-following scene's test button.
std::optional<std::string> desktopReplyTo(const std::string& message);

}  // namespace bk::host
