// Which way a page's GL renderer draws batches: through our GL program on WebGL 2, through SDL
// on WebGL 1 (the page opened with ?webgl=1), told in the log either way.
#include <emscripten.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bk/Log.h"
#include "bk/Renderer.h"

// clang-format off
EM_JS(int, bk_test_page_webgl1, (), {
    return new URLSearchParams(location.search).get('webgl') === '1';
});
// clang-format on

namespace bk::test {
namespace {

TEST(WebGlBatches, GoThroughOurProgramOnWebGl2AndThroughSdlOnWebGl1) {
    std::vector<std::string> lines;
    setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    auto renderer = Renderer::createOffscreen({64, 64}, Renderer::Backend::OpenGL);
    setLogSink({});
    ASSERT_NE(renderer, nullptr);
    auto logged = [&lines](const std::string& part) {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    };
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    if (bk_test_page_webgl1()) {
        EXPECT_TRUE(logged("WebGL 1 asked for, OpenGL ES 2")) << all;
        EXPECT_TRUE(logged("is not OpenGL ES 3 (WebGL 2); batches go through SDL")) << all;
    } else {
        EXPECT_TRUE(logged("WebGL 2 asked for, OpenGL ES 3")) << all;
        EXPECT_FALSE(logged("batches go through SDL")) << all;
    }
}

}  // namespace
}  // namespace bk::test
