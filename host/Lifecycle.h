#pragma once
// Foreground and background of a window host. The window (or page) sends the app away when it is
// hidden or loses its focus and brings it back when shown again, but only if the window sent it:
// a pause from the keyboard (Escape or P) or a script stays until the keyboard or the script
// ends it.
#include <optional>

namespace bk::host {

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

}  // namespace bk::host
