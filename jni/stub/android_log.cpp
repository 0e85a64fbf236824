/*
 * Formats each log call into a 1024-byte buffer, cutting longer text short, and passes it to
 * bk::log.
 */
#include <android/log.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "bk/Log.h"

extern "C" int __android_log_print(int priority, const char* tag, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    bk::log("%s/%d: %s", tag, priority, text);
    return 0;
}
