#include "backend/PinLibraries.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

namespace bk {

#ifdef __EMSCRIPTEN__
// A page loads no shared libraries, so none can go away.
void pinLoadedLibraries() {}
#else
namespace {
int listName(struct dl_phdr_info* info, size_t, void* names) {
    if (info->dlpi_name && info->dlpi_name[0] != '\0')
        static_cast<std::vector<std::string>*>(names)->emplace_back(info->dlpi_name);
    return 0;
}
}  // namespace

// The names are listed first and opened after: a dlopen inside dl_iterate_phdr's callback takes
// the loader's locks in the opposite order to another thread's dlopen (the render thread's
// driver loading its compiler's libraries), and the two would wait for each other for ever.
void pinLoadedLibraries() {
    std::vector<std::string> names;
    dl_iterate_phdr(listName, &names);
    // RTLD_NOLOAD only adds a reference to a library that is already there.
    for (const std::string& name : names)
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif

}  // namespace bk
