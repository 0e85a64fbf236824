#pragma once
// How big the desktop's window opens.
#include "CommandLine.h"

namespace bk::host {

// The window size: --size when given, else 640 x 960, or on a screen whose usable area is
// smaller the largest 2:3 size that fits (even sides). A usable size <= 0 means unknown.
struct PixelSize {
    int width = 0, height = 0;
    bool operator==(const PixelSize& o) const { return width == o.width && height == o.height; }
};
PixelSize chooseWindowSize(const HostOptions& options, int usableWidth, int usableHeight);

}  // namespace bk::host
