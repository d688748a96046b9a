// Work a Cancel need not wait for: it runs on a thread of its own under a
// cancellable load, the waiter returns at once when the load is cancelled,
// and the work, left behind, sees its own flag set and ends by itself.
#include "platform/rowvane/reading_cancel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

// Waits (at most a minute) until no work is left behind.
bool AllLeftWorksEnded()
{
    for (int i = 0; i < 600 && rowvane::AbandonedWorks() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return rowvane::AbandonedWorks() == 0;
}

TEST(ReadingCancelThreads, WorkEndsOnItsOwnThreadAndHandsItsResultOver)
{
    const std::atomic<bool> cancel { false };
    const rowvane::CancelScope scope(&cancel);
    auto result = std::make_shared<std::vector<int>>();
    std::thread::id ranOn;
    EXPECT_TRUE(rowvane::RunUnlessCancelled([result, &ranOn] {
        ranOn = std::this_thread::get_id();
        for (int i = 0; i < 1000; ++i)
            result->push_back(i);
    }));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(result->size(), 1000u);
    EXPECT_EQ(result.use_count(), 1); // what the work held went with it
}

TEST(ReadingCancelThreads, WithoutACancellableLoadWorkRunsHere)
{
    std::thread::id ranOn;
    EXPECT_TRUE(rowvane::RunUnlessCancelled([&ranOn] { ranOn = std::this_thread::get_id(); }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(ReadingCancelThreads, ACancelEndsTheWaitAndTheWorkEndsByItself)
{
    // The work waits for the test as a connect waits for a silent server.
    auto release = std::make_shared<std::promise<void>>();
    auto started = std::make_shared<std::promise<void>>();
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    std::future<void> workStarted = started->get_future();
    std::atomic<bool> cancel { false };
    std::thread load([&] {
        const rowvane::CancelScope scope(&cancel);
        const bool ended = rowvane::RunUnlessCancelled([gate = release->get_future().share(), started, sawCancel] {
            started->set_value();
            gate.wait();
            *sawCancel = rowvane::ReadingCancelled();
        });
        EXPECT_FALSE(ended);
        EXPECT_TRUE(rowvane::ReadingCancelled());
    });
    workStarted.wait();
    cancel = true;
    load.join();
    EXPECT_EQ(rowvane::AbandonedWorks(), 1u); // the waiter did not wait for it
    release->set_value();
    EXPECT_TRUE(AllLeftWorksEnded());
    EXPECT_TRUE(*sawCancel);

    // A load cancelled before the work starts runs none.
    bool ran = false;
    {
        const rowvane::CancelScope scope(&cancel);
        EXPECT_FALSE(rowvane::RunUnlessCancelled([&ran] { ran = true; }));
    }
    EXPECT_FALSE(ran);
}

} // namespace
