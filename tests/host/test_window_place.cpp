// The window's remembered place: its file, and the move that keeps it wholly on the screen.
#include <gtest/gtest.h>

#include "WindowPlace.h"
#include "support/files_test_util.h"

namespace bk::host {
namespace {

TEST(HostWindowPlace, StaysWhollyOnTheScreenOrFallsBackToTheDefault) {
    // The usable area spans x 0 to 1920 and y 30 to 1080. A remembered place excludes the borders:
    // at 640 x 960 with 20 above and 2 on the other sides, x can run from 2 to 1920 - 2 - 640 =
    // 1278, and y from 50 to 1080 - 2 - 960 = 118.
    const ScreenArea screen{0, 30, 1920, 1050};  // a panel above
    const FrameBorders frame{20, 2, 2, 2};
    struct Case {
        const char* what;
        WindowPlace remembered;
        // Empty when the window with its borders can't fit: 1040 + 20 + 2 = 1062 exceeds the
        // height of 1050.
        std::optional<WindowPlace> placed;
    };
    const Case cases[] = {
        {"inside stays", {100, 100, 640, 960}, WindowPlace{100, 100, 640, 960}},
        {"off the right moves in", {1800, 60, 640, 960}, WindowPlace{1278, 60, 640, 960}},
        {"above the panel moves down", {-50, 0, 640, 960}, WindowPlace{2, 50, 640, 960}},
        {"below moves up", {10, 900, 640, 960}, WindowPlace{10, 118, 640, 960}},
        {"too tall with its frame", {0, 0, 640, 1040}, std::nullopt},
        {"too wide", {0, 0, 2000, 500}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(placeOnScreen(c.remembered, screen, frame), c.placed) << c.what;
    }
    EXPECT_EQ(placeOnScreen(std::nullopt, screen, frame), std::nullopt);
    EXPECT_EQ(placeOnScreen(WindowPlace{0, 0, 10, 10}, {}, frame), std::nullopt);  // unknown
}

TEST(HostWindowPlace, FileRoundTripsAndIgnoresWhatItCannotUse) {
    bk::testing::TempDir dir;
    EXPECT_EQ(readWindowPlace(dir.path()), std::nullopt);  // none yet
    std::string why;
    // A negative position is valid and must survive; only the size has to be positive.
    ASSERT_TRUE(writeWindowPlace(dir.path(), {-20, 40, 500, 750}, why)) << why;
    EXPECT_EQ(readWindowPlace(dir.path()), (WindowPlace{-20, 40, 500, 750}));
    EXPECT_FALSE(std::filesystem::exists(dir / "window.json.tmp"));
    // Each text must be refused whole, with no field patched up. 18446744073709451616 is 2^64 -
    // 100000, so a signed 64-bit reading would wrap it to a believable -100000.
    for (const char* bad :
         {"", "not json", "[1,2,3,4]", R"({"x":1,"y":2,"width":3})",
          R"({"x":1,"y":2,"width":0,"height":5})", R"({"x":1.5,"y":2,"width":3,"height":4})",
          R"({"x":1,"y":2,"width":3,"height":99999999999})",
          R"({"x":18446744073709551615,"y":2,"width":3,"height":4})",  // would wrap to -1
          R"({"x":1,"y":18446744073709451616,"width":3,"height":4})"}) {
        EXPECT_EQ(parseWindowPlace(bad), std::nullopt) << bad;
    }
    // The folder must already exist; writing doesn't create it.
    EXPECT_FALSE(writeWindowPlace(dir / "missing", {0, 0, 1, 1}, why));
    EXPECT_NE(why, "");
    EXPECT_FALSE(writeWindowPlace("", {0, 0, 1, 1}, why));
}

}  // namespace
}  // namespace bk::host
