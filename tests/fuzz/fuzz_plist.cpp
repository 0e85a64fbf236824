// Property-list reader: any input either parses or is refused; a parsed document written back
// out reads back to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bk/Log.h"
#include "bk/Plist.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bk::setLogSink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bk::Value value = bk::parsePlist(text, "fuzz.plist");
    if (value.isNull()) return 0;

    // Compared as written text, so NaN (unequal to itself) still round-trips.
    const std::string written = bk::writePlist(value);
    const bk::Value again = bk::parsePlist(written, "rewritten.plist");
    if (again.isNull() || bk::writePlist(again) != written) std::abort();
    return 0;
}
