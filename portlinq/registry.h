// The open connections of the process and the operations the exports run on
// them. Connections are found by handle, address or port; handles are
// handed out in increasing order and never reused, so a handle kept after
// its connection closed addresses nothing.
#ifndef PORTLINQ_REGISTRY_H
#define PORTLINQ_REGISTRY_H

#include "portlinq/connection.h"
#include "portlinq/usb_discovery.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace portlinq {

enum class ConnectionKind { Usb = 0, Net = 1, Com = 2 };

// A connection that lives in the registry: it leaves the registry by itself
// when its link is lost.
class RegisteredConnection : public Communication_Interface {
public:
    using Communication_Interface::Communication_Interface;
    ~RegisteredConnection() override;
    virtual ConnectionKind Kind() const = 0;

protected:
    void OnLinkLost() override;
};

class Interface_NetWork final : public RegisteredConnection {
public:
    Interface_NetWork(ConnectionHandle handle, ConnectionCallback callback, intptr_t user, uint32_t ip, int port)
        : RegisteredConnection(handle, callback, user), m_ip(ip), m_port(port)
    {
    }
    ConnectionKind Kind() const override { return ConnectionKind::Net; }
    bool Matches(uint32_t ip, int port) const { return m_ip == ip && m_port == port; }

private:
    const uint32_t m_ip;
    const int m_port;
};

// A USB printer's connection. It runs while discovery lists its device
// path: a monitor asks every 100 ms and ends the connection, with one
// link-lost report, once the printer is no longer listed (or as soon as a
// transfer finds it gone).
class Interface_Usb final : public RegisteredConnection {
public:
    Interface_Usb(ConnectionHandle handle, ConnectionCallback callback, intptr_t user, std::u16string devicePath,
        const UsbDiscovery& discovery)
        : RegisteredConnection(handle, callback, user), m_devicePath(std::move(devicePath)), m_discovery(discovery)
    {
    }
    ~Interface_Usb() override
    {
        // Before the path goes: the monitor reads it.
        Stop();
        Join();
    }
    ConnectionKind Kind() const override { return ConnectionKind::Usb; }
    const std::u16string& DevicePath() const { return m_devicePath; }

protected:
    bool MonitorsLink() const override { return true; }
    bool CheckLink() override { return m_discovery.IsListed(m_devicePath); }

private:
    const std::u16string m_devicePath;
    const UsbDiscovery& m_discovery;
};

class Interface_Com final : public RegisteredConnection {
public:
    Interface_Com(ConnectionHandle handle, ConnectionCallback callback, int port, int baud, char16_t parity)
        : RegisteredConnection(handle, callback, 0), m_port(port), m_baud(baud), m_parity(parity)
    {
    }
    ConnectionKind Kind() const override { return ConnectionKind::Com; }
    int Port() const { return m_port; }

private:
    const int m_port;
    const int m_baud;
    const char16_t m_parity;
};

class ConnectionRegistry {
public:
    // Made on first use and never destroyed: connection threads may still
    // run while the process exits.
    static ConnectionRegistry& Instance();

    ConnectionHandle NextHandle();
    void Add(std::shared_ptr<RegisteredConnection> connection);
    bool Empty() const;
    size_t Count() const;

    // Snapshots: the guard is not held while the caller works on them.
    std::vector<std::shared_ptr<RegisteredConnection>> WithHandle(ConnectionHandle handle) const;
    std::shared_ptr<Interface_NetWork> FindNet(uint32_t ip, int port) const;
    std::shared_ptr<Interface_Com> FindCom(int port) const;
    // The first (or the last) USB connection on exactly this path.
    std::shared_ptr<Interface_Usb> FindUsb(std::u16string_view devicePath, bool last = false) const;

    // Opens a serial connection on the port unless one is registered there
    // (looked up and added under one guard, so two callers get one).
    // `open` makes the connection; it runs under the guard.
    std::shared_ptr<Interface_Com> FindOrOpenCom(int port, const std::function<std::shared_ptr<Interface_Com>()>& open);
    // The same for a USB printer's device path.
    std::shared_ptr<Interface_Usb> FindOrOpenUsb(
        std::u16string_view devicePath, const std::function<std::shared_ptr<Interface_Usb>()>& open);

    // Stops the connection and removes it; its threads are joined and the
    // object freed on the registry's reaper thread. Safe from any thread,
    // callbacks included, and more than once.
    void Close(const Communication_Interface* connection);

private:
    ConnectionRegistry() = default;
    void Reap();

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<RegisteredConnection>> m_connections;
    ConnectionHandle m_nextHandle = 1;

    std::mutex m_reapMutex;
    std::condition_variable m_reapWanted;
    std::deque<std::shared_ptr<RegisteredConnection>> m_toReap;
    std::thread m_reaper;
};

// Hands a failure to the program's report callback (the library shows no
// windows); without one it goes to standard error.
void SetReportCallback(void* user, ReportCallback callback);
void ReportFailure(void* owner, const std::string& port, const std::string& title, const std::string& text);

} // namespace portlinq

#endif
