#pragma once
// Where the window was and how big, remembered between runs in a small host file of its own
// (window.json beside settings.json; the game's settings never hold it).
#include <cstddef>
#include <optional>
#include <string>

namespace bk::host {

inline constexpr const char* kWindowPlaceFile = "window.json";

// In screen coordinates; x, y is the top-left of the window's inside (without its frame).
struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowPlace& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// A screen area, and the window frame's thickness on each side.
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
};
struct FrameBorders {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// {"x": 10, "y": 20, "width": 640, "height": 960}; nothing when the text is not that (sizes
// must be positive).
std::optional<WindowPlace> parseWindowPlace(const std::string& text);
std::string formatWindowPlace(const WindowPlace& place);

// The remembered place made to lie wholly inside `usable` with its frame: moved in where it
// sticks out. Nothing when there is none, the usable area is unknown, or the window with its
// frame is larger than the area (the default fit is used then).
std::optional<WindowPlace> placeOnScreen(const std::optional<WindowPlace>& remembered,
                                         const ScreenArea& usable, const FrameBorders& frame);

// Far more than the file's four numbers.
inline constexpr std::size_t kMaxWindowPlaceBytes = 64 * 1024;

// Reading and writing the file in `dataDir`. Reading: nothing for "" or a missing file, nor
// (logged) for a damaged one or anything but a regular file of at most kMaxWindowPlaceBytes.
// Writing replaces the file whole (window.json.tmp moved into place) and returns false on
// failure, with `why` set.
std::optional<WindowPlace> readWindowPlace(const std::string& dataDir);
bool writeWindowPlace(const std::string& dataDir, const WindowPlace& place, std::string& why);

}  // namespace bk::host
