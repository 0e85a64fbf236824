#include <algorithm>
#include <csignal>
#include <cstdlib>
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

// Headless, one step a turn, as fast as it goes. In a window, each display frame runs the steps
// the time since the last one calls for (StepClock), the window's events delivered at the first,
// and draws the latest; a frame with no step due draws nothing and leaves the events to the next
// step. Then it sleeps until the next step is due (vsync, where there is one, waits in the
// present).
void Host::loop() {
    if (options_.autoplay) {
        if (setup_.makeAutoplayer) {
            autoplayer_ = setup_.makeAutoplayer();
            bk::log("host: autoplay: the bot plays until the player touches");
        } else {
            bk::log("host: --autoplay: no game linked in, so no bot; the player plays");
        }
    }
    if (!options_.headless) {
        if (const char* seam = std::getenv("BRAKKEL_FRAME_INTERVALS"); seam && seam[0] != '\0') {
            FrameIntervals intervals = parseFrameIntervals(seam);
            if (intervals.ok()) {
                drivenTimes_ = std::make_unique<DrivenFrameTimes>(std::move(intervals.seconds));
                bk::log("host: display frames at the intervals of BRAKKEL_FRAME_INTERVALS (%s)",
                        seam);
            } else {
                bk::log("host: BRAKKEL_FRAME_INTERVALS: %s; the real clock runs",
                        intervals.error.c_str());
            }
        }
    }
    frame_ = 0;
    for (;;) {
        const Clock::time_point start = Clock::now();
        if (scoreClient_) scoreClient_->pump();  // the service's answers, between frames
        int steps = 1;
        if (!options_.headless) {
            const StepClock::Due due = clock_.frame(windowTime());
            if (due.dropped > 0)
                bk::log("host: frame %ld: %d steps behind the clock; the game slows for them",
                        frame_, due.dropped);
            steps = due.steps;
        }
        bool last = false;
        for (int i = 0; i < steps && !last; ++i) {
            last = step(!options_.headless && i == 0, i + 1 == steps, start);
            if (!last) ++frame_;
        }
        if (last) break;
        if (!options_.headless) pace();
    }
}

bool Host::step(bool withWindow, bool drawn, Clock::time_point frameStart) {
    Director& director = Director::getInstance();
    bool quit = false;
    if (withWindow && pollWindow()) {
        quit = true;
        deliverApp(TouchEvent::Kind::Quit, Lifecycle::Cause::Window);
    }
    quit = playScript() || quit;
    playAutoplay();
    if (const int stopBy = StopSignals::pending(); stopBy != 0 && !quit) {
        quit = true;
        bk::log("host: frame %ld: %s, stopping", frame_, stopBy == SIGINT ? "SIGINT" : "SIGTERM");
        deliverApp(TouchEvent::Kind::Quit, Lifecycle::Cause::Window);
    }

    if (frame_ == 0) returnFreedMemory(true);
    session_.update(static_cast<float>(StepClock::kStep));
    logAudio();
    if (!options_.headless) session_.follow(*renderer_);

    const bool last =
        quit || director.isEnded() || (options_.frames > 0 && frame_ + 1 >= options_.frames);
    const bool shotDue = shots_.due(frame_, last);
    // A step drawn for a shot alone, before the frame's last, is shown for that moment too.
    if ((drawn || last || shotDue) && shouldDraw(shotDue)) {
        session_.draw(*renderer_, visibleDesignSize(), [&] {
            if (overlay_.shown())
                overlay_.draw(*renderer_, session_.sceneFit().layout(),
                              director.getDesignResolutionSize().width, Clock::now() - frameStart);
            writeShots(last);  // before the present, after which a window's pixels are gone
        });
    }
    if (frame_ == 0) {
        // The first frame's uploads free the pictures' pixels on the render thread: drawn and
        // shown before freed memory is kept again.
        renderer_->finishDrawing();
        returnFreedMemory(false);
        startupPhase("first frame (update, drawing, shown)");
        startupDone();
        openAudioDevice();  // the window shows the game while the device opens
        openScoreTransport();
        // The start-up's time (the first upload, the audio device) is not the game's to catch up.
        if (!options_.headless && !drivenTimes_) clock_.restart(windowTime());
    }
    return last;
}

double Host::windowTime() {
    if (drivenTimes_) return drivenTimes_->next();
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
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

// Until the next step is due; the seam's clock waits for nothing.
void Host::pace() const {
    if (drivenTimes_) return;
    const double wait = clock_.untilNextStep(
        std::chrono::duration<double>(Clock::now().time_since_epoch()).count());
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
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
