// Real transports for the printer peer: a TCP listener on the loopback
// address and a pseudo-terminal pair, each giving the peer a PeerLink.
#ifndef PELLANOR_TESTS_SUPPORT_PEER_TRANSPORTS_H
#define PELLANOR_TESTS_SUPPORT_PEER_TRANSPORTS_H

#include "tests/support/printer_peer.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace pellanor::testing {

// A link over a descriptor (a connected socket or a pty master) that the
// link owns and closes. Close hangs up: the other side sees end of file.
std::unique_ptr<PeerLink> MakeFdLink(int fd);

// Listens on 127.0.0.1 on a port the system picks.
class TcpListener {
public:
    TcpListener();
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    uint16_t Port() const { return m_port; }
    // The next connection, or null after `timeout`.
    std::unique_ptr<PeerLink> Accept(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Stops listening; connecting to the port is then refused.
    void Close();

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

inline constexpr uint32_t kLoopback = 0x7F000001;

// A pseudo-terminal: the program opens `slavePath` as its serial line; the
// peer talks through the master. `slave` stays open for looking at the
// line's settings.
struct PseudoTerminal {
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Hands the master to a PeerLink (which then owns it).
    std::unique_ptr<PeerLink> TakeMasterLink();

    int master = -1;
    int slave = -1;
    std::string slavePath;
};

} // namespace pellanor::testing

#endif
