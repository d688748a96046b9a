// What the tests of the loaded library share: the library itself, the
// printer-side helpers and a recorder of the failures it reports.
#ifndef PELLANOR_TESTS_PORTLINQ_LIBRARY_FIXTURE_H
#define PELLANOR_TESTS_PORTLINQ_LIBRARY_FIXTURE_H

#include "tests/support/callback_recorder.h"
#include "tests/support/eventually.h"
#include "tests/support/peer_transports.h"
#include "tests/support/portlinq_library.h"
#include "tests/support/printer_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pellanor::testing {

// Loaded once per test program and never unloaded.
inline PortlinqLibrary& Library()
{
    static PortlinqLibrary* library = new PortlinqLibrary;
    return *library;
}

// The failures the library reports instead of showing message boxes.
class FailureReports {
public:
    FailureReports() { Library().SetReportCallback(this, &FailureReports::Callback); }
    ~FailureReports() { Library().SetReportCallback(nullptr, nullptr); }

    // Title and text of each report.
    std::vector<std::pair<std::string, std::string>> Taken() const
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }
    // The owner and the port each report named.
    std::vector<std::pair<void*, std::string>> Origins() const
    {
        std::lock_guard lock(m_mutex);
        return m_origins;
    }

private:
    static void Callback(void* user, void* owner, const char* port, const char* title, const char* text)
    {
        auto* self = static_cast<FailureReports*>(user);
        std::lock_guard lock(self->m_mutex);
        self->m_reports.emplace_back(title, text);
        self->m_origins.emplace_back(owner, port);
    }
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, std::string>> m_reports;
    std::vector<std::pair<void*, std::string>> m_origins;
};

// No connection at all is registered: the queueing exports then say -1.
inline bool RegistryEmpty()
{
    return Library().SendCmd(-1, 0, 0, nullptr, 0) == -1;
}

} // namespace pellanor::testing

#endif
