// Point texts ("{x, y}", the ring layouts of docs/drimble-rings.md): any text is a finite point
// or nothing, a point written back reads back the same, and the number reader of the browser
// build reads a number where and as the desktop's does.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "bk/Geometry.h"
#include "bk/NumberText.h"

namespace {

std::string written(float value) {
    char buffer[64];
    char* end = bk::writeNumber(buffer, buffer + sizeof buffer, value);
    if (!end) std::abort();
    return std::string(buffer, end);
}

void checkPoint(std::string_view text) {
    const std::optional<bk::Vec2> point = bk::pointFromString(text);
    if (!point) return;
    if (!std::isfinite(point->x) || !std::isfinite(point->y)) std::abort();
    const std::string again = "{" + written(point->x) + ", " + written(point->y) + "}";
    const std::optional<bk::Vec2> reread = bk::pointFromString(again);
    if (!reread || *reread != *point || std::signbit(reread->x) != std::signbit(point->x))
        std::abort();
    // Text after the closing brace other than spaces makes it no point.
    if (bk::pointFromString(std::string(text) + ",")) std::abort();
}

void checkNumber(std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    float desktop = 0.5f, browser = 0.5f;
    const bk::NumberRead a = bk::readNumber(first, last, desktop);
    const bk::NumberRead b = bk::portable::readNumber(first, last, browser);
    if (a.error != b.error) std::abort();
    if (a.error != std::errc()) return;
    if (a.end != b.end) std::abort();
    if (!(desktop == browser || (std::isnan(desktop) && std::isnan(browser)))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkPoint(text);
    checkNumber(text);
    // A layout: point texts separated by ';'.
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find(';', at);
        if (end == std::string_view::npos) end = text.size();
        checkPoint(text.substr(at, end - at));
        if (end > at) checkNumber(text.substr(at, end - at));
        at = end + 1;
    }
    return 0;
}
