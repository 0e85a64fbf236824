/*
 * Formats a printf-style message of whatever length into one line without trailing newlines and
 * passes it to the installed sink, or to stderr when there is none.
 */
#include "bk/Log.h"

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

namespace bk {

namespace {

// Built on first use, so logging works even during static initialisation.
LogSink& currentSink() {
    static LogSink sink;
    return sink;
}

}  // namespace

void setLogSink(LogSink sink) {
    currentSink() = std::move(sink);
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // This pass only measures. It uses up its va_list, hence the copy.
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);

    std::string line;
    if (needed > 0) {
        // One extra byte for the terminator that vsnprintf writes.
        std::vector<char> buffer(static_cast<size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        line.assign(buffer.data(), static_cast<size_t>(needed));
    }
    va_end(args);

    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();

    if (const LogSink& sink = currentSink()) {
        sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

}  // namespace bk
