// Settings loading: any settings.json either loads or is set aside, and the store then saves
// and reloads what it was given without losing a key.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "bk/Log.h"
#include "bk/Settings.h"

namespace {

std::string& folder() {
    static std::string path;
    return path;
}

void removeFolder() {
    std::error_code ec;
    std::filesystem::remove_all(folder(), ec);
}

void emptyFolder() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder(), ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bk::setLogSink([](const std::string&) {});
    char pattern[] = "/tmp/bk-fuzz-settings-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    folder() = pattern;
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    emptyFolder();
    {
        std::ofstream out(folder() + "/settings.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    bk::Settings settings(folder());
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
