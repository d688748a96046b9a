// Failures the real printer communication library reports when a port cannot
// be used, as the program binds them: a serial line that does not take its
// speed and a network connection that is refused each reach the handler once,
// naming the port, on the user-interface thread, also when the open was
// made on another thread; an open that no window owns reports nothing.
#include "printing/job/portlinq_binding.h"
#include "printing/job/portlinq_failures.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace pellanor;

struct Shown {
    PortlinqFailure failure;
    Qt::HANDLE thread = nullptr;
};

// A loopback port where nothing listens.
int RefusingPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

// A pseudo-terminal standing in for COM<port>. It takes no unusual speed.
struct PseudoLine {
    explicit PseudoLine(int comPort) : port(comPort)
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        ::setenv(("PORTLINQ_COM" + std::to_string(port)).c_str(), ::ptsname(master), 1);
    }
    ~PseudoLine()
    {
        ::close(master); // the hang-up ends the connection
        ::unsetenv(("PORTLINQ_COM" + std::to_string(port)).c_str());
    }
    int port;
    int master = -1;
};

class PortlinqFailures : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QString(REAL_PORTLINQ_DIR).isEmpty())
            GTEST_SKIP() << "libportlinq.so is not part of this build";
        ASSERT_TRUE(LoadPortlinq(REAL_PORTLINQ_DIR, {}));
        ASSERT_TRUE(BindPortlinqFailures([this](const PortlinqFailure& failure) {
            shown.push_back({ failure, QThread::currentThreadId() });
        }));
    }
    void TearDown() override { BindPortlinqFailures({}); }

    // Runs open on a thread of its own, as the print thread opens its port.
    static void OnAnotherThread(const std::function<void()>& open) { std::thread(open).join(); }
    static void Deliver()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    std::vector<Shown> shown;
    int owner = 0; // stands for the window that opens the port
};

TEST_F(PortlinqFailures, EachFailureOfAnOwnedOpenIsShownOnceNamingItsPort)
{
    const int refused = RefusingPort();
    PseudoLine line(173);
    ConnectionHandle net = 0, com = -1;
    OnAnotherThread([&] {
        net = g_PortlinqEntryPoints.QVZ_OpenNet(&owner, 0x7F000001, refused, nullptr);
        com = g_PortlinqEntryPoints.QVZ_OpenCom(&owner, line.port, 12345, u'N', nullptr);
    });
    EXPECT_EQ(net, -1);
    EXPECT_GE(com, 0) << "a line that did not take its speed stays open";
    EXPECT_TRUE(shown.empty()) << "shown on the opening thread, not queued";

    Deliver();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].failure.title, QStringLiteral("警告"));
    EXPECT_EQ(shown[0].failure.text, QStringLiteral("网络连接失败"));
    EXPECT_EQ(shown[0].failure.port, QStringLiteral("127.0.0.1:%1").arg(refused));
    EXPECT_EQ(shown[1].failure.title, QStringLiteral("Application Error"));
    EXPECT_TRUE(shown[1].failure.text.startsWith(QStringLiteral("WARNING:  SetCommState() Failed")))
        << shown[1].failure.text.toStdString();
    EXPECT_EQ(shown[1].failure.port, QStringLiteral("COM173"));
    for (const Shown& one : shown)
        EXPECT_EQ(one.thread, QThread::currentThreadId());

    Deliver();
    EXPECT_EQ(shown.size(), 2u) << "once per failure";
}

TEST_F(PortlinqFailures, OpenThatNoWindowOwnsShowsNothing)
{
    const int refused = RefusingPort();
    PseudoLine line(174);
    OnAnotherThread([&] {
        g_PortlinqEntryPoints.QVZ_OpenNet(nullptr, 0x7F000001, refused, nullptr);
        g_PortlinqEntryPoints.QVZ_OpenCom(nullptr, line.port, 12345, u'N', nullptr);
        // Then one that a window owns: once it is shown, anything queued
        // before it has had its turn.
        g_PortlinqEntryPoints.QVZ_OpenNet(&owner, 0x7F000001, refused, nullptr);
    });
    Deliver();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].failure.port, QStringLiteral("127.0.0.1:%1").arg(refused));
}

} // namespace
