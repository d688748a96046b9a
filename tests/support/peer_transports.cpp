/*
 * Gives the printer peer links over real descriptors. TcpListener accepts a connection and
 * PseudoTerminal opens a master and slave pair; both pass their descriptor to MakeFdLink, whose
 * FdLink then owns it. Reading polls the descriptor together with a wake pipe, so Close can
 * interrupt a waiting Read from another thread, and that Read then hangs up.
 */
#include "tests/support/peer_transports.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace pellanor::testing {
namespace {

// The peer thread is the only reader and the one that closes the
// descriptor; Close asks it to through a pipe, so the number is never
// closed under a poll.
class FdLink final : public PeerLink {
public:
    explicit FdLink(int fd) : m_fd(fd)
    {
        if (::pipe2(m_wake, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2");
    }
    ~FdLink() override
    {
        // HangUp leaves m_fd at -1, so a descriptor it has closed is not closed twice.
        for (int fd : { m_fd, m_wake[0], m_wake[1] }) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    bool Write(const uint8_t* data, size_t size) override
    {
        std::lock_guard lock(m_mutex);
        // Goes on after short writes: if 4 of 10 bytes are taken, the next round sends 6 from data
        // + 4. A link that is closed or closing ends the loop with bytes left, which returns
        // false.
        while (size > 0 && m_fd >= 0 && !m_closing) {
            // MSG_NOSIGNAL turns a broken connection into an error instead of a SIGPIPE that would
            // end the process. A pty master is not a socket, so send fails with ENOTSOCK and write
            // is used.
            const ssize_t written = ::send(m_fd, data, size, MSG_NOSIGNAL);
            const ssize_t done = written < 0 && errno == ENOTSOCK ? ::write(m_fd, data, size) : written;
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return false;
            data += done;
            size -= static_cast<size_t>(done);
        }
        return size == 0;
    }

    ReadStatus Read(Bytes& into, std::chrono::milliseconds timeout) override
    {
        int fd;
        {
            // Held only to copy the number; polling under the lock would block Write and Close for
            // the whole timeout.
            std::lock_guard lock(m_mutex);
            fd = m_fd;
        }
        if (fd < 0)
            return ReadStatus::Closed;
        pollfd fds[2] = { { fd, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
        const int count = ::poll(fds, 2, static_cast<int>(timeout.count()));
        if (count == 0 || (count < 0 && errno == EINTR))
            return ReadStatus::TimedOut;
        // A wake-up wins over waiting data: once Close has been called, unread bytes are dropped
        // and the link hangs up.
        if (count > 0 && fds[1].revents == 0) {
            uint8_t buffer[1 << 16];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                into.insert(into.end(), buffer, buffer + got);
                return ReadStatus::Data;
            }
            // These errors mean nothing to read yet. End of file (0) and other errors, such as the
            // EIO a pty master gives once no slave is open, go on to the hang-up.
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                return ReadStatus::TimedOut;
        }
        HangUp();
        return ReadStatus::Closed;
    }

    void Close() override
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        const uint8_t byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(m_wake[1], &byte, 1);
    }

private:
    void HangUp()
    {
        std::lock_guard lock(m_mutex);
        if (m_fd >= 0) {
            ::shutdown(m_fd, SHUT_RDWR);
            ::close(m_fd);
            m_fd = -1;
        }
    }

    std::mutex m_mutex;
    int m_fd;
    bool m_closing = false;
    int m_wake[2] = { -1, -1 };
};

} // namespace

std::unique_ptr<PeerLink> MakeFdLink(int fd)
{
    return std::make_unique<FdLink>(fd);
}

TcpListener::TcpListener()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kLoopback);
    socklen_t length = sizeof address;
    // The port in address is still 0, so bind picks a free one and getsockname reads it back.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_fd, 64) != 0
        || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on the loopback address");
    m_port = ntohs(address.sin_port);
}

TcpListener::~TcpListener()
{
    Close();
}

void TcpListener::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes a second Close harmless and lets Accept return null.
    m_fd = -1;
}

std::unique_ptr<PeerLink> TcpListener::Accept(std::chrono::milliseconds timeout)
{
    pollfd wait = { m_fd, POLLIN, 0 };
    if (m_fd < 0 || ::poll(&wait, 1, static_cast<int>(timeout.count())) != 1)
        return nullptr;
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    return fd >= 0 ? MakeFdLink(fd) : nullptr;
}

PseudoTerminal::PseudoTerminal()
{
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave cannot be opened until grantpt and unlockpt have succeeded on the master.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    slavePath = ::ptsname(master);
    slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        throw std::runtime_error("cannot open " + slavePath);
}

PseudoTerminal::~PseudoTerminal()
{
    for (int fd : { master, slave }) {
        if (fd >= 0)
            ::close(fd);
    }
}

std::unique_ptr<PeerLink> PseudoTerminal::TakeMasterLink()
{
    auto link = MakeFdLink(master);
    // The link now closes the master, so the destructor must not. A further call would give a link
    // that reads as closed.
    master = -1;
    return link;
}

} // namespace pellanor::testing
