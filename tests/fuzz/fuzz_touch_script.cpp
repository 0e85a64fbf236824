// Touch scripts come from the command line (--input); any bytes must give events or an error.
// Whatever parses must also survive a write and read back unchanged, and a byte-order mark in
// front changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "TouchScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = bk::host::parseTouchScript(text, "fuzz");
    if (text.substr(0, 3) != "\xEF\xBB\xBF") {
        const auto marked = bk::host::parseTouchScript("\xEF\xBB\xBF" + std::string(text), "f");
        if (marked.ok() != result.ok() || marked.events != result.events) std::abort();
    }
    if (!result.ok()) {
        if (!result.events.empty() || result.error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    std::string written;
    for (const auto& event : result.events) written += bk::host::formatTouchEvent(event) + "\n";
    const auto again = bk::host::parseTouchScript(written, "rewritten");
    if (!again.ok() || again.events != result.events) std::abort();
    return 0;
}
