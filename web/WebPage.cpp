/*
 * Bridges the C++ host to the page's JavaScript. Each EM_JS function reads the browser directly or
 * calls a hook on the page's Module["brakkel"] object, and the bk::web functions below wrap them,
 * converting strings, flags and sizes. The hooks are looked up at each call, so a page without the
 * object or a given hook still runs: actions do nothing and questions get a fallback answer.
 */
#include "WebPage.h"

#include <emscripten.h>

#include <cstdlib>

// clang-format off
EM_JS(double, bk_canvas_css_width, (), {
    return Module['canvas'] ? Module['canvas'].getBoundingClientRect().width : 0;
});
// Like the width, this is the laid-out size, possibly fractional, not the canvas's pixel buffer; 0
// when the module has no canvas.
EM_JS(double, bk_canvas_css_height, (), {
    return Module['canvas'] ? Module['canvas'].getBoundingClientRect().height : 0;
});
// Returns a malloc'd, NUL-terminated UTF-8 copy that the caller must free; takeText does so. The
// extra byte is for the terminator, which lengthBytesUTF8 leaves out.
EM_JS(char*, bk_page_text, (int which), {
    var text = which == 0 ? (location.search || "") : (navigator.language || "");
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
EM_JS(void, bk_keep_storage, (), {
    var page = Module["brakkel"];
    if (page && page.keepStorage) page.keepStorage();
});
// UTF8ToString makes JavaScript strings during the call, so the page may keep them after the C++
// buffers are gone.
EM_JS(void, bk_offer_download, (const char* path, const char* name), {
    var page = Module["brakkel"];
    if (page && page.offerDownload) page.offerDownload(UTF8ToString(path), UTF8ToString(name));
});
// Without the hook the answer is 0, so copyToClipboard reports false.
EM_JS(int, bk_copy_text, (const char* text), {
    var page = Module["brakkel"];
    return page && page.copyText ? page.copyText(UTF8ToString(text)) : 0;
});
EM_JS(int, bk_open_tab, (const char* address), {
    var page = Module["brakkel"];
    return page && page.openTab ? page.openTab(UTF8ToString(address)) : 0;
});
// The fallback here is 1, unlike the clipboard and tab calls: a page with no sceneReady hook
// counts the content as present, so no scene waits for it.
EM_JS(int, bk_scene_ready, (const char* scene), {
    var page = Module["brakkel"];
    return page && page.sceneReady ? page.sceneReady(UTF8ToString(scene)) : 1;
});
EM_JS(void, bk_page_address, (const char* scene, const char* step), {
    var page = Module["brakkel"];
    if (page && page.address) page.address(UTF8ToString(scene), UTF8ToString(step));
});
EM_JS(void, bk_page_state, (int started), {
    var page = Module["brakkel"];
    if (page && page.state) page.state(started ? "started" : "failed");
});
EM_JS(void, bk_page_playing, (int playing), {
    var page = Module["brakkel"];
    if (page && page.playing) page.playing(!!playing);
});
EM_JS(void, bk_text_box, (int on, int x, int y, int w, int h), {
    var page = Module["brakkel"];
    if (page && page.textBox) page.textBox(!!on, x, y, w, h);
});
// clang-format on

namespace bk::web {
namespace {
// Takes ownership of the buffer from bk_page_text: copies it, then frees it. Null gives an empty
// string, and free accepts null.
std::string takeText(char* text) {
    std::string out = text ? text : "";
    std::free(text);
    return out;
}
}  // namespace

Size canvasCssSize() {
    return {static_cast<float>(bk_canvas_css_width()), static_cast<float>(bk_canvas_css_height())};
}

std::string pageQuery() {
    return takeText(bk_page_text(0));
}

std::string browserLanguage() {
    return takeText(bk_page_text(1));
}

void keepStorage() {
    bk_keep_storage();
}

void offerDownload(const std::string& path, const std::string& downloadName) {
    bk_offer_download(path.c_str(), downloadName.c_str());
}

void followInAddress(const std::string& scene, const char* step) {
    bk_page_address(scene.c_str(), step);
}

bool copyToClipboard(const std::string& text) {
    return bk_copy_text(text.c_str()) != 0;
}

bool openInNewTab(const std::string& address) {
    return bk_open_tab(address.c_str()) != 0;
}

bool sceneContentReady(const std::string& scene) {
    return bk_scene_ready(scene.c_str()) != 0;
}

void pageStarted() {
    bk_page_state(1);
}

void pageFailed() {
    bk_page_state(0);
}

void pagePlaying(bool playing) {
    bk_page_playing(playing ? 1 : 0);
}

void showTextBox(bool on, int x, int y, int width, int height) {
    bk_text_box(on ? 1 : 0, x, y, width, height);
}

}  // namespace bk::web
