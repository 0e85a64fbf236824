/*
 * Carries out three requests for the platform layer: keeping a picture, copying text and opening
 * an address. Each service returns an empty string on success and otherwise the reason as text.
 * Keeping a picture first finds the player's folder, then reads the source whole, and only then
 * writes the copy under a name made from the local time.
 */
#include "DesktopServices.h"

#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "bk/FolderFiles.h"

// POSIX leaves this declaration to the program; the child process below is given the host's
// environment through it.
extern char** environ;

namespace bk::host {
namespace {

bool isFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The first line `xdg-user-dir PICTURES` prints; "" when it cannot run. No shell is involved.
std::string askXdgUserDir() {
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made as its standard output
    // lacks the flag and stays open.
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    char program[] = "xdg-user-dir", which[] = "PICTURES";
    char* argv[] = {program, which, nullptr};
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, program, &files, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&files);
    ::close(out[1]);
    std::string text;
    char buffer[1024];
    ssize_t n = 0;
    // The host's own write end is closed by now, so read() reports the end once the child's is
    // closed too. Interrupted reads are tried again. The size is tested before each read, so the
    // text can reach at most 4095 + 1024 = 5119 bytes.
    while (started && text.size() < 4096 &&
           ((n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    // Collects the child, which would otherwise remain as a zombie. A failure status discards
    // whatever was printed.
    if (started) ::waitpid(pid, &status, 0);
    if (!started || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return trimmed(text.substr(0, text.find('\n')));
}

}  // namespace

std::string picturesFolder() {
    const char* home = std::getenv("HOME");
    const std::string homeDir = home && home[0] == '/' ? trimmed(home) : std::string();
    const std::string asked = askXdgUserDir();
    // xdg-user-dir answers the home folder itself when no pictures folder is set.
    if (!asked.empty() && asked[0] == '/' && asked != homeDir && asked != homeDir + "/")
        return asked;
    // For example, with HOME as /home/player, the answer "/home/player/" leads to
    // /home/player/Pictures. The folder is only named here, not created; keepPictureIn() checks
    // that it exists.
    return homeDir.empty() ? std::string() : homeDir + "/Pictures";
}

std::string keepPictureIn(const std::string& folder, const std::string& source, std::time_t when) {
    if (!isFolder(folder)) return "no pictures folder" + (folder.empty() ? "" : " at " + folder);
    constexpr std::size_t kMaxPictureBytes = 64 * 1024 * 1024;  // far beyond a screenshot
    // The game's own file: a link in its place is not the game's picture, wherever it points.
    const bk::FileRead got = bk::readFileAt(source, kMaxPictureBytes, bk::Links::Refuse);
    // An empty file counts as a failure too, so no blank picture is kept.
    if (got.status != bk::FileRead::Status::Ok || got.text.empty()) {
        return "cannot read " + source +
               (got.fault.empty() ? std::string() : " (" + got.fault + ")");
    }
    std::string why;
    const bk::Folder pictures = bk::Folder::open(folder, why);
    if (!pictures.isOpen()) return "cannot write in " + folder + " (" + why + ")";
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[64];
    // Dots separate the time because some file systems refuse colons in names.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &local);
    const std::string base = std::string("Brakkel ") + stamp;
    // Written beside its name and moved into place whole, never over another picture.
    const std::string kept = bk::saveNewFileIn(
        pictures,
        [&](int n) {
            // The first try has no number, the next (n = 1) adds " 2", and n = 998 adds " 999";
            // from 999 on the name is empty.
            return n >= 999 ? std::string()
                            : base + (n == 0 ? "" : " " + std::to_string(n + 1)) + ".jpg";
        },
        base + ".jpg.partial", got.text, why);
    if (kept.empty()) return "cannot write in " + folder + " (" + why + ")";
    return {};
}

PlatformServices desktopServices() {
    PlatformServices services;
    services.keepPicture = [](const std::string& path) {
        // The folder is asked for anew with each picture, so a changed setting counts at once, but
        // the call waits for the child process.
        return keepPictureIn(picturesFolder(), path, std::time(nullptr));
    };
    services.copyText = [](const std::string& text) -> std::string {
        // SDL's clipboard belongs to its video part, which a run without a window does not start.
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return "no clipboard without a window";
        if (SDL_SetClipboardText(text.c_str()) != 0) return SDL_GetError();
        return {};
    };
    services.openAddress = [](const std::string& address) -> std::string {
        if (SDL_OpenURL(address.c_str()) != 0) return SDL_GetError();
        return {};
    };
    return services;
}

}  // namespace bk::host
