#pragma once
// A loopback TCP server that takes every connection and never says a word,
// as a host whose database hangs does: a client's connect waits for its
// whole time-out. It counts the connections it took and the most that were
// open at one time; destroyed, it hangs up on every client.
#include <QtGlobal>

#include <atomic>
#include <thread>

namespace pellanor::testing {

class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int Port() const { return port_; }
    qsizetype Accepted() const { return accepted_; }
    qsizetype Open() const { return open_; }
    qsizetype MostOpenAtOnce() const { return mostOpen_; }

private:
    void Serve();

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_ { false };
    std::atomic<qsizetype> accepted_ { 0 };
    std::atomic<qsizetype> open_ { 0 };
    std::atomic<qsizetype> mostOpen_ { 0 };
    std::thread thread_;
};

} // namespace pellanor::testing
