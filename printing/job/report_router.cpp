/*
 * Shares printer connections among clients and carries each report from Portlinq's callback
 * through the mailbox to the handlers. m_openMutex puts opens and closes in sequence and is taken
 * before m_mutex, which guards the clients and connections. m_mutex is released before a Portlinq
 * call or a handler runs, because both can lead back into methods that lock it. A client has to be
 * registered before reports can flow, since Register makes the mailbox that Post needs.
 */
#include "printing/job/report_router.h"

#include "common/text/wide_field.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace pellanor {
namespace {

// How long a USB printer that was just closed may still be held by its
// closing connection, and how often its open is tried meanwhile.
constexpr auto kUsbReleaseTime = std::chrono::seconds(1);
constexpr auto kUsbOpenRetry = std::chrono::milliseconds(50);

// Reports about the printer itself, which every user of the connection
// hears; all others answer one request and carry its tag.
bool IsPrinterReport(const ConnectionReport& report)
{
    // A code not listed here counts as an answer, so on a connection the router knows it reaches
    // only the subscriber whose id it carries.
    switch (report.code()) {
    case CB_LABEL_PRINTED:
    case CB_PRINTER_STATE: // the link-lost report too
    case CB_TRANSFER_RESULT:
    case CB_UNMATCHED_FRAME: return true;
    default: return false;
    }
}

bool Contains(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

// Baud rate and parity take no part: asking for COM3 at 9600 while it is open at 115200 joins the
// open connection and leaves its rate as it is.
bool PrinterPort::SamePrinter(const PrinterPort& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case PORT_USB: return devicePath == other.devicePath;
    case PORT_NET: return ip == other.ip && tcpPort == other.tcpPort;
    case PORT_SERIAL: return comPort == other.comPort;
    default: return false;
    }
}

PrinterPort PrinterPortOf(const PrintSettingsBlock& settings)
{
    // Every field is filled whatever the kind; comparing, opening and closing then read only the
    // fields that belong to the kind.
    PrinterPort port;
    port.kind = settings.portKind;
    port.devicePath = ReadWideField(settings.usbDevicePath);
    port.ip = settings.ip;
    port.tcpPort = settings.tcpPort;
    port.comPort = settings.comPort;
    port.baudRate = settings.baudRate;
    port.parity = settings.parity;
    return port;
}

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
    // Counting before use makes the first id 1, which leaves 0 free to mean no client in
    // OpenUnsubscribed and RecipientsOf.
    const int id = ++m_lastId;
    m_clients.emplace(id, std::move(handler));
    return id;
}

void PrinterReportRouter::Unregister(int id)
{
    // Held until the closes below are done, so that an Open of the same printer waits. Otherwise
    // it could open a network address that the pending close, which goes by address, would then
    // shut.
    std::lock_guard opening(m_openMutex);
    std::vector<std::pair<ConnectionHandle, Connection>> closing;
    {
        std::lock_guard lock(m_mutex);
        m_clients.erase(id);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            // Taken before LeaveLocked, which may erase the current entry and invalidate its
            // iterator.
            const auto next = std::next(it);
            Connection closed;
            const ConnectionHandle handle = it->first;
            if (LeaveLocked(it, id, closed))
                closing.emplace_back(handle, std::move(closed));
            it = next;
        }
    }
    for (const auto& [handle, connection] : closing)
        Close(handle, connection);
}

ConnectionHandle PrinterReportRouter::Open(const PrinterPort& port, int id, const PortlinqEntryPoints& portlinq)
{
    std::lock_guard opening(m_openMutex);
    {
        std::lock_guard lock(m_mutex);
        // Unregister needs m_openMutex too, so a client found here stays registered until its
        // subscription is recorded below.
        if (m_clients.count(id) == 0)
            return -1;
        if (const auto open = FindOpen(port); open != m_connections.end()) {
            auto& subscribers = m_connections.at(open->first).subscribers;
            // A client is listed once however often it opens the printer, so a single Leave ends
            // its use.
            if (!Contains(subscribers, id))
                subscribers.push_back(id);
            return open->first;
        }
    }
    const ConnectionHandle handle = OpenAtPortlinq(port, id, portlinq);
    if (handle < 0)
        return handle;
    std::lock_guard lock(m_mutex);
    Connection& connection = m_connections[handle];
    connection.port = port;
    connection.portlinq = &portlinq;
    connection.linkLost = false;
    if (!Contains(connection.subscribers, id))
        connection.subscribers.push_back(id);
    return handle;
}

ConnectionHandle PrinterReportRouter::OpenUnsubscribed(const PrinterPort& port, const PortlinqEntryPoints& portlinq)
{
    std::lock_guard opening(m_openMutex);
    if (const ConnectionHandle shared = Find(port); shared >= 0)
        return shared;
    // The new connection is not entered in m_connections, so Find and SubscribersOf do not know
    // it. A report that carries its user value 0 matches no client and is dropped in Deliver.
    return OpenAtPortlinq(port, 0, portlinq);
}

ConnectionHandle PrinterReportRouter::OpenAtPortlinq(
    const PrinterPort& port, int id, const PortlinqEntryPoints& portlinq)
{
    void* const user = UserValue(id);
    switch (port.kind) {
    case PORT_USB: {
        if (!portlinq.QVZ_OpenUsbEx)
            return -2;
        if (port.devicePath.isEmpty())
            return -1;
        const std::u16string path = port.devicePath.toStdU16String();
        const auto closed = m_usbClosed.find(port.devicePath);
        // A path with no recorded close gets the clock's epoch as its deadline, which has passed,
        // so a failed open is not repeated.
        const auto releasedBy
            = closed == m_usbClosed.end() ? std::chrono::steady_clock::time_point {} : closed->second + kUsbReleaseTime;
        for (;;) {
            const ConnectionHandle handle = portlinq.QVZ_OpenUsbEx(user, path.c_str(), &PrinterReportCallback);
            // The deadline is checked after a try, so there is at least one. If the device was
            // closed 0.3 s ago, a failing open is repeated every 50 ms for about another 0.7 s;
            // other opens and closes wait meanwhile, as m_openMutex is held.
            if (handle >= 0 || std::chrono::steady_clock::now() >= releasedBy)
                return handle;
            std::this_thread::sleep_for(kUsbOpenRetry);
        }
    }
    case PORT_NET:
        if (!portlinq.QVZ_OpenNet)
            return -2;
        // No window uses the address: a connection still open to it was
        // left by a self-test, and goes first.
        if (portlinq.QVZ_CloseNet)
            portlinq.QVZ_CloseNet(port.ip, port.tcpPort);
        return portlinq.QVZ_OpenNet(user, port.ip, port.tcpPort, &PrinterReportCallback);
    case PORT_SERIAL:
        if (!portlinq.QVZ_OpenCom)
            return -2;
        return portlinq.QVZ_OpenCom(user, port.comPort, port.baudRate, port.parity, &PrinterReportCallback);
    default: return -1;
    }
}

void PrinterReportRouter::Leave(ConnectionHandle handle, int id)
{
    std::lock_guard opening(m_openMutex);
    Connection closing;
    {
        std::lock_guard lock(m_mutex);
        const auto connection = m_connections.find(handle);
        if (connection == m_connections.end() || !LeaveLocked(connection, id, closing))
            return;
    }
    Close(handle, closing);
}

// Takes id off the connection and, if it was the last, moves the entry into closing so that Close
// can use its port and entry points after the erase. With subscribers 3 and 5, the leave of 5
// returns false and keeps the entry; the leave of 3 then erases it and returns true, or false if
// the link was lost. A false result therefore does not mean that the entry still exists.
bool PrinterReportRouter::LeaveLocked(Connections::iterator connection, int id, Connection& closing)
{
    auto& subscribers = connection->second.subscribers;
    if (!Contains(subscribers, id))
        return false;
    std::erase(subscribers, id);
    if (!subscribers.empty())
        return false;
    const bool close = !connection->second.linkLost;
    closing = std::move(connection->second);
    m_connections.erase(connection);
    return close;
}

void PrinterReportRouter::Close(ConnectionHandle handle, const Connection& connection)
{
    const PortlinqEntryPoints& portlinq = *connection.portlinq;
    switch (connection.port.kind) {
    case PORT_USB:
        if (portlinq.QVZ_CloseDevice) {
            portlinq.QVZ_CloseDevice(handle);
            // Noted once the close call has returned, so the release time that OpenAtPortlinq
            // allows runs from its end.
            m_usbClosed[connection.port.devicePath] = std::chrono::steady_clock::now();
        }
        break;
    case PORT_NET:
        // The router keeps one connection per address, so the address names
        // this one.
        if (portlinq.QVZ_CloseNet)
            portlinq.QVZ_CloseNet(connection.port.ip, connection.port.tcpPort);
        break;
    default: break; // a serial line stays open; Portlinq has no close for it
    }
}

ConnectionHandle PrinterReportRouter::Find(const PrinterPort& port) const
{
    std::lock_guard lock(m_mutex);
    const auto open = FindOpen(port);
    return open == m_connections.end() ? -1 : open->first;
}

std::vector<int> PrinterReportRouter::SubscribersOf(ConnectionHandle handle) const
{
    std::lock_guard lock(m_mutex);
    const auto connection = m_connections.find(handle);
    return connection == m_connections.end() ? std::vector<int> {} : connection->second.subscribers;
}

// Lost connections are skipped, so one still waiting for its link-lost report to be delivered can
// stand beside a new one to the same printer. The iterator is good only while m_mutex stays held.
PrinterReportRouter::Connections::const_iterator PrinterReportRouter::FindOpen(const PrinterPort& port) const
{
    return std::find_if(m_connections.begin(), m_connections.end(),
        [&](const auto& entry) { return !entry.second.linkLost && entry.second.port.SamePrinter(port); });
}

bool PrinterReportRouter::Post(ConnectionReport report)
{
    UiMailbox* mailbox = nullptr;
    {
        std::lock_guard lock(m_mutex);
        mailbox = m_mailbox.get(); // never replaced once made
        // Portlinq has closed the connection: the next opener of the printer
        // gets a new one.
        if (report.codeAndLength == LINK_LOST_REPORT) {
            if (const auto lost = m_connections.find(report.handle); lost != m_connections.end())
                lost->second.linkLost = true;
        }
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
    // Run without m_mutex: the waiting calls lead to Deliver, which locks it, and a std::mutex
    // must not be locked twice by one thread.
    if (mailbox)
        mailbox->RunWaiting();
}

std::vector<int> PrinterReportRouter::RecipientsOf(const ConnectionReport& report) const
{
    // Checked before the cast, which could otherwise turn a large value into another client's id:
    // 4294967301 would be cut to 5. Values that do not fit become 0, which no client has.
    const bool fitsId = report.tagOrUser > 0 && report.tagOrUser <= std::numeric_limits<int>::max();
    const int taggedId = fitsId ? static_cast<int>(report.tagOrUser) : 0;
    const auto connection = m_connections.find(report.handle);
    if (connection == m_connections.end())
        return { taggedId }; // opened past the router
    const std::vector<int>& subscribers = connection->second.subscribers;
    // With subscribers 2 and 7, a printer state goes to both, an answer tagged 7 to 7 alone, and
    // an answer tagged 4 to nobody.
    if (IsPrinterReport(report))
        return subscribers;
    if (Contains(subscribers, taggedId))
        return { taggedId };
    return {}; // an answer nobody here asked for
}

void PrinterReportRouter::Deliver(const ConnectionReport& report)
{
    std::vector<int> recipients;
    {
        std::lock_guard lock(m_mutex);
        // Must come before the erase below: without its entry the connection would look like one
        // opened past the router, and only the tagged id would be told of the lost link.
        recipients = RecipientsOf(report);
        // Nothing follows the link-lost report of a connection.
        if (report.codeAndLength == LINK_LOST_REPORT)
            m_connections.erase(report.handle);
    }
    for (const int id : recipients) {
        Handler handler;
        {
            // Looked up for each in turn: a handler may unregister any client.
            std::lock_guard lock(m_mutex);
            const auto client = m_clients.find(id);
            if (client == m_clients.end())
                continue;
            handler = client->second; // a copy: the handler may unregister its client
        }
        // Called with no lock held, so a handler may itself open, leave or unregister.
        handler(report);
    }
}

extern "C" void PrinterReportCallback(
    ConnectionHandle handle, intptr_t tagOrUser, uint32_t codeAndLength, int32_t timeOutMs, const uint8_t* data)
{
    PrinterReportRouter::Instance().Post(ConnectionReport::copy(handle, tagOrUser, codeAndLength, timeOutMs, data));
}

} // namespace pellanor
