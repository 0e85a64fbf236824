// The render thread: jobs run in order, one at a time, on a thread of their own (or in place);
// a job handed over runs while the caller goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "../../engine/src/backend/RenderThread.h"

namespace bk::test {
namespace {

TEST(RenderThread, JobsRunInTheOrderGivenOnTheirOwnThread) {
    std::vector<int> order;
    std::thread::id ranOn;
    {
        RenderThread thread(true);
        for (int i = 0; i < 50; ++i) thread.post([&order, i] { order.push_back(i); });
        thread.run([&] { ranOn = std::this_thread::get_id(); });
        EXPECT_FALSE(thread.onThread());
    }
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(RenderThread, APostedJobRunsWhileTheCallerGoesOnAndWaitWaitsForIt) {
    RenderThread thread(true);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> done{false};
    thread.post([&] {
        // Bounded, so a post that waited for its job fails instead of hanging.
        released.wait_for(std::chrono::seconds(10));
        done = true;
    });
    EXPECT_FALSE(done.load());  // post came back while the job waits
    release.set_value();
    thread.wait();
    EXPECT_TRUE(done.load());
}

TEST(RenderThread, TheNextJobWaitsForTheOneRunningAndRunWaitsForItsOwn) {
    RenderThread thread(true);
    std::atomic<int> running{0}, most{0};
    auto job = [&] {
        most = std::max(most.load(), ++running);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --running;
    };
    for (int i = 0; i < 5; ++i) thread.post(job);
    int seen = -1;
    thread.run([&] { seen = running.load(); });
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(seen, 0);
}

TEST(RenderThread, InlineRunsEachJobInPlaceAtOnce) {
    RenderThread thread(false);
    std::thread::id ranOn;
    bool done = false;
    thread.post([&] {
        ranOn = std::this_thread::get_id();
        done = true;
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(thread.onThread());
}

}  // namespace
}  // namespace bk::test
