#pragma once
// The window's keys beyond touching: P pauses and resumes; Escape pauses and resumes too, except
// where the player can go back (an arcade scene or the games picker, WindowSession::canGoBack),
// where Escape and Backspace go back to the main game; F11 and Alt+Enter toggle fullscreen, M
// mutes, F3 shows the overlay; the arrow keys touch (PointerTouches). A host acts on the ones it
// has: the page pauses and goes back.
namespace bk::host {

enum class HostKey { None, Pause, Back, Fullscreen, Mute, Overlay };
HostKey hostKeyFor(int keycode, bool alt, bool canGoBack = false);  // an SDL keycode

}  // namespace bk::host
