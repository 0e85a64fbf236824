#pragma once
// A fuzz target's own folder for the files it writes, made once and removed when the process
// ends. Header only: each target is a program of its own.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz {

inline std::string& scratchFolder() {
    static std::string path;
    return path;
}

// Makes /tmp/bk-fuzz-NAME-XXXXXX; aborts when it cannot, as a fuzz target has no other way out.
inline void makeScratchFolder(const std::string& name) {
    std::string pattern = "/tmp/bk-fuzz-" + name + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    scratchFolder() = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(scratchFolder(), ec);
    });
}

}  // namespace fuzz
