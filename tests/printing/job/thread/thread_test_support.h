#pragma once
// What the tests of the print thread share: waiting while the application's
// event queue runs, and the real printer communication library bound as the
// program binds it.
#include "printing/job/portlinq_binding.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <thread>

namespace pellanor::testing {

// Runs the application's queued calls until done holds (true) or timeout
// has passed (false).
inline bool EventuallyWithEvents(
    const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// libportlinq.so from the test program's folder into the program's binding
// (once; it stays loaded).
inline bool LoadTestPortlinq()
{
    static const bool loaded = LoadPortlinq(QCoreApplication::applicationDirPath(), nullptr);
    return loaded;
}

} // namespace pellanor::testing
