/*
 * Gives tests a scratch folder on disk, helpers to write, read and list files, and a recorder for
 * log lines. Both classes tie their effect to scope: the constructor makes the folder or installs
 * the sink, the destructor undoes it. Paths travel as plain strings, which the folder's slash
 * operator builds for the helpers.
 */
#pragma once
// Scratch folders and log capture for the file, plist and settings tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "bk/Log.h"

namespace bk::testing {

// A fresh folder under /tmp, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/bk-test-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        // A constructor cannot use the ASSERT macros, which return from the function, so the
        // failure is recorded and the object still gets a usable path.
        if (made == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = made ? made : "/tmp";
    }
    ~TempDir() {
        std::error_code ec;
        // The fallback path is the shared /tmp itself, which must never be deleted. The error code
        // overload keeps a failed removal from throwing out of a destructor.
        if (path_ != "/tmp") std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void writeFile(const std::string& path, const std::string& contents) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(out.good()) << path;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names in `folder`, sorted.
inline std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no set order, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Collects bk::log lines while alive.
class LogCapture {
public:
    LogCapture() {
        // The sink holds this object's address, hence no copying.
        setLogSink([this](const std::string& line) { lines_.push_back(line); });
    }
    // Installs an empty sink instead of an earlier one, so captures must not overlap.
    ~LogCapture() { setLogSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

}  // namespace bk::testing
