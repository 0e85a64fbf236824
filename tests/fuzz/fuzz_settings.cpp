// Settings loading: any settings.json either loads or is set aside, and the store then saves
// and reloads what it was given without losing a key. Whatever the file holds, the log gets
// single lines of printable text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "ScratchFolder.h"
#include "bk/Log.h"
#include "bk/Settings.h"

namespace {

const std::string& folder() {
    return fuzz::scratchFolder();
}

void emptyFolder() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder(), ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bk::setLogSink([](const std::string& line) {
        for (const char c : line) {
            if (c < 0x20 || c >= 0x7f) std::abort();
        }
    });
    fuzz::makeScratchFolder("settings");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    emptyFolder();
    {
        std::ofstream out(folder() + "/settings.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    bk::Settings settings(folder());
    // The keys the file holds too, so that a wrong kind under any name gets its log line.
    if (size > 2 && data[0] == '{' && data[1] == '"') {
        const std::string text(reinterpret_cast<const char*>(data), size);
        const std::size_t end = text.find('"', 2);
        if (end != std::string::npos) settings.getInt(text.substr(2, end - 2), 0);
    }
    const int32_t best = settings.getInt("best", 7);
    const bool sound = settings.getBool("sound", true);
    const bool hadLevel = settings.hasKey("level");
    settings.setInt("fuzzCounter", best);
    if (!settings.flush()) std::abort();

    bk::Settings reloaded(folder());
    if (reloaded.getInt("fuzzCounter", best ^ 1) != best) std::abort();
    if (reloaded.getInt("best", 7) != best) std::abort();
    if (reloaded.getBool("sound", true) != sound) std::abort();
    if (reloaded.hasKey("level") != hadLevel) std::abort();
    return 0;
}
