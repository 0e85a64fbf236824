#include <algorithm>
#include <csignal>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "HostRun.h"
#include "StartupTimes.h"
#include "bk/Director.h"
#include "bk/Log.h"

namespace bk::host {

namespace {
// Waking a little before the frame is due leaves the rest to vsync where there is one.
constexpr auto kPacingMargin = std::chrono::milliseconds(1);

// The first scene's pictures were decoded ahead on threads of their own, into heaps of their
// own, which keep what is freed at their top while the renderer asks the allocator to keep freed
// memory for reuse (kRendererTrimThreshold, as keepFreedMemoryForReuse sets it). For the first
// frame, which uploads those pictures and frees them, freed memory goes back to the system; then
// the renderer's setting holds again.
void returnFreedMemory(bool firstFrame) {
#if defined(__GLIBC__)
    constexpr std::size_t kRendererTrimThreshold = 256 * 1024 * 1024;
    constexpr std::size_t kFirstFrameTrimThreshold = 128 * 1024;
    mallopt(M_TRIM_THRESHOLD,
            static_cast<int>(firstFrame ? kFirstFrameTrimThreshold : kRendererTrimThreshold));
    if (firstFrame) malloc_trim(0);
#else
    (void)firstFrame;
#endif
}

}  // namespace

// --- the loop ----------------------------------------------------------------------------------

void Host::loop() {
    Director& director = Director::getInstance();
    const double interval =
        director.getAnimationInterval() > 0 ? director.getAnimationInterval() : 1.0 / 60;
    Clock::time_point previous = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(interval));
    if (options_.autoplay) {
        if (setup_.makeAutoplayer) {
            autoplayer_ = setup_.makeAutoplayer();
            bk::log("host: autoplay: the bot plays until the player touches");
        } else {
            bk::log("host: --autoplay: no game linked in, so no bot; the player plays");
        }
    }
    for (frame_ = 0;; ++frame_) {
        const Clock::time_point start = Clock::now();
        bool quit = false;
        if (!options_.headless && pollWindow()) {
            quit = true;
            TouchEvent closed;
            closed.kind = TouchEvent::Kind::Quit;
            deliver(closed, Lifecycle::Cause::Window);
        }
        quit = playScript() || quit;
        playAutoplay();
        if (const int stopBy = StopSignals::pending(); stopBy != 0 && !quit) {
            quit = true;
            bk::log("host: frame %ld: %s, stopping", frame_,
                    stopBy == SIGINT ? "SIGINT" : "SIGTERM");
            TouchEvent stop;
            stop.kind = TouchEvent::Kind::Quit;
            deliver(stop, Lifecycle::Cause::Window);
        }

        float dt = kHeadlessFrameTime;
        if (!options_.headless) {
            dt = std::chrono::duration<float>(start - previous).count();
            dt = std::clamp(dt, 0.0f, kMaxFrameTime);
        }
        previous = start;
        if (frame_ == 0) returnFreedMemory(true);
        session_.update(dt);
        logAudio();
        if (!options_.headless) session_.follow(*renderer_);

        const bool last =
            quit || director.isEnded() || (options_.frames > 0 && frame_ + 1 >= options_.frames);
        if (shouldDraw(shots_.due(frame_, last))) {
            session_.draw(*renderer_, visibleDesignSize(), [&] {
                if (overlay_.shown())
                    overlay_.draw(*renderer_, session_.sceneFit().layout(),
                                  director.getDesignResolutionSize().width, Clock::now() - start);
                writeShots(last);  // before the present, after which a window's pixels are gone
            });
        }
        if (frame_ == 0) {
            returnFreedMemory(false);
            startupPhase("first frame (update, drawing, shown)");
            startupDone();
            openAudioDevice();  // the window shows the game while the device opens
        }
        if (last) break;
        if (!options_.headless) pace(start);
    }
}

bool Host::shouldDraw(bool shotDue) const {
    if (shotDue) return true;
    if (options_.headless) return drawPolicy_ == DrawPolicy::EveryFrame;
    SDL_Window* window = renderer_->window();
    return !(window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED));
}

void Host::writeShots(bool last) {
    for (const std::string& file : shots_.take(frame_, last)) {
        // Headless, the picture is the window the size asked for: the frame and its bands.
        const Size canvas = options_.headless ? Size{static_cast<float>(options_.width),
                                                     static_cast<float>(options_.height)}
                                              : Size{};
        const Output& output = outputs_.shot(file);
        std::string why;
        if (renderer_->savePng(output.folder, output.name, why, canvas)) {
            bk::log("host: frame %ld written to %s", frame_, file.c_str());
        } else {
            sayError("--shot: cannot write '" + file + "' (" + why + ")");
            shotFailed_ = true;
        }
    }
}

void Host::logAudio() {
    if (!recordingAudio_) return;
    // The recorder keeps only its latest calls; the total says how many are new since the last
    // frame, and those are the last ones it holds.
    const auto& calls = recordingAudio_->calls();
    const std::size_t total = recordingAudio_->totalCalls();
    if (total < audioCallsLogged_) audioCallsLogged_ = 0;  // the game cleared them
    const std::size_t fresh = std::min(total - audioCallsLogged_, calls.size());
    for (std::size_t i = calls.size() - fresh; i < calls.size(); ++i) {
        bk::log("audio: %s", calls[i].c_str());
    }
    audioCallsLogged_ = total;
}

void Host::pace(Clock::time_point frameStart) const {
    double interval = Director::getInstance().getAnimationInterval();
    if (interval <= 0) interval = 1.0 / 60;
    const auto due =
        frameStart +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval)) -
        kPacingMargin;
    if (Clock::now() < due) std::this_thread::sleep_until(due);
}

// The frame drawn, in design points. Headless, the window is the offscreen frame itself.
Size Host::visibleDesignSize() const {
    const float designWidth = Director::getInstance().getDesignResolutionSize().width;
    if (!options_.headless) return session_.visibleInPoints();
    const Size frame = renderer_->pixelSize();
    if (frame.width <= 0 || designWidth <= 0) return {0, 0};
    return {designWidth, frame.height * designWidth / frame.width};
}

}  // namespace bk::host
