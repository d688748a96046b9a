#pragma once
// Where a printer's reports go, and the program's printer connections.
//
// Several windows may use one printer at once (a print job, the send-file
// page, a template download). The router opens each printer connection once,
// keyed by the printer (a USB device path, a network address and port, a
// serial line), and every window that uses it subscribes to it: opening a
// printer that is open already joins its connection. A window ends only its
// own subscription; the connection closes when the last subscriber leaves,
// with the close of its kind (a network connection by its address, which
// then names only this one; a USB printer by its handle; a serial line stays
// open, as Portlinq keeps it).
//
// Portlinq calls one plain callback on its own threads for every connection;
// the program hands it PrinterReportCallback and, as the connection's user
// value, the router id of the client that opens it. The callback copies the
// report and posts it to the router on the user-interface thread, which
// hands it on there:
// - reports about the printer (label printed, printer state, transfer
//   result, a frame no job waited for, link lost) reach every subscriber of
//   the connection, in the order they subscribed;
// - answers to a request (and their time-outs) carry the tag it was queued
//   with: subscribers tag their requests with their router id, and the
//   answer reaches that subscriber only.
// A report for a connection opened past the router goes to the client whose
// id it carries as user value or tag, if that client is still registered.
// Reports for a client that has gone are dropped.
//
// User values and tags are router ids, never pointers: a report that comes
// after its client is gone finds nothing instead of freed memory.
#include "common/records/print_settings_block.h"
#include "printing/job/portlinq_binding.h"
#include "printing/job/portlinq_callbacks.h"
#include "printing/job/portlinq_types.h"
#include "printing/job/ui_mailbox.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace pellanor {

// A printer as a window or a job reaches it.
struct PrinterPort {
    int kind = PORT_USB; // PortKind
    QString devicePath; // USB
    uint32_t ip = 0; // network, first octet in the high byte
    int tcpPort = 0;
    int comPort = 0; // serial, COM1 = 1
    int baudRate = 0;
    char16_t parity = 0;

    // The same printer: the same device path, address and port, or line.
    bool SamePrinter(const PrinterPort& other) const;
};

// The port that print settings name.
PrinterPort PrinterPortOf(const PrintSettingsBlock& settings);

class PrinterReportRouter {
public:
    using Handler = std::function<void(const ConnectionReport& report)>;

    // The program's router. It lives until the process ends, so a Portlinq
    // thread may post to it at any time.
    static PrinterReportRouter& Instance();

    PrinterReportRouter() = default;
    PrinterReportRouter(const PrinterReportRouter&) = delete;
    PrinterReportRouter& operator=(const PrinterReportRouter&) = delete;

    // User-interface thread: a new client; its id (never 0, never reused).
    // The first one makes the router's mailbox on that thread.
    int Register(Handler handler);
    // User-interface thread: the client leaves every connection it uses and
    // is forgotten; reports already posted for it are dropped when they come
    // up.
    void Unregister(int id);

    // Any thread: client id uses the printer at port. An open connection to
    // it is joined; else Portlinq opens one through portlinq, which must
    // outlive the connection. The handle, -1 when the printer cannot be
    // opened (or the client has gone), -2 when portlinq lacks the open call.
    ConnectionHandle Open(const PrinterPort& port, int id, const PortlinqEntryPoints& portlinq);
    // Any thread: client id no longer uses the connection; the last one to
    // leave closes it. A connection whose link was lost is only forgotten.
    void Leave(ConnectionHandle handle, int id);
    // Any thread: the open connection to port that some client uses, -1 for
    // none.
    ConnectionHandle Find(const PrinterPort& port) const;
    // Any thread: a connection to port that no client joins (a self-test's):
    // the open one some client uses, else one Portlinq opens and keeps, with
    // no user value. The handle, -1 or -2 as Open gives them.
    ConnectionHandle OpenUnsubscribed(const PrinterPort& port, const PortlinqEntryPoints& portlinq);
    // Any thread: the clients using a connection, in the order they joined.
    std::vector<int> SubscribersOf(ConnectionHandle handle) const;

    // Any thread: queues the report for Deliver on the user-interface thread.
    // False (and the report dropped) before any client was registered.
    bool Post(ConnectionReport report);
    // User-interface thread: hands the report to the clients it is for.
    void Deliver(const ConnectionReport& report);
    // User-interface thread: delivers every report posted so far at once. A
    // client that learns of an end by another way (its own thread's call)
    // first takes the reports that came before it.
    void DeliverWaiting();

    // What a client hands Portlinq as user value (and tag) for its id.
    static void* UserValue(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

private:
    struct Connection {
        PrinterPort port;
        const PortlinqEntryPoints* portlinq = nullptr;
        std::vector<int> subscribers;
        bool linkLost = false; // Portlinq has closed it itself
    };
    using Connections = std::map<ConnectionHandle, Connection>;

    // With m_mutex held.
    Connections::const_iterator FindOpen(const PrinterPort& port) const;
    std::vector<int> RecipientsOf(const ConnectionReport& report) const;
    // Leaves the connection; true when the caller is to close it (with
    // m_mutex held; the close itself is made without it).
    bool LeaveLocked(Connections::iterator connection, int id, Connection& closing);
    // With m_openMutex held.
    void Close(ConnectionHandle handle, const Connection& connection);
    ConnectionHandle OpenAtPortlinq(const PrinterPort& port, int id, const PortlinqEntryPoints& portlinq);

    // Opens and closes of connections, one at a time: a network connection
    // is closed by its address, so there is never a second one to it.
    std::mutex m_openMutex;
    // USB printers closed lately: their closing connection may hold the
    // device a moment longer (guarded by m_openMutex).
    std::map<QString, std::chrono::steady_clock::time_point> m_usbClosed;

    mutable std::mutex m_mutex;
    int m_lastId = 0;
    std::map<int, Handler> m_clients;
    Connections m_connections;
    std::unique_ptr<UiMailbox> m_mailbox;
};

// The program's ConnectionCallback: copies the report and posts it to
// PrinterReportRouter::Instance().
extern "C" void PrinterReportCallback(
    ConnectionHandle handle, intptr_t tagOrUser, uint32_t codeAndLength, int32_t timeOutMs, const uint8_t* data);

// A client registered for as long as this object lives (user-interface
// thread); it leaves the connections it still uses when it goes.
class PrinterReportSubscription {
public:
    PrinterReportSubscription(PrinterReportRouter& router, PrinterReportRouter::Handler handler)
        : m_router(router), m_id(router.Register(std::move(handler)))
    {
    }
    explicit PrinterReportSubscription(PrinterReportRouter::Handler handler)
        : PrinterReportSubscription(PrinterReportRouter::Instance(), std::move(handler))
    {
    }
    ~PrinterReportSubscription() { m_router.Unregister(m_id); }
    PrinterReportSubscription(const PrinterReportSubscription&) = delete;
    PrinterReportSubscription& operator=(const PrinterReportSubscription&) = delete;

    int Id() const { return m_id; }
    // The tag of this client's requests.
    intptr_t Tag() const { return m_id; }
    void* UserValue() const { return PrinterReportRouter::UserValue(m_id); }
    PrinterReportRouter& Router() const { return m_router; }

    // Any thread: uses the printer at port (see PrinterReportRouter::Open).
    ConnectionHandle Open(const PrinterPort& port, const PortlinqEntryPoints& portlinq = g_PortlinqEntryPoints) const
    {
        return m_router.Open(port, m_id, portlinq);
    }
    // Any thread: no longer uses the connection.
    void Leave(ConnectionHandle handle) const { m_router.Leave(handle, m_id); }

private:
    PrinterReportRouter& m_router;
    int m_id;
};

} // namespace pellanor
