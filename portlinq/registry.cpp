/*
 * Keeps the process's open connections in one list guarded by m_mutex, and looks them up by
 * handle, address, port or device path. Opening goes through a find-or-open step that holds a
 * separate mutex around the lookup, the open and the add. Closing takes the entry out of the list,
 * stops it and queues it for the reaper thread, which joins its threads and drops the registry's
 * reference. A lost link takes the same way out. Failures go to a process-wide callback that has
 * its own lock.
 */
#include "portlinq/registry.h"

#include <algorithm>
#include <cstdio>

namespace portlinq {

RegisteredConnection::~RegisteredConnection()
{
    // Before this class goes: the threads call its virtual functions.
    Stop();
    // Interface_Usb already does both steps in its own destructor, because its path is gone by the
    // time this one runs; Stop and Join therefore have to bear a second call.
    Join();
}

void RegisteredConnection::OnLinkLost()
{
    // Taken off the list first, so a lookup made while the base class handles the loss no longer
    // finds this connection. The object outlives the call: Close hands the reference to the
    // reaper, which joins before it lets go.
    ConnectionRegistry::Instance().Close(this);
    Communication_Interface::OnLinkLost();
}

ConnectionRegistry& ConnectionRegistry::Instance()
{
    static ConnectionRegistry* registry = new ConnectionRegistry;
    return *registry;
}

ConnectionHandle ConnectionRegistry::NextHandle()
{
    std::lock_guard lock(m_mutex);
    // Gives the value before the increment: 1, then 2, then 3.
    return m_nextHandle++;
}

void ConnectionRegistry::Add(std::shared_ptr<RegisteredConnection> connection)
{
    std::lock_guard lock(m_mutex);
    m_connections.push_back(std::move(connection));
}

bool ConnectionRegistry::Empty() const
{
    std::lock_guard lock(m_mutex);
    return m_connections.empty();
}

size_t ConnectionRegistry::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_connections.size();
}

std::vector<std::shared_ptr<RegisteredConnection>> ConnectionRegistry::WithHandle(ConnectionHandle handle) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<RegisteredConnection>> found;
    std::copy_if(m_connections.begin(), m_connections.end(), std::back_inserter(found),
        [&](const auto& connection) { return connection->Handle() == handle; });
    return found;
}

std::shared_ptr<Interface_NetWork> ConnectionRegistry::FindNet(uint32_t ip, int port) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& connection : m_connections) {
        if (connection->Kind() == ConnectionKind::Net) {
            auto net = std::static_pointer_cast<Interface_NetWork>(connection);
            if (net->Matches(ip, port))
                return net;
        }
    }
    return nullptr;
}

std::shared_ptr<Interface_Com> ConnectionRegistry::FindCom(int port) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& connection : m_connections) {
        if (connection->Kind() == ConnectionKind::Com) {
            auto com = std::static_pointer_cast<Interface_Com>(connection);
            if (com->Port() == port)
                return com;
        }
    }
    return nullptr;
}

std::shared_ptr<Interface_Usb> ConnectionRegistry::FindUsb(std::u16string_view devicePath, bool last) const
{
    std::lock_guard lock(m_mutex);
    std::shared_ptr<Interface_Usb> found;
    for (const auto& connection : m_connections) {
        if (connection->Kind() == ConnectionKind::Usb) {
            auto usb = std::static_pointer_cast<Interface_Usb>(connection);
            if (usb->DevicePath() == devicePath) {
                // With entries A, B, A and a search for A, the loop stops at the first entry by
                // default; with `last` it runs on and the third replaces it.
                found = usb;
                if (!last)
                    break;
            }
        }
    }
    return found;
}

namespace {
// Opening a connection and registering it happen under one guard, so two
// callers opening one port or printer get one connection; lookups stay free.
template <typename Connection, typename Find>
std::shared_ptr<Connection> FindOrOpen(ConnectionRegistry& registry, std::mutex& openingMutex, Find find,
    const std::function<std::shared_ptr<Connection>()>& open)
{
    // Taken before m_mutex, which find and Add lock briefly by themselves. It is not recursive, so
    // `open` must not ask for another connection of the same kind through this path.
    std::lock_guard opening(openingMutex);
    if (auto existing = find())
        return existing;
    auto opened = open();
    // A failed open registers nothing, so the next caller tries again.
    if (opened)
        registry.Add(opened);
    return opened;
}
} // namespace

std::shared_ptr<Interface_Com> ConnectionRegistry::FindOrOpenCom(
    int port, const std::function<std::shared_ptr<Interface_Com>()>& open)
{
    // A mutex of its own, so a slow serial open does not hold up a USB one.
    static std::mutex openingMutex;
    return FindOrOpen<Interface_Com>(
        *this, openingMutex, [&] { return FindCom(port); }, open);
}

std::shared_ptr<Interface_Usb> ConnectionRegistry::FindOrOpenUsb(
    std::u16string_view devicePath, const std::function<std::shared_ptr<Interface_Usb>()>& open)
{
    static std::mutex openingMutex;
    return FindOrOpen<Interface_Usb>(
        *this, openingMutex, [&] { return FindUsb(devicePath); }, open);
}

void ConnectionRegistry::Close(const Communication_Interface* connection)
{
    std::shared_ptr<RegisteredConnection> closing;
    {
        std::lock_guard lock(m_mutex);
        // Compares addresses without following the caller's pointer.
        auto it = std::find_if(
            m_connections.begin(), m_connections.end(), [&](const auto& entry) { return entry.get() == connection; });
        if (it == m_connections.end())
            return; // closed already
        // Keeps the object alive past the erase. Otherwise the erase could drop the last reference
        // and run the destructor, with its Join, under m_mutex and perhaps on one of the
        // connection's own threads.
        closing = std::move(*it);
        m_connections.erase(it);
    }
    // Runs without m_mutex, so lookups go on meanwhile. Of several callers closing one connection,
    // just the one that removed the entry gets here, so it is queued once.
    closing->Stop();
    std::lock_guard lock(m_reapMutex);
    // Started by the first Close and kept. The new thread waits for m_reapMutex, held here until
    // the connection is queued.
    if (!m_reaper.joinable())
        m_reaper = std::thread(&ConnectionRegistry::Reap, this);
    m_toReap.push_back(std::move(closing));
    m_reapWanted.notify_one();
}

// Joins closed connections' threads away from the caller, which may be one
// of those threads (a callback that closes its own connection) or a thread
// one of them waits for.
void ConnectionRegistry::Reap()
{
    for (;;) {
        std::shared_ptr<RegisteredConnection> connection;
        {
            std::unique_lock lock(m_reapMutex);
            // The condition is tested before sleeping, so a connection queued before this thread
            // waits is not missed.
            m_reapWanted.wait(lock, [&] { return !m_toReap.empty(); });
            connection = std::move(m_toReap.front());
            m_toReap.pop_front();
        }
        // Joined outside m_reapMutex: a thread that is slow to end delays later joins, but not the
        // callers of Close.
        connection->Join();
        connection.reset();
    }
}

namespace {
std::mutex g_reportMutex;
void* g_reportUser = nullptr;
ReportCallback g_reportCallback = nullptr;
} // namespace

void SetReportCallback(void* user, ReportCallback callback)
{
    std::lock_guard lock(g_reportMutex);
    g_reportUser = user;
    g_reportCallback = callback;
}

void ReportFailure(void* owner, const std::string& port, const std::string& title, const std::string& text)
{
    void* user;
    ReportCallback callback;
    {
        // User and callback are copied as a pair and called after the lock is released, so the
        // callback may itself call SetReportCallback. A report already under way can still reach
        // the old pair after a replacement.
        std::lock_guard lock(g_reportMutex);
        user = g_reportUser;
        callback = g_reportCallback;
    }
    if (callback)
        callback(user, owner, port.c_str(), title.c_str(), text.c_str());
    else
        std::fprintf(stderr, "Portlinq: %s: %s: %s\n", port.c_str(), title.c_str(), text.c_str());
}

} // namespace portlinq
