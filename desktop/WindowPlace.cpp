/*
 * Keeps the window's place between runs as a small JSON file. readWindowPlace() loads and parses
 * it, placeOnScreen() then fits the result to the present screen, and writeWindowPlace() stores a
 * new one. What cannot be used comes back as nothing, which leaves the caller with the default
 * place.
 */
#include "WindowPlace.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "bk/FolderFiles.h"
#include "bk/Log.h"

namespace bk::host {

namespace {
std::string pathIn(const std::string& dir) {
    // back() needs a non-empty string; both callers turn away an empty folder first.
    return dir.back() == '/' ? dir + kWindowPlaceFile : dir + "/" + kWindowPlaceFile;
}
}  // namespace

std::optional<WindowPlace> parseWindowPlace(const std::string& text) {
    // With false as the last argument a syntax error gives a discarded value instead of an
    // exception, and that value is not an object.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    WindowPlace place;
    for (auto [key, field] :
         {std::pair{"x", &place.x}, std::pair{"y", &place.y}, std::pair{"width", &place.width},
          std::pair{"height", &place.height}}) {
        const auto it = j.find(key);
        // A number written as 10.0 is a float to the parser and is refused too.
        if (it == j.end() || !it->is_number_integer()) return std::nullopt;
        // Past the signed range the number is kept unsigned, and as long long it would wrap.
        if (it->is_number_unsigned() && it->get<unsigned long long>() > 100000) return std::nullopt;
        const auto value = it->get<long long>();
        // The bound keeps the cast to int exact and leaves ample room for the sums in
        // placeOnScreen().
        if (value < -100000 || value > 100000) return std::nullopt;
        *field = static_cast<int>(value);
    }
    if (place.width <= 0 || place.height <= 0) return std::nullopt;
    return place;
}

std::string formatWindowPlace(const WindowPlace& place) {
    const nlohmann::json j = {
        {"x", place.x}, {"y", place.y}, {"width", place.width}, {"height", place.height}};
    return j.dump() + "\n";
}

std::optional<WindowPlace> placeOnScreen(const std::optional<WindowPlace>& remembered,
                                         const ScreenArea& usable, const FrameBorders& frame) {
    if (!remembered || usable.width <= 0 || usable.height <= 0) return std::nullopt;
    WindowPlace place = *remembered;
    const int outerWidth = place.width + frame.left + frame.right;
    const int outerHeight = place.height + frame.top + frame.bottom;
    // Besides refusing a window that is too large, this keeps each lower bound below at or under
    // its upper one, as std::clamp requires.
    if (outerWidth > usable.width || outerHeight > usable.height) return std::nullopt;
    // On an area from 0, 1920 wide, with borders of 8 and a width of 640, x is held between 8 and
    // 1272, so 1500 becomes 1272.
    place.x = std::clamp(place.x, usable.x + frame.left,
                         usable.x + usable.width - frame.right - place.width);
    place.y = std::clamp(place.y, usable.y + frame.top,
                         usable.y + usable.height - frame.bottom - place.height);
    return place;
}

std::optional<WindowPlace> readWindowPlace(const std::string& dataDir) {
    if (dataDir.empty()) return std::nullopt;
    const std::string path = pathIn(dataDir);
    const bk::FileRead got = bk::readFileAt(path, kMaxWindowPlaceBytes);
    // A missing file is normal on a first run, so it is not logged.
    if (got.status == bk::FileRead::Status::Missing) return std::nullopt;
    if (got.status != bk::FileRead::Status::Ok) {
        bk::log("host: %s passed over (%s); the window opens at its default place", path.c_str(),
                got.fault.c_str());
        return std::nullopt;
    }
    auto place = parseWindowPlace(got.text);
    if (!place) {
        bk::log("host: %s is not a window's place; the window opens at its default place",
                path.c_str());
    }
    return place;
}

bool writeWindowPlace(const std::string& dataDir, const WindowPlace& place, std::string& why) {
    if (dataDir.empty()) {
        why = "no data folder";
        return false;
    }
    const bk::Folder folder = bk::Folder::open(dataDir, why);
    if (!folder.isOpen()) return false;
    const std::string name = kWindowPlaceFile;
    return bk::saveFileIn(folder, name, name + ".tmp", formatWindowPlace(place), why,
                          bk::Debris::Anything);
}

}  // namespace bk::host
