// The router of the printers' reports and the program's printer connections:
// one connection per printer that every client using it shares, closed with
// the close of its kind when the last client leaves; which clients a report
// reaches (every subscriber for reports about the printer, the asker alone
// for an answer); reports posted from other threads arriving on the
// application's thread in order; clients that have gone; and the real
// library over loopback TCP.
#include "printing/job/portlinq_binding.h"
#include "printing/job/report_router.h"
#include "tests/printing/job/thread/thread_test_support.h"
#include "tests/support/peer_transports.h"
#include "tests/support/printer_peer.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace pellanor {
namespace {

using testing::BinaryFrame;
using testing::kLoopback;

// A stand-in for Portlinq's opens and closes that logs each call; handles
// count up from 100. A USB printer or serial line opened twice gives its
// handle again, as Portlinq does.
struct FakePortlinq {
    static inline std::vector<std::string> calls;
    static inline ConnectionHandle nextHandle = 100;
    static inline std::map<std::u16string, ConnectionHandle> usb;

    static ConnectionHandle OpenUsbEx(void*, const char16_t* path, ConnectionCallback)
    {
        calls.push_back("open usb " + QString::fromStdU16String(path).toStdString());
        const auto [entry, added] = usb.emplace(path, nextHandle);
        if (added)
            ++nextHandle;
        return entry->second;
    }
    static ConnectionHandle OpenNet(void*, uint32_t ip, int port, ConnectionCallback)
    {
        calls.push_back("open net " + std::to_string(ip) + ":" + std::to_string(port));
        return nextHandle++;
    }
    static ConnectionHandle OpenCom(void*, int port, int, char16_t, ConnectionCallback)
    {
        calls.push_back("open com " + std::to_string(port));
        return 50 + port;
    }
    static int CloseDevice(ConnectionHandle handle)
    {
        calls.push_back("close usb " + std::to_string(handle));
        for (auto it = usb.begin(); it != usb.end(); ++it) {
            if (it->second == handle) {
                usb.erase(it);
                break;
            }
        }
        return 0;
    }
    static int CloseNet(uint32_t ip, int port)
    {
        calls.push_back("close net " + std::to_string(ip) + ":" + std::to_string(port));
        return 0;
    }

    static PortlinqEntryPoints EntryPoints()
    {
        PortlinqEntryPoints entryPoints;
        entryPoints.QVZ_OpenUsbEx = &OpenUsbEx;
        entryPoints.QVZ_OpenNet = &OpenNet;
        entryPoints.QVZ_OpenCom = &OpenCom;
        entryPoints.QVZ_CloseDevice = &CloseDevice;
        entryPoints.QVZ_CloseNet = &CloseNet;
        return entryPoints;
    }
};

PrinterPort UsbPort(const char16_t* path)
{
    PrinterPort port;
    port.kind = PORT_USB;
    port.devicePath = QString::fromUtf16(path);
    return port;
}

PrinterPort NetPort(int tcpPort)
{
    PrinterPort port;
    port.kind = PORT_NET;
    port.ip = 7;
    port.tcpPort = tcpPort;
    return port;
}

PrinterPort ComPort(int line)
{
    PrinterPort port;
    port.kind = PORT_SERIAL;
    port.comPort = line;
    port.baudRate = 9600;
    port.parity = u'N';
    return port;
}

struct Received {
    int client = 0;
    ConnectionReport report;
};

ConnectionReport Report(ConnectionHandle handle, intptr_t tagOrUser, uint32_t codeAndLength = CB_LABEL_PRINTED << 16)
{
    return ConnectionReport { handle, tagOrUser, codeAndLength, 0, {} };
}

class ReportRouterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakePortlinq::calls.clear();
        FakePortlinq::usb.clear();
    }
    // A new client; it records its reports under its number (1, 2...).
    int Client()
    {
        const int index = static_cast<int>(ids.size()) + 1;
        const int id = router.Register([this, index](const ConnectionReport& report) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            received.push_back({ index, report });
        });
        ids.push_back(id);
        return id;
    }
    std::vector<int> Clients() const
    {
        std::vector<int> clients;
        for (const Received& r : received)
            clients.push_back(r.client);
        return clients;
    }

    PortlinqEntryPoints portlinq = FakePortlinq::EntryPoints();
    PrinterReportRouter router;
    std::vector<int> ids;
    std::vector<Received> received;
};

TEST_F(ReportRouterTest, OneConnectionPerPrinterClosedByTheLastClientWithTheCloseOfItsKind)
{
    const struct {
        const char* name;
        PrinterPort port;
        PrinterPort other; // another printer of the same kind
        std::vector<std::string> opened; // what the two clients' opens ask of Portlinq
        std::vector<std::string> closed; // what the last one's leaving asks
    } cases[] = {
        { "usb", UsbPort(u"USB#A"), UsbPort(u"USB#B"), { "open usb USB#A" }, { "close usb 100" } },
        // No window uses the address: a stray connection to it goes first.
        { "network", NetPort(9100), NetPort(9101), { "close net 7:9100", "open net 7:9100" }, { "close net 7:9100" } },
        { "serial", ComPort(3), ComPort(4), { "open com 3" }, {} }, // Portlinq keeps serial lines
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePortlinq::calls.clear();
        FakePortlinq::nextHandle = 100;
        const int first = Client();
        const int second = Client();
        const ConnectionHandle handle = router.Open(c.port, first, portlinq);
        ASSERT_GE(handle, 0);
        EXPECT_EQ(router.Open(c.port, second, portlinq), handle) << "the second window joins";
        EXPECT_EQ(router.Open(c.port, first, portlinq), handle) << "an opener opening again stays one subscriber";
        EXPECT_EQ(FakePortlinq::calls, c.opened);
        EXPECT_EQ(router.SubscribersOf(handle), (std::vector<int> { first, second }));
        EXPECT_EQ(router.Find(c.port), handle);
        EXPECT_EQ(router.Find(c.other), -1);

        FakePortlinq::calls.clear();
        router.Leave(handle, first);
        router.Leave(handle, first); // a second leave of the same window changes nothing
        EXPECT_TRUE(FakePortlinq::calls.empty()) << "the second window still uses it";
        EXPECT_EQ(router.SubscribersOf(handle), (std::vector<int> { second }));
        router.Unregister(second); // a window that goes leaves what it uses
        EXPECT_EQ(FakePortlinq::calls, c.closed);
        EXPECT_EQ(router.Find(c.port), -1);
        EXPECT_TRUE(router.SubscribersOf(handle).empty());
        router.Unregister(first);
    }
}

TEST_F(ReportRouterTest, AConnectionWhoseLinkWasLostIsNeverJoinedNorClosed)
{
    const int job = Client();
    const int page = Client();
    const PrinterPort port = NetPort(9100);
    const ConnectionHandle lost = router.Open(port, job, portlinq);
    ASSERT_TRUE(router.Post(Report(lost, 0, LINK_LOST_REPORT)));
    // Before the report comes up on this thread, the next opener already
    // gets a connection of its own.
    FakePortlinq::calls.clear();
    const ConnectionHandle fresh = router.Open(port, page, portlinq);
    EXPECT_NE(fresh, lost);
    EXPECT_EQ(FakePortlinq::calls, (std::vector<std::string> { "close net 7:9100", "open net 7:9100" }));
    router.DeliverWaiting();
    EXPECT_EQ(Clients(), (std::vector<int> { 1 })) << "the lost link reaches its own connection's clients";

    // Leaving the lost connection closes nothing: closing the address would
    // end the new connection.
    FakePortlinq::calls.clear();
    router.Leave(lost, job);
    EXPECT_TRUE(FakePortlinq::calls.empty());
    EXPECT_EQ(router.Find(port), fresh);
    router.Leave(fresh, page);
    EXPECT_EQ(FakePortlinq::calls, (std::vector<std::string> { "close net 7:9100" }));
}

TEST_F(ReportRouterTest, PrinterReportsReachEverySubscriberAndAnswersTheAsker)
{
    const int job = Client();
    const int page = Client();
    const int other = Client(); // uses another printer
    const ConnectionHandle shared = router.Open(UsbPort(u"USB#A"), job, portlinq);
    ASSERT_EQ(router.Open(UsbPort(u"USB#A"), page, portlinq), shared);
    const ConnectionHandle elsewhere = router.Open(UsbPort(u"USB#B"), other, portlinq);
    ASSERT_NE(elsewhere, shared);

    const struct {
        const char* name;
        ConnectionReport report;
        std::vector<int> reaches; // client numbers, in order
    } cases[] = {
        // The user value is the first opener's, whoever it is: the handle decides.
        { "label printed", Report(shared, page), { 1, 2 } },
        { "printer state", Report(shared, job, (CB_PRINTER_STATE << 16) | 4), { 1, 2 } },
        { "transfer result", Report(shared, job, (CB_TRANSFER_RESULT << 16) | 2), { 1, 2 } },
        { "frame no job waited for", Report(shared, CB_UNMATCHED_FRAME, CB_UNMATCHED_FRAME << 16 | 9), { 1, 2 } },
        { "another printer's report", Report(elsewhere, job), { 3 } },
        { "answer to the page", Report(shared, page, CMD_REPORT_FIRMWARE << 16 | 5), { 2 } },
        { "answer to the job", Report(shared, job, CMD_REPORT_FIRMWARE << 16 | 5), { 1 } },
        { "download done for the page", Report(shared, page, CB_DOWNLOAD_DONE << 16), { 2 } },
        { "untagged answer", Report(shared, 0, CMD_REPORT_FIRMWARE << 16 | 5), {} },
        { "answer tagged by a client not on the printer", Report(shared, other, CMD_REPORT_FIRMWARE << 16), {} },
        { "connection opened past the router", Report(999, page), { 2 } },
        { "nobody's", Report(999, 12345), {} },
        { "link lost", Report(shared, 0, LINK_LOST_REPORT), { 1, 2 } },
    };
    for (const auto& c : cases) {
        received.clear();
        router.Deliver(c.report);
        EXPECT_EQ(Clients(), c.reaches) << c.name;
    }
}

TEST_F(ReportRouterTest, PostedReportsArriveOnTheApplicationThreadInOrder)
{
    const int client = Client();
    const ConnectionHandle handle = router.Open(UsbPort(u"USB#A"), client, portlinq);
    constexpr int kPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                router.Post(ConnectionReport { handle, t, (CB_PRINTER_STATE << 16) | 4, i, {} });
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_TRUE(testing::EventuallyWithEvents([&] { return received.size() == 4 * kPerThread; }));
    std::vector<int> next(4, 0);
    for (const Received& r : received) {
        const auto thread = static_cast<size_t>(r.report.tagOrUser);
        EXPECT_EQ(r.report.timeoutMs, next[thread]++) << "thread " << thread;
    }
}

TEST_F(ReportRouterTest, ReportsPostedForAClientThatHasGoneAreDropped)
{
    const int gone = Client();
    const ConnectionHandle handle = router.Open(UsbPort(u"USB#A"), gone, portlinq);
    router.Post(Report(handle, 0));
    router.Post(Report(5, gone));
    router.Unregister(gone);
    const int next = Client();
    router.Post(Report(6, next)); // a marker that the queue was run
    ASSERT_TRUE(testing::EventuallyWithEvents([&] { return !received.empty(); }));
    EXPECT_EQ(Clients(), (std::vector<int> { 2 }));
    EXPECT_EQ(router.Open(UsbPort(u"USB#A"), gone, portlinq), -1) << "a client that has gone opens nothing";
}

TEST_F(ReportRouterTest, AHandlerMayUnregisterItselfOrAnotherSubscriber)
{
    int first = 0;
    int second = 0;
    int firstCalls = 0;
    int secondCalls = 0;
    first = router.Register([&](const ConnectionReport&) {
        ++firstCalls;
        router.Unregister(first);
        router.Unregister(second); // the window closes another with it
    });
    second = router.Register([&](const ConnectionReport&) { ++secondCalls; });
    const ConnectionHandle handle = router.Open(UsbPort(u"USB#A"), first, portlinq);
    router.Open(UsbPort(u"USB#A"), second, portlinq);
    router.Deliver(Report(handle, 0));
    router.Deliver(Report(handle, 0));
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(FakePortlinq::calls.back(), "close usb " + std::to_string(handle));
}

// Through the real library over loopback TCP: two clients of one network
// printer share its one connection; status frames reach both, the first to
// leave closes nothing, the last one hangs up.
TEST(ReportRouterWithPortlinq, TwoClientsShareOneNetworkConnection)
{
    ASSERT_TRUE(testing::LoadTestPortlinq());
    std::vector<ConnectionReport> first;
    std::vector<ConnectionReport> second;
    auto job
        = std::make_unique<PrinterReportSubscription>([&](const ConnectionReport& report) { first.push_back(report); });
    auto page = std::make_unique<PrinterReportSubscription>(
        [&](const ConnectionReport& report) { second.push_back(report); });
    testing::TcpListener listener;
    PrinterPort port;
    port.kind = PORT_NET;
    port.ip = kLoopback;
    port.tcpPort = listener.Port();
    const ConnectionHandle handle = job->Open(port);
    ASSERT_GE(handle, 0);
    testing::PrinterPeer peer(listener.Accept());
    EXPECT_EQ(page->Open(port), handle);
    EXPECT_FALSE(listener.Accept(std::chrono::milliseconds(300))) << "no second connection to the printer";

    peer.Send(BinaryFrame(0xFFFE, ""));
    peer.Send(BinaryFrame(0xFFFF, std::string("\0\0\0\x80", 4)));
    ASSERT_TRUE(testing::EventuallyWithEvents([&] { return first.size() == 2 && second.size() == 2; }));
    EXPECT_EQ(first[0].code(), CB_LABEL_PRINTED);
    EXPECT_EQ(second[1].code(), CB_PRINTER_STATE);
    EXPECT_EQ(second[1].data, QByteArray("\0\0\0\x80", 4));

    job.reset();
    EXPECT_FALSE(peer.WaitForHangUp(std::chrono::milliseconds(300))) << "the page still uses the connection";
    peer.Send(BinaryFrame(0xFFFE, ""));
    ASSERT_TRUE(testing::EventuallyWithEvents([&] { return second.size() == 3; }));
    EXPECT_EQ(first.size(), 2u);
    page.reset();
    EXPECT_TRUE(peer.WaitForHangUp());
}

// The printer hangs up: the lost link reaches the opener, and the next open
// of the printer makes a new connection.
TEST(ReportRouterWithPortlinq, TheLostLinkReachesTheClientAndTheNextOpenConnectsAnew)
{
    ASSERT_TRUE(testing::LoadTestPortlinq());
    std::vector<ConnectionReport> reports;
    PrinterReportSubscription client([&](const ConnectionReport& report) { reports.push_back(report); });
    testing::TcpListener listener;
    PrinterPort port;
    port.kind = PORT_NET;
    port.ip = kLoopback;
    port.tcpPort = listener.Port();
    const ConnectionHandle handle = client.Open(port);
    ASSERT_GE(handle, 0);
    testing::PrinterPeer peer(listener.Accept());
    peer.CloseLink();
    ASSERT_TRUE(testing::EventuallyWithEvents([&] { return reports.size() == 1; }));
    EXPECT_EQ(reports[0].codeAndLength, LINK_LOST_REPORT);
    EXPECT_EQ(reports[0].handle, handle);

    const ConnectionHandle again = client.Open(port);
    EXPECT_GE(again, 0);
    EXPECT_NE(again, handle);
    EXPECT_TRUE(listener.Accept());
    client.Leave(again);
}

} // namespace
} // namespace pellanor
