/*
 * One background thread runs a poll loop over the listening socket and the clients it has
 * accepted. The constructor opens the listener and starts the loop; the destructor raises a flag
 * the loop checks and waits for it to end. The counters are atomics because the owner reads them
 * while the loop writes.
 */
#include "tests/support/silent_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace pellanor::testing {

SilentServer::SilentServer()
{
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zero port in address lets the system pick a free one, which getsockname reads back. If a
    // step fails, port_ stays 0.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(listener_, 64) == 0
        && getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

SilentServer::~SilentServer()
{
    stop_ = true;
    thread_.join();
    // Closed only after the join, since the loop polls this descriptor.
    close(listener_);
}

void SilentServer::Serve()
{
    std::vector<pollfd> fds { { listener_, POLLIN, 0 } };
    while (!stop_) {
        if (poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        // What a client sends is read and left unanswered; a client that
        // gave up is let go.
        for (std::size_t i = fds.size(); i-- > 1;) {
            char bytes[512];
            // Walking backwards keeps erase from shifting entries not yet visited.
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) && recv(fds[i].fd, bytes, sizeof bytes, 0) <= 0) {
                close(fds[i].fd);
                fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if (fds[0].revents & POLLIN) {
            const int client = accept(listener_, nullptr, nullptr);
            if (client >= 0) {
                fds.push_back({ client, POLLIN, 0 });
                ++accepted_;
            }
        }
        open_ = static_cast<qsizetype>(fds.size()) - 1;
        mostOpen_ = std::max<qsizetype>(mostOpen_, open_);
    }
    for (std::size_t i = 1; i < fds.size(); ++i)
        close(fds[i].fd);
}

} // namespace pellanor::testing
