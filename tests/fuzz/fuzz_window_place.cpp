// The remembered window place (window.json): any text is a place or nothing; a place holds
// exactly the numbers the file gave and writes back to the same place. Put on a screen drawn
// from the rest of the input, it lies wholly inside the usable area with its frame, unmoved when
// it already did, or is nothing when it cannot fit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "WindowPlace.h"

namespace {

using bk::host::FrameBorders;
using bk::host::ScreenArea;
using bk::host::WindowPlace;

// Reads the input from its end: numbers for the screen, so the front stays the file's text.
struct Tail {
    const uint8_t* data;
    std::size_t size;
    int take(int low, int high) {
        std::uint32_t raw = 0;
        for (int i = 0; i < 3 && size > 0; ++i) raw = raw << 8 | data[--size];
        const auto span = static_cast<std::uint32_t>(high - low) + 1;
        return low + static_cast<int>(raw % span);
    }
};

bool inside(const WindowPlace& p, const ScreenArea& s, const FrameBorders& f) {
    return p.x - f.left >= s.x && p.y - f.top >= s.y && p.x + p.width + f.right <= s.x + s.width &&
           p.y + p.height + f.bottom <= s.y + s.height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<WindowPlace> place = bk::host::parseWindowPlace(text);
    if (place) {
        if (place->width <= 0 || place->height <= 0) std::abort();
        // The numbers are those the file holds, not ones wrapped or cut on the way.
        const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (j.at("x").dump() != std::to_string(place->x) ||
            j.at("y").dump() != std::to_string(place->y) ||
            j.at("width").dump() != std::to_string(place->width) ||
            j.at("height").dump() != std::to_string(place->height))
            std::abort();
        const std::optional<WindowPlace> again =
            bk::host::parseWindowPlace(bk::host::formatWindowPlace(*place));
        if (!again || !(*again == *place)) std::abort();
    }

    // Screens as displays report them; the remembered place is the file's or one drawn here.
    Tail tail{data, size};
    const ScreenArea screen{tail.take(-20000, 20000), tail.take(-20000, 20000),
                            tail.take(-100, 20000), tail.take(-100, 20000)};
    const FrameBorders frame{tail.take(0, 200), tail.take(0, 200), tail.take(0, 200),
                             tail.take(0, 200)};
    const WindowPlace drawn{tail.take(-100000, 100000), tail.take(-100000, 100000),
                            tail.take(1, 100000), tail.take(1, 100000)};
    const WindowPlace remembered = place ? *place : drawn;
    const std::optional<WindowPlace> placed = bk::host::placeOnScreen(remembered, screen, frame);
    const bool fits = screen.width > 0 && screen.height > 0 &&
                      remembered.width + frame.left + frame.right <= screen.width &&
                      remembered.height + frame.top + frame.bottom <= screen.height;
    if (placed.has_value() != fits) std::abort();
    if (!placed) return 0;
    if (placed->width != remembered.width || placed->height != remembered.height) std::abort();
    if (!inside(*placed, screen, frame)) std::abort();
    if (inside(remembered, screen, frame) && !(*placed == remembered)) std::abort();
    return 0;
}
