#include "QuietAudioLibrary.h"

#include <dlfcn.h>

namespace bk::host {

namespace {
extern "C" void ignoreLibraryError(const char*, int, const char*, int, const char*, ...) {}

using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetErrorHandler = int (*)(ErrorHandler);
}  // namespace

void quietAudioLibraryErrors() {
    // Loaded here first and never closed, so the audio layer loading it later gets this same
    // instance, with the handler set.
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!library) return;
    auto set = reinterpret_cast<SetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (set) set(ignoreLibraryError);
}

}  // namespace bk::host
