// Run records come from the data folder and from whoever hands one to --verify; any bytes must
// give a record or one line of error. Whatever parses is written and read back unchanged, and a
// record of another build is refused by a reader that does not take that build, and only so.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "RunRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Any build, so the fuzzer gets past the identity line to everything after it.
    const auto any = bk::host::parseRunRecord(text, "fuzz", {bk::host::kAnyBuild});
    if (!any.ok()) {
        if (any.error.find('\n') != std::string::npos || any.otherBuild) std::abort();
        if (any.record != bk::host::RunRecord{}) std::abort();
        return 0;
    }
    const auto& r = any.record;
    if (r.endStep >= bk::host::kMaxRunSteps) std::abort();
    long last = 0;
    for (const auto& e : r.events) {
        if (e.step < last || e.step > r.endStep) std::abort();
        last = e.step;
    }
    const std::string written = bk::host::formatRunRecord(r);
    const auto again = bk::host::parseRunRecord(written, "rewritten", {bk::host::kAnyBuild});
    if (!again.ok() || again.record != r) std::abort();
    if (bk::host::formatRunRecord(again.record) != written) std::abort();

    const auto own = bk::host::parseRunRecord(text, "fuzz");
    if (own.ok() != !own.otherBuild) std::abort();
    if (own.ok() && own.record != r) std::abort();
    return 0;
}
