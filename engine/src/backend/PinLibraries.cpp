#include "backend/PinLibraries.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <link.h>
#endif

namespace bk {

#ifdef __EMSCRIPTEN__
// A page loads no shared libraries, so none can go away.
void pinLoadedLibraries() {}
#else
namespace {
int pin(struct dl_phdr_info* info, size_t, void*) {
    if (info->dlpi_name && info->dlpi_name[0] != '\0') {
        // RTLD_NOLOAD only adds a reference to a library that is already there.
        dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return 0;
}
}  // namespace

void pinLoadedLibraries() {
    dl_iterate_phdr(pin, nullptr);
}
#endif

}  // namespace bk
