#pragma once
// Waiting in tests for something another thread does.
#include <chrono>
#include <functional>
#include <thread>

namespace pellanor::testing {

// Polls done every millisecond until it holds (true) or timeout has passed
// (false).
inline bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace pellanor::testing
