#include "platform/rowvane/reading_cancel.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace rowvane {

namespace {

thread_local const std::atomic<bool>* t_cancel = nullptr;

std::atomic<std::size_t> g_abandoned { 0 };

// What a work's thread and its waiter share; the last of them frees it.
struct Handoff {
    std::function<void()> work; // taken by the thread that runs it
    std::atomic<bool> cancel { false }; // the work's own flag: the caller's may be gone
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false; // with mutex
    bool abandoned = false; // with mutex
};

// How often a waiter looks at its load's cancel flag, which nothing signals.
constexpr auto kCancelLookInterval = std::chrono::milliseconds(20);

} // namespace

CancelScope::CancelScope(const std::atomic<bool>* flag) : previous_(t_cancel)
{
    t_cancel = flag;
}

CancelScope::~CancelScope()
{
    t_cancel = previous_;
}

bool ReadingCancelled()
{
    return t_cancel && t_cancel->load(std::memory_order_relaxed);
}

QString ReadingCancelledMessage()
{
    return QStringLiteral("The reading was cancelled.");
}

bool RunUnlessCancelled(std::function<void()> work)
{
    if (!t_cancel) {
        work();
        return true;
    }
    if (ReadingCancelled())
        return false;
    auto handoff = std::make_shared<Handoff>();
    handoff->work = std::move(work);
    const auto run = [handoff] {
        {
            const CancelScope scope(&handoff->cancel);
            auto owned = std::move(handoff->work);
            owned();
            owned = nullptr; // what the work holds goes here, on its own thread
        }
        const std::lock_guard lock(handoff->mutex);
        handoff->done = true;
        if (handoff->abandoned)
            --g_abandoned;
        handoff->ended.notify_all();
    };
    try {
        std::thread(run).detach();
    } catch (const std::system_error&) {
        handoff->work(); // no thread to be had: waited for here
        return true;
    }
    std::unique_lock lock(handoff->mutex);
    while (!handoff->ended.wait_for(lock, kCancelLookInterval, [&] { return handoff->done; })) {
        if (ReadingCancelled()) {
            handoff->cancel = true;
            handoff->abandoned = true;
            ++g_abandoned;
            return false;
        }
    }
    return true;
}

std::size_t AbandonedWorks()
{
    return g_abandoned;
}

} // namespace rowvane
