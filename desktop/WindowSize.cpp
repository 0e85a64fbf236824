#include "WindowSize.h"

#include <algorithm>

namespace bk::host {

PixelSize chooseWindowSize(const HostOptions& options, int usableWidth, int usableHeight) {
    if (options.sizeGiven) return {options.width, options.height};
    PixelSize size{HostOptions::kDefaultWidth, HostOptions::kDefaultHeight};
    const bool tooTall = usableHeight > 0 && usableHeight < size.height;
    const bool tooWide = usableWidth > 0 && usableWidth < size.width;
    if (!tooTall && !tooWide) return size;
    // Largest 2:3 inside the usable area, in steps of 2 x 3 pixels so the shape stays exact.
    long steps = std::min<long>(size.width / 2, size.height / 3);
    if (usableHeight > 0) steps = std::min<long>(steps, usableHeight / 3);
    if (usableWidth > 0) steps = std::min<long>(steps, usableWidth / 2);
    steps = std::max<long>(steps, 1);
    return {static_cast<int>(steps * 2), static_cast<int>(steps * 3)};
}

}  // namespace bk::host
