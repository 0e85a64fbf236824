#include "GlDriverWarmUp.h"

#include <SDL.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

namespace bk::host {

namespace {

constexpr const char* kMesaDriver = "swrast_dri.so";

struct Interface {
    std::vector<const char*> libraries;  // what SDL opens, in its order
    const char* mesa;                    // Mesa's vendor library, and its entry point
    const char* entry;
};

Interface interfaceOf(GlInterface api) {
    if (api == GlInterface::Egl)
        return {{"libGL.so.1", "libEGL.so.1"}, "libEGL_mesa.so.0", "__egl_Main"};
    return {{"libGL.so.1"}, "libGLX_mesa.so.0", "__glx_Main"};
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] != '\0';
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Where the loader found Mesa's vendor library, "" when it is not there.
std::string mesaDir(const Interface& api) {
    void* mesa = dlopen(api.mesa, RTLD_NOW | RTLD_LOCAL);
    if (!mesa) return {};
    void* symbol = dlsym(mesa, api.entry);
    Dl_info info{};
    if (!symbol || dladdr(symbol, &info) == 0 || !info.dli_fname) return {};
    return directoryOf(info.dli_fname);
}

void load(GlInterface api) {
    // Never closed: SDL and the vendor library open the same files next and keep them.
    const Interface chosen = interfaceOf(api);
    for (const char* library : chosen.libraries) dlopen(library, RTLD_NOW | RTLD_LOCAL);
    const char* driversPath = std::getenv("LIBGL_DRIVERS_PATH");
    for (const std::string& file :
         glDriverFiles(api, mesaDir(chosen), driversPath ? driversPath : ""))
        dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

void useEglOnX() {
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");  // the environment's setting wins
}

std::vector<std::string> glDriverFiles(GlInterface api, const std::string& libDir,
                                       const std::string& driversPath) {
    if (libDir.empty()) return {};
    std::vector<std::string> files{libDir + "/" + interfaceOf(api).mesa};
    // The first folder of the drivers' path, as Mesa searches it first; else Mesa's own.
    const std::string folder =
        driversPath.empty() ? libDir + "/dri" : driversPath.substr(0, driversPath.find(':'));
    const std::string driver = folder + "/" + kMesaDriver;
    struct stat st {};
    // One file under many names is Mesa's single driver for every device; a file of its own is
    // the software driver alone, which a machine with a GPU would load for nothing.
    if (::stat(driver.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1)
        files.push_back(driver);
    return files;
}

void GlDriverWarmUp::start() {
    if (thread_.joinable()) return;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && driver[0] != '\0' && std::string(driver) != "x11") return;
    if (!isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("SDL_VIDEO_GL_DRIVER") ||
        isSet("SDL_VIDEO_EGL_DRIVER"))
        return;
    // Another GL vendor's library asked for by name: Mesa's would be loaded for nothing.
    const char* vendor = std::getenv("__GLX_VENDOR_LIBRARY_NAME");
    if (vendor && vendor[0] != '\0' && std::string(vendor) != "mesa") return;
    const GlInterface api = SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE)
                                ? GlInterface::Egl
                                : GlInterface::Glx;
    thread_ = std::thread(load, api);
}

void GlDriverWarmUp::finish() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace bk::host
