#pragma once
// Where the engine's debug log goes. Lines are held back while the host sets up (a failed
// start is told in one line of the host's own, and the held lines are dropped); then they go
// to a file: the one --log names, else brakkel.log in the data folder. The terminal gets them
// only when asked (--log -), or when there is no file to take them.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace bk::host {

class DebugLog {
public:
    static constexpr const char* kFileName = "brakkel.log";  // in the data folder
    static constexpr const char* kStandardError = "-";       // --log -: the terminal

    DebugLog();
    ~DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // Writes the lines from now on to `file` (which it takes), named `path`. The held lines
    // follow once release() keeps them.
    void writeTo(FILE* file, const std::string& path);
    // The same for a file it opens (replaced, never through a link); false, with `why`, when
    // it cannot be opened.
    bool writeTo(const std::string& path, std::string& why);
    // After the set-up: with `keep`, the held lines go where the log goes (standard error when
    // nothing was chosen); without it they are dropped. Later lines go straight there.
    void release(bool keep);
    // The file the log goes to ("" for standard error) and why writing it failed, once it has.
    const std::string& path() const { return path_; }
    const std::string& failure() const { return failure_; }
    // Stops writing and lets the engine log to standard error again.
    void close();

private:
    struct FileCloser {
        void operator()(FILE* f) const { std::fclose(f); }
    };
    void write(const std::string& line);

    std::unique_ptr<FILE, FileCloser> file_;
    std::string path_;
    std::string failure_;
    bool holding_ = true;
    std::vector<std::string> held_;
};

}  // namespace bk::host
