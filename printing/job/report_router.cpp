#include "printing/job/report_router.h"

#include <limits>

namespace pellanor {

PrinterReportRouter& PrinterReportRouter::Instance()
{
    // Never destroyed: Portlinq's threads may still report while the process ends.
    static PrinterReportRouter* const router = new PrinterReportRouter;
    return *router;
}

int PrinterReportRouter::Register(Handler handler)
{
    std::lock_guard lock(m_mutex);
    if (!m_mailbox)
        m_mailbox = std::make_unique<UiMailbox>();
    if (m_lastId == std::numeric_limits<int>::max())
        m_lastId = 0; // not within any process's lifetime
    const int id = ++m_lastId;
    m_clients.emplace(id, std::move(handler));
    return id;
}

void PrinterReportRouter::Unregister(int id)
{
    std::lock_guard lock(m_mutex);
    m_clients.erase(id);
    std::erase_if(m_connections, [id](const auto& entry) { return entry.second == id; });
}

void PrinterReportRouter::Bind(ConnectionHandle handle, int id)
{
    if (handle == -1)
        return;
    std::lock_guard lock(m_mutex);
    if (m_clients.count(id) != 0)
        m_connections[handle] = id;
}

int PrinterReportRouter::ClientOf(ConnectionHandle handle) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_connections.find(handle);
    return found == m_connections.end() ? 0 : found->second;
}

bool PrinterReportRouter::Post(ConnectionReport report)
{
    UiMailbox* mailbox = nullptr;
    {
        std::lock_guard lock(m_mutex);
        mailbox = m_mailbox.get(); // never replaced once made
    }
    if (mailbox == nullptr)
        return false;
    mailbox->Post([this, report = std::move(report)] { Deliver(report); });
    return true;
}

void PrinterReportRouter::DeliverWaiting()
{
    UiMailbox* mailbox = nullptr;
    {
        std::lock_guard lock(m_mutex);
        mailbox = m_mailbox.get();
    }
    if (mailbox)
        mailbox->RunWaiting();
}

void PrinterReportRouter::Deliver(const ConnectionReport& report)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        int id = 0;
        if (const auto bound = m_connections.find(report.handle); bound != m_connections.end())
            id = bound->second;
        else if (report.tagOrUser > 0 && report.tagOrUser <= std::numeric_limits<int>::max())
            id = static_cast<int>(report.tagOrUser);
        const auto client = m_clients.find(id);
        if (client == m_clients.end())
            return;
        handler = client->second; // a copy: the handler may unregister its client
    }
    handler(report);
}

extern "C" void PrinterReportCallback(
    ConnectionHandle handle, intptr_t tagOrUser, uint32_t codeAndLength, int32_t timeOutMs, const uint8_t* data)
{
    PrinterReportRouter::Instance().Post(ConnectionReport::copy(handle, tagOrUser, codeAndLength, timeOutMs, data));
}

} // namespace pellanor
