/*
 * Works out the host's choices from plain values: the content folder, window and frame geometry,
 * key meanings, finger ids, owed pictures and the pause state. Most functions keep nothing between
 * calls; FingerIds, ShotPlan and Lifecycle hold the state of a run. The geometry builds up in
 * order: layoutForWindow gives the frame, fitFrame places it in the window, and shownRect and
 * windowPixelToDesign use that fit. Only the folder functions touch the file system.
 */
#include "HostParts.h"

#include <SDL_keycode.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace bk::host {

namespace {
// An empty path stays empty, since adding the slash would turn it into the root folder.
std::string asFolder(const std::string& dir) {
    if (dir.empty() || dir.back() == '/') return dir;
    return dir + "/";
}

bool isFolder(const std::string& dir) {
    // With the error code, a path that cannot be examined counts as no folder instead of throwing.
    std::error_code ec;
    return !dir.empty() && std::filesystem::is_directory(dir, ec);
}
}  // namespace

std::string findContentDir(const char* envOverride, const std::string& executableDir,
                           const std::string& builtInDir) {
    // An override that names no folder is passed over without a message, and the search goes on.
    if (envOverride && isFolder(envOverride)) return asFolder(envOverride);
    if (!executableDir.empty()) {
        const std::string beside = asFolder(executableDir) + "content";
        if (isFolder(beside)) return asFolder(beside);
        // Installed under a prefix: bin/brakkel and share/brakkel/content.
        const std::string shared = asFolder(executableDir) + "../share/brakkel/content";
        if (isFolder(shared)) return asFolder(shared);
    }
    if (isFolder(builtInDir)) return asFolder(builtInDir);
    return {};
}

PixelSize chooseWindowSize(const HostOptions& options, int usableWidth, int usableHeight) {
    if (options.sizeGiven) return {options.width, options.height};
    PixelSize size{HostOptions::kDefaultWidth, HostOptions::kDefaultHeight};
    const bool tooTall = usableHeight > 0 && usableHeight < size.height;
    const bool tooWide = usableWidth > 0 && usableWidth < size.width;
    if (!tooTall && !tooWide) return size;
    // Largest 2:3 inside the usable area, in steps of 2 x 3 pixels so the shape stays exact.
    long steps = std::min<long>(size.width / 2, size.height / 3);
    if (usableHeight > 0) steps = std::min<long>(steps, usableHeight / 3);
    if (usableWidth > 0) steps = std::min<long>(steps, usableWidth / 2);
    // At least one step, so a usable height of 1 or 2 still gives a 2 x 3 window and not an empty
    // one.
    steps = std::max<long>(steps, 1);
    return {static_cast<int>(steps * 2), static_cast<int>(steps * 3)};
}

Size layoutForWindow(Size window) {
    const float w = window.width, h = window.height;
    if (!(w > 0 && h > 0)) return window;
    // Compared as products, so an exact 2:3 or 9:21 window is its own layout.
    if (w * 3 > h * 2) return {std::floor(h * kWidestShape), h};
    if (w * 21 < h * 9) return {w, std::floor(w / kTallestShape)};
    return window;
}

FrameFit fitFrame(Size frame, Size window) {
    if (!(frame.width > 0 && frame.height > 0 && window.width > 0 && window.height > 0)) return {};
    // The smaller ratio lets the whole frame fit, and the offsets halve what is left over: 720 x
    // 1080 in 1920 x 1080 has scale 1, x 600 and y 0.
    const float scale = std::min(window.width / frame.width, window.height / frame.height);
    return {(window.width - frame.width * scale) / 2, (window.height - frame.height * scale) / 2,
            scale};
}

Rect shownRect(const FrameFit& fit, Size frame) {
    return {fit.x, fit.y, frame.width * fit.scale, frame.height * fit.scale};
}

Vec2 windowPixelToDesign(const FrameFit& fit, Size frame, float designWidth, Vec2 pixel) {
    // Frame pixels per design point, so s is window pixels per point. With that 720 x 1080 frame
    // and 320 points, s is 2.25 and the pixel (960, 540) becomes (160, 240), y being measured up
    // from the frame's lower edge.
    const float canvas = designWidth > 0 ? frame.width / designWidth : 1.0f;
    const float s = fit.scale * canvas;
    return {(pixel.x - fit.x) / s, (frame.height * fit.scale - (pixel.y - fit.y)) / s};
}

HostKey hostKeyFor(int keycode, bool alt) {
    switch (keycode) {
        case SDLK_ESCAPE:
        case SDLK_p:
            return HostKey::Pause;
        case SDLK_F11:
            return HostKey::Fullscreen;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return alt ? HostKey::Fullscreen : HostKey::None;
        case SDLK_m:
            return HostKey::Mute;
        case SDLK_F3:
            return HostKey::Overlay;
        default:
            return HostKey::None;
    }
}

std::string whyFolderUnwritable(const std::string& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return "not a folder";
    const std::string probe = asFolder(dir) + ".brakkel-probe-" + std::to_string(::getpid());
    // Making a file shows what mode bits would not, such as a read-only file system. O_EXCL keeps
    // it from opening a file already there, and the process id keeps two runs apart.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

std::optional<int> FingerIds::press(std::int64_t finger) {
    // A second press of a finger already down keeps its id and takes no new slot.
    if (auto known = find(finger)) return known;
    for (int slot = 0; slot < kMaxFingers; ++slot) {
        // The map is keyed by finger, so a free slot is found by looking through the values. With
        // ids 1 and 2 held, lifting the first gives id 1 to the next finger.
        const bool taken = std::any_of(slots_.begin(), slots_.end(),
                                       [slot](const auto& entry) { return entry.second == slot; });
        if (!taken) {
            slots_[finger] = slot;
            return kFirstFingerTouchId + slot;
        }
    }
    return std::nullopt;
}

std::optional<int> FingerIds::find(std::int64_t finger) const {
    const auto it = slots_.find(finger);
    if (it == slots_.end()) return std::nullopt;
    return kFirstFingerTouchId + it->second;
}

std::optional<int> FingerIds::release(std::int64_t finger) {
    // Looked up before the erase, which would lose it; an unknown finger frees nothing and returns
    // nothing.
    auto id = find(finger);
    slots_.erase(finger);
    return id;
}

std::vector<int> FingerIds::ids() const {
    std::vector<int> out;
    for (const auto& entry : slots_) out.push_back(kFirstFingerTouchId + entry.second);
    // The map runs in the order of the finger numbers, not of the ids.
    std::sort(out.begin(), out.end());
    return out;
}

Vec2 arrowKeyPoint(bool right, Size visibleSize) {
    return {visibleSize.width * (right ? 0.75f : 0.25f), visibleSize.height * 0.5f};
}

TouchPhase touchPhaseOf(TouchEvent::Kind kind) {
    switch (kind) {
        case TouchEvent::Kind::Move:
            return TouchPhase::Moved;
        case TouchEvent::Kind::Up:
            return TouchPhase::Ended;
        case TouchEvent::Kind::Cancel:
            return TouchPhase::Cancelled;
        // Down lands here, but so would Pause or Quit, hence the limit to touch kinds.
        default:
            return TouchPhase::Began;
    }
}

bool ShotPlan::matches(const ShotRequest& shot, long frame, bool last) const {
    // The last frame can owe both the pictures asked for by its number and the kLastFrame ones.
    return shot.frame == frame || (last && shot.frame == ShotRequest::kLastFrame);
}

bool ShotPlan::due(long frame, bool last) const {
    for (std::size_t i = 0; i < shots_.size(); ++i) {
        if (!taken_[i] && matches(shots_[i], frame, last)) return true;
    }
    return false;
}

std::vector<std::string> ShotPlan::take(long frame, bool last) {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < shots_.size(); ++i) {
        if (!taken_[i] && matches(shots_[i], frame, last)) {
            // Marked when handed out, not when written: a picture that fails to save is not tried
            // again and does not show up in untaken.
            taken_[i] = true;
            files.push_back(shots_[i].file);
        }
    }
    return files;
}

std::vector<ShotRequest> ShotPlan::untaken() const {
    std::vector<ShotRequest> out;
    for (std::size_t i = 0; i < shots_.size(); ++i) {
        if (!taken_[i]) out.push_back(shots_[i]);
    }
    return out;
}

Lifecycle::Change Lifecycle::background(Cause cause) {
    // The first cause stays: when the window loses focus during a key's pause, the cause is still
    // Keyboard, and regaining focus does not resume.
    if (away_) return Change::None;
    away_ = cause;
    return Change::ToBackground;
}

Lifecycle::Change Lifecycle::foreground(Cause cause) {
    if (!away_) return Change::None;
    if (cause == Cause::Window && *away_ != Cause::Window) return Change::None;
    away_.reset();
    return Change::ToForeground;
}

Lifecycle::Change Lifecycle::toggle() {
    // The keyboard ends an absence of any cause, since foreground turns down only the window.
    return away_ ? foreground(Cause::Keyboard) : background(Cause::Keyboard);
}

DrawPolicy drawPolicyFromEnv(const char* value) {
    // The match is exact, so "Shots" draws every frame.
    if (value && std::strcmp(value, "shots") == 0) return DrawPolicy::ShotsOnly;
    return DrawPolicy::EveryFrame;
}

std::optional<std::string> desktopReplyTo(const std::string& message) {
    if (message == "popWindow") return std::string("callBackFromNative");
    return std::nullopt;
}

}  // namespace bk::host
