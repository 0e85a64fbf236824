/*
 * Formats printf-style messages into single lines and hands each to the installed sink, or to
 * stderr when none is set. The sink lives in a function-local static, and both replacing and
 * calling it happen under one recursive mutex. Formatting is finished before the lock is taken.
 */
#include "bk/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace bk {

namespace {

LogSink& currentSink() {
    static LogSink sink;
    return sink;
}

// The render thread logs too; a sink hears one line at a time (and may log itself).
std::recursive_mutex& sinkMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

}  // namespace

void setLogSink(LogSink sink) {
    const std::lock_guard<std::recursive_mutex> lock(sinkMutex());
    currentSink() = std::move(sink);
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up a va_list, so the first vsnprintf gets a copy and args stays fresh for the
    // second.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);

    std::string line;
    if (needed > 0) {
        std::vector<char> buffer(static_cast<size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        line.assign(buffer.data(), static_cast<size_t>(needed));
    }
    va_end(args);

    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();

    const std::lock_guard<std::recursive_mutex> lock(sinkMutex());
    if (const LogSink& sink = currentSink()) {
        sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

}  // namespace bk
