// The router of the printers' reports: which client a report reaches (the
// newest opener of its connection, else the id it carries), reports posted
// from other threads arriving on the application's thread in order, clients
// that have gone, and the real library's reports over loopback TCP.
#include "printing/job/portlinq_binding.h"
#include "printing/job/report_router.h"
#include "tests/printing/job/thread/thread_test_support.h"
#include "tests/support/peer_transports.h"
#include "tests/support/printer_peer.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace pellanor {
namespace {

using testing::BinaryFrame;
using testing::kLoopback;

struct Received {
    int client = 0;
    ConnectionReport report;
};

ConnectionReport Report(ConnectionHandle handle, intptr_t user, uint32_t codeAndLength = CB_LABEL_PRINTED << 16)
{
    return ConnectionReport { handle, user, codeAndLength, 0, {} };
}

class ReportRouterTest : public ::testing::Test {
protected:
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

    PrinterReportRouter router;
    std::vector<int> ids;
    std::vector<Received> received;
};

TEST_F(ReportRouterTest, ReportsGoToTheNewestOpenerOfTheirConnection)
{
    const int first = Client();
    const int second = Client();
    EXPECT_NE(first, 0);
    EXPECT_NE(first, second);

    // (handle, user value) of each report, and the client (1 or 2, 0 none)
    // it must reach, after each step below.
    router.Bind(7, first);
    router.Deliver(Report(7, second)); // the handle decides, not the user value
    router.Deliver(Report(7, 0, LINK_LOST_REPORT)); // link lost carries no user value
    router.Bind(7, second); // the same printer opened again
    router.Deliver(Report(7, first));
    router.Deliver(Report(9, first)); // not bound yet: its user value
    router.Deliver(Report(9, 12345)); // nobody's
    router.Deliver(Report(9, 0));
    EXPECT_EQ(Clients(), (std::vector<int> { 1, 1, 2, 1 }));
    EXPECT_EQ(router.ClientOf(7), second);
    EXPECT_EQ(router.ClientOf(9), 0);

    received.clear();
    router.Unregister(second); // its connections are forgotten with it
    EXPECT_EQ(router.ClientOf(7), 0);
    router.Deliver(Report(7, second));
    router.Bind(7, second); // a client that has gone opens nothing
    router.Deliver(Report(7, 0));
    EXPECT_TRUE(received.empty());
    router.Deliver(Report(7, first));
    EXPECT_EQ(Clients(), (std::vector<int> { 1 }));
}

TEST_F(ReportRouterTest, PostedReportsArriveOnTheApplicationThreadInOrder)
{
    const int client = Client();
    router.Bind(3, client);
    constexpr int kPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                router.Post(ConnectionReport { 3, t, (CB_PRINTER_STATE << 16) | 4, i, {} });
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
    router.Bind(4, gone);
    router.Post(Report(4, 0));
    router.Post(Report(5, gone));
    router.Unregister(gone);
    const int next = Client();
    router.Post(Report(6, next)); // a marker that the queue was run
    ASSERT_TRUE(testing::EventuallyWithEvents([&] { return !received.empty(); }));
    EXPECT_EQ(Clients(), (std::vector<int> { 2 }));
}

TEST_F(ReportRouterTest, AHandlerMayUnregisterItsOwnClient)
{
    int id = 0;
    int calls = 0;
    id = router.Register([&](const ConnectionReport&) {
        ++calls;
        router.Unregister(id);
    });
    router.Bind(2, id);
    router.Deliver(Report(2, 0));
    router.Deliver(Report(2, 0));
    EXPECT_EQ(calls, 1);
}

// Portlinq itself calls PrinterReportCallback with the router id as user
// value: label-printed and state frames, then the link-lost report when the
// printer hangs up, all reach the client that opened the connection.
TEST(ReportRouterWithPortlinq, StatusFramesAndTheLostLinkReachTheOpener)
{
    ASSERT_TRUE(testing::LoadTestPortlinq());
    std::vector<ConnectionReport> reports;
    PrinterReportSubscription client([&](const ConnectionReport& report) { reports.push_back(report); });
    testing::TcpListener listener;
    const ConnectionHandle handle
        = g_PortlinqEntryPoints.QVZ_OpenNet(client.UserValue(), kLoopback, listener.Port(), &PrinterReportCallback);
    ASSERT_GE(handle, 0);
    client.Bind(handle);
    testing::PrinterPeer peer(listener.Accept());
    peer.Send(BinaryFrame(0xFFFE, ""));
    peer.Send(BinaryFrame(0xFFFF, std::string("\0\0\0\x80", 4)));
    ASSERT_TRUE(testing::EventuallyWithEvents([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports[0].code(), CB_LABEL_PRINTED);
    EXPECT_EQ(reports[1].code(), CB_PRINTER_STATE);
    EXPECT_EQ(reports[1].data, QByteArray("\0\0\0\x80", 4));
    EXPECT_EQ(reports[1].tagOrUser, client.Id());

    peer.CloseLink();
    ASSERT_TRUE(testing::EventuallyWithEvents([&] { return reports.size() == 3; }));
    EXPECT_EQ(reports[2].codeAndLength, LINK_LOST_REPORT);
    EXPECT_EQ(reports[2].handle, handle);
    g_PortlinqEntryPoints.QVZ_CloseNet(kLoopback, listener.Port());
}

} // namespace
} // namespace pellanor
