#pragma once
// The window's keys beyond touching: Escape or P pause and resume, F11 and Alt+Enter toggle
// fullscreen, M mutes, F3 shows the overlay; the arrow keys touch (PointerTouches). A host acts
// on the ones it has: the page only pauses.
namespace bk::host {

enum class HostKey { None, Pause, Fullscreen, Mute, Overlay };
HostKey hostKeyFor(int keycode, bool alt);  // an SDL keycode

}  // namespace bk::host
