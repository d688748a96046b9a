#pragma once
// Where a printer's reports go. Portlinq calls one plain callback on its own
// threads for every connection; the program hands it PrinterReportCallback
// and, as the connection's user value, the router id of the client that opens
// it. The callback copies the report and posts it to the router on the
// user-interface thread, which hands it to the connection's client there.
//
// A connection's client is the one that opened it last (Bind): Portlinq hands
// an open printer's status frames to its newest opener too, and the
// link-lost report carries no user value at all, so reports are routed by
// connection handle. A report for a handle nobody has bound yet goes to the
// client whose id it carries as user value or tag, if that client is still
// registered. Reports for a client that has gone are dropped.
//
// User values and tags are router ids, never pointers: a report that comes
// after its client is gone finds nothing instead of freed memory.
#include "printing/job/portlinq_callbacks.h"
#include "printing/job/portlinq_types.h"
#include "printing/job/ui_mailbox.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace pellanor {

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
    // User-interface thread: the client and its connections are forgotten;
    // reports already posted for it are dropped when they come up.
    void Unregister(int id);
    // Any thread: the client opened the connection (again); from now on the
    // connection's reports go to it.
    void Bind(ConnectionHandle handle, int id);
    // Any thread: the client of a connection, 0 for none.
    int ClientOf(ConnectionHandle handle) const;

    // Any thread: queues the report for Deliver on the user-interface thread.
    // False (and the report dropped) before any client was registered.
    bool Post(ConnectionReport report);
    // User-interface thread: hands the report to its client, if any.
    void Deliver(const ConnectionReport& report);
    // User-interface thread: delivers every report posted so far at once. A
    // client that learns of an end by another way (its own thread's call)
    // first takes the reports that came before it.
    void DeliverWaiting();

    // What a client hands Portlinq as user value (and tag) for its id.
    static void* UserValue(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

private:
    mutable std::mutex m_mutex;
    int m_lastId = 0;
    std::map<int, Handler> m_clients;
    std::map<ConnectionHandle, int> m_connections;
    std::unique_ptr<UiMailbox> m_mailbox;
};

// The program's ConnectionCallback: copies the report and posts it to
// PrinterReportRouter::Instance().
extern "C" void PrinterReportCallback(
    ConnectionHandle handle, intptr_t tagOrUser, uint32_t codeAndLength, int32_t timeOutMs, const uint8_t* data);

// A client registered for as long as this object lives (user-interface thread).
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
    void* UserValue() const { return PrinterReportRouter::UserValue(m_id); }
    // Any thread: this client opened handle.
    void Bind(ConnectionHandle handle) const { m_router.Bind(handle, m_id); }

private:
    PrinterReportRouter& m_router;
    int m_id;
};

} // namespace pellanor
