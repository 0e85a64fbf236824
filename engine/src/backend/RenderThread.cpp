/*
 * Passes jobs through a single slot, job_, to a worker thread, or runs them in place when not
 * threaded. post fills the slot and sets busy_; serve clears it once the job has returned. post,
 * wait and the destructor block until then, all under mutex_.
 */
#include "backend/RenderThread.h"

#include <utility>

namespace bk {

RenderThread::RenderThread(bool threaded) : threaded_(threaded) {
    if (threaded_) thread_ = std::thread([this] { serve(); });
}

RenderThread::~RenderThread() {
    if (!threaded_) return;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !busy_; });
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void RenderThread::post(Job job) {
    if (!threaded_) {
        job();
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // A threaded job must not call post: busy_ stays set until that job returns, so this would
        // wait for ever.
        changed_.wait(lock, [this] { return !busy_; });
        job_ = std::move(job);
        busy_ = true;
    }
    changed_.notify_all();
}

void RenderThread::run(Job job) {
    if (!threaded_ || onThread()) {
        job();
        return;
    }
    post(std::move(job));
    wait();
}

void RenderThread::wait() {
    if (!threaded_ || onThread()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
}

bool RenderThread::onThread() const {
    return !threaded_ || std::this_thread::get_id() == thread_.get_id();
}

void RenderThread::serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || stop_; });
        if (!busy_ && stop_) return;
        Job job = std::move(job_);
        job_ = nullptr;
        lock.unlock();
        job();
        job = nullptr;  // what it holds goes before the caller hears it is done
        lock.lock();
        busy_ = false;
        // Wakes all, since posters, waiters and the worker share one condition variable.
        changed_.notify_all();
    }
}

}  // namespace bk
