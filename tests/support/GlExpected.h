#pragma once
// Where Mesa is installed an offscreen OpenGL renderer can always be made, so its absence is our
// fault, not the machine's: the test fails instead of skipping (ctest counts a skip as a pass).
#include <gtest/gtest.h>

#include <filesystem>

namespace bk::testing {

inline bool glExpected() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    // What the GL dispatch library reads to find Mesa's EGL.
    return std::filesystem::exists("/usr/share/glvnd/egl_vendor.d/50_mesa.json");
#endif
}

}  // namespace bk::testing

// Skips with `why` where no GL is to be had; fails where Mesa is installed.
#define BK_SKIP_UNLESS_GL_EXPECTED(why)                                            \
    do {                                                                           \
        if (bk::testing::glExpected()) FAIL() << "Mesa is installed, yet " << why; \
        GTEST_SKIP() << why;                                                       \
    } while (false)
