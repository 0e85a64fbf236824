#pragma once
// The thread that owns the renderer's GL context: every call to SDL's renderer (and to GL) runs
// there, as jobs taken in the order given. The game's thread builds the next frame while the
// last one is drawn; at most one job runs and none waits behind it, so a frame handed over
// waits for the one before it to be drawn, and memory stays at two frames.
//
// Inline (the page, which has one thread), a job runs at once on the caller's thread: the same
// code path, drawn in place.
//
//   RenderThread thread(true);
//   thread.run([&] { sdl = SDL_CreateRenderer(...); });  // waits for it
//   thread.post([&] { drawTheFrame(); });              // returns once taken
//   thread.wait();                                      // until it is done
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace bk {

class RenderThread {
public:
    using Job = std::function<void()>;

    explicit RenderThread(bool threaded);
    ~RenderThread();  // waits for the job running, then stops
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    // Hands `job` over once the job before it is done; returns without waiting for it.
    void post(Job job);
    // Runs `job` after the one before and waits for it.
    void run(Job job);
    // Until no job runs.
    void wait();
    // Whether the caller is the thread jobs run on (inline: always).
    bool onThread() const;
    bool threaded() const { return threaded_; }

private:
    void serve();

    const bool threaded_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Job job_;
    bool busy_ = false;  // a job is handed over and not yet done
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace bk
