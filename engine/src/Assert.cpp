/*
 * Formats a misuse message, logs it and, in Abort mode, also prints it to stderr and ends the
 * process.
 */
#include "bk/Assert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bk/Log.h"

namespace bk {

namespace {

#ifdef NDEBUG
MisuseMode g_mode = MisuseMode::Log;
#else
MisuseMode g_mode = MisuseMode::Abort;
#endif

}  // namespace

// Returns the mode that was in force, so a caller can put it back afterwards.
MisuseMode setMisuseMode(MisuseMode mode) {
    const MisuseMode previous = g_mode;
    g_mode = mode;
    return previous;
}

MisuseMode misuseMode() {
    return g_mode;
}

namespace detail {

void reportMisuse(const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up a va_list, so the first pass reads a copy and args is still fresh for the
    // second.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string what;
    // On a format error or empty text, what stays empty and the message still gives the place.
    if (needed > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        what.assign(buffer.data(), static_cast<std::size_t>(needed));
    }
    va_end(args);

    const char* slash = std::strrchr(file, '/');
    const std::string message = "engine misuse: " + what + " (" + (slash ? slash + 1 : file) + ":" +
                                std::to_string(line) + ")";
    log("%s", message.c_str());
    if (g_mode == MisuseMode::Abort) {
        // The log may go to a file or a test's sink; say it where a crash is looked at too.
        std::fprintf(stderr, "%s\n", message.c_str());
        std::abort();
    }
}

}  // namespace detail

}  // namespace bk
