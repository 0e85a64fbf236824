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
// Offers a file of the page's file system as a download named `downloadName`.
void offerDownload(const std::string& path, const std::string& downloadName);
// The first frame is drawn, or the game could not start: the page's loading line goes.
void pageStarted();
void pageFailed();

}  // namespace bk::web
