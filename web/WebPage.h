#pragma once
// What the host asks of the page around it (shell.html), in JavaScript.
#include <string>

#include "bk/Geometry.h"

namespace bk::web {

// The canvas's size in CSS pixels, as the page laid it out.
Size canvasCssSize();
// location.search and navigator.language.
std::string pageQuery();
std::string browserLanguage();
// Copies the writable folder to the browser's lasting storage (after a save). Calls that come
// while a copy is under way are folded into one more copy after it.
void keepStorage();
// Offers a file of the page's file system to the browser's share, or as a download named
// `downloadName` where the browser cannot share files.
void offerDownload(const std::string& path, const std::string& downloadName);
// Puts `text` on the clipboard; false when the browser has no clipboard for the page. A write
// the browser refuses later is logged and noted through brakkel_clipboard_failed.
bool copyToClipboard(const std::string& text);
// Opens `address` in a new tab; false when the browser blocked it.
bool openInNewTab(const std::string& address);
// Whether every content package the scene needs is in the file system; when not, the page
// fetches them ahead of the others.
bool sceneContentReady(const std::string& scene);
// The address and the history follow the player to `scene` (a scene's name, or the games
// picker's): `step` "push" makes a new history entry, "replace" takes the current one, "back"
// leaves the current one (the browser's Back, unless the page opened there).
void followInAddress(const std::string& scene, const char* step);
// The first frame is drawn, or the game could not start: the page's loading line goes.
void pageStarted();
void pageFailed();
// The scene plays again, or stopped for a pause or a hidden page: the page keeps the screen on
// only while it plays.
void pagePlaying(bool playing);
// The page's text box over the canvas at `field` (CSS pixels from the canvas's top-left),
// focused, so the phone's keyboard and input method come up (on); hidden again (off). Its text
// comes back through brakkel_name_text.
void showTextBox(bool on, int x, int y, int width, int height);

}  // namespace bk::web
