#pragma once
// Debug log: printf-style lines to whatever sink the host installs (standard error by default).
#include <functional>
#include <string>

namespace bk {

using LogSink = std::function<void(const std::string& line)>;

// Replaces the sink; an empty function restores standard error.
void setLogSink(LogSink sink);

// Writes one line (a trailing newline is not needed).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace bk
