// The loaded library over loopback TCP, with the printer peer listening.
#include "tests/portlinq/library_fixture.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>

using namespace pellanor::testing;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

// Drives the loaded library's exports against a printer peer on a loopback listener, and checks
// the bytes the peer receives, the reports the callback records and the values returned.
// NetPrinter makes one such link: it opens the connection, accepts the far end and closes by
// address when it is destroyed. The library is loaded once for the whole program, so its registry
// outlives each test; a connection left open would upset later tests that expect the registry to
// be empty. Reports come on the library's threads, so tests wait for them before reading.
struct NetPrinter {
    explicit NetPrinter(void* user = nullptr)
    {
        // The system completes the handshake for a listening socket by itself, so OpenNet can
        // succeed before Accept is called and one thread can do both ends in turn.
        handle = Library().OpenNet(user, kLoopback, listener.Port(), &CallbackRecorder::Callback);
        if (handle >= 0)
            peer = std::make_unique<PrinterPeer>(listener.Accept());
    }
    ~NetPrinter()
    {
        // Closing comes before the peer goes away, or the library could report a lost link during
        // teardown. If the test has already closed the connection, this finds nothing and the
        // result is ignored.
        Library().CloseNet(kLoopback, listener.Port());
        peer.reset();
    }

    CallbackRecorder recorder;
    TcpListener listener;
    ConnectionHandle handle = -1;
    std::unique_ptr<PrinterPeer> peer;
};

std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(PortlinqExports, EveryExportIsBoundByName)
{
    ASSERT_TRUE(Library().handle) << Library().error;
    EXPECT_TRUE(Library().AllBound());
}

TEST(PortlinqExports, QueueingWithNoConnectionSaysSo)
{
    ASSERT_TRUE(RegistryEmpty());
    EXPECT_EQ(Library().SendBuffer(5, 0, "x", 1), -1);
    EXPECT_EQ(Library().Delete(5, 0, "QVZ", "a", 0), 0);
    // The name has to be a writable array, because the call changes it in place: dots before the
    // last become underscores, so a.b.qvz turns into a_b.qvz. This happens even though nothing is
    // queued.
    char name[] = "a.b.qvz";
    EXPECT_EQ(Library().DownloadEx(5, 0, name, "x", 1, 0, 0), -1);
    EXPECT_STREQ(name, "a_b.qvz");
    EXPECT_EQ(Library().CloseNet(kLoopback, 1), -1);
    EXPECT_EQ(Library().CloseDevice(5), -1);
    EXPECT_EQ(Library().OpenUsb(u"USB#VID_1234&PID_5678#1-1", &CallbackRecorder::Callback), -1);
    EXPECT_EQ(Library().CheckUsbLink(u"USB#VID_1234&PID_5678#1-1"), 0);
    EXPECT_EQ(Library().EndFindActiveUsb(), 0);
    const char16_t* manufacturer = Library().GetManufacturer(0x5678, 0x1234);
    ASSERT_NE(manufacturer, nullptr);
    EXPECT_EQ(manufacturer[0], u'\0');
}

TEST(PortlinqExports, ExactBytesAnswersAndStatusOverTcp)
{
    int owner = 0;
    NetPrinter printer(&owner);
    ASSERT_GE(printer.handle, 0);
    printer.peer->AnswerLine(
        "DIAGNOSTIC REPORT 128", { BinaryFrame(128, std::string(100, 'F')), BinaryFrame(128, "") });
    // The s suffix keeps the literal's full length, so the zero byte in the bitmap data stays in
    // the job instead of ending it.
    const std::string job = "SIZE 60 mm,40 mm\r\nBITMAP 0,0,2,1,0,\x00\xFF\r\nPRINT 1,1\r\n"s;
    EXPECT_EQ(Library().SendCmd(printer.handle, 0, CMD_INTERFACE_NET, nullptr, 0), 0);
    EXPECT_EQ(Library().SendBuffer(printer.handle, 0, job.data(), static_cast<int>(job.size())), 0);
    EXPECT_EQ(Library().SendCmd(printer.handle, 0, CMD_SET_CODECONTENT, "12345", 0), 0);
    EXPECT_EQ(Library().SendCmd(printer.handle, 77, CMD_REPORT_FIRMWARE, nullptr, 1), 0);
    const std::string expected = "DIAGNOSTIC INTERFACE 266 NET\r\n" + job
        + "DIAGNOSTIC SET 404 CODECONTENT 12345\r\nDIAGNOSTIC REPORT 128 FIRMWARE\r\n";
    ASSERT_TRUE(printer.peer->WaitForBytes(expected.size()));
    EXPECT_EQ(Text(printer.peer->Received()), expected);

    ASSERT_TRUE(printer.recorder.WaitForCount(1));
    const Report answer = printer.recorder.Reports()[0];
    EXPECT_EQ(answer.handle, printer.handle);
    EXPECT_EQ(answer.tagOrUser, 77);
    // The code sits in the upper 16 bits and the data length in the lower: 128 and 100 give
    // 0x00800064. The empty second frame of the answer brings no report of its own, since
    // reports[1] below is already the label report.
    EXPECT_EQ(answer.codeAndLength, 128u << 16 | 100);
    EXPECT_EQ(answer.data, std::string(100, 'F'));

    // These frames are sent unasked, so their reports carry the user pointer given to OpenNet
    // where an answer carries its command's tag, such as 77 above.
    printer.peer->Send(Join({ BinaryFrame(CB_LABEL_PRINTED, ""), BinaryFrame(CB_PRINTER_STATE, "\0\0\0\x80"s) }));
    ASSERT_TRUE(printer.recorder.WaitForCount(3));
    const std::vector<Report> reports = printer.recorder.Reports();
    EXPECT_EQ(reports[1].tagOrUser, reinterpret_cast<intptr_t>(&owner));
    EXPECT_EQ(reports[1].codeAndLength, 0xFFFE0000u);
    EXPECT_EQ(reports[2].codeAndLength, 0xFFFF0004u);
    EXPECT_EQ(reports[2].data.substr(0, 4), "\0\0\0\x80"s);

    // A handle no connection has: nothing queued, 0 while any is registered.
    EXPECT_EQ(Library().SendCmd(printer.handle + 1000, 0, CMD_REPORT_DPI, nullptr, 0), 0);
}

TEST(PortlinqExports, DownloadOfSeveralMebibytes)
{
    NetPrinter printer;
    ASSERT_GE(printer.handle, 0);
    printer.peer->SetDownloadScript({ .chunkSize = 0x100000 });
    // The size is 0x300000 + 0x3039 = 0x303039, which the header must show as 00303039. In chunks
    // of 0x100000 bytes that makes three full ones and a short fourth.
    Bytes data(3 * 0x100000 + 12345);
    // The low byte of the index alone would repeat every 256 bytes. Mixing in i >> 11 makes
    // neighbouring 2048-byte blocks differ: the first starts with 0, the second with 1.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i ^ (i >> 11));
    char name[] = "firmware.v2.qvz";
    // The -1 does not mean failure here: the file still arrives whole, and the outcome has to be
    // read from the reports.
    EXPECT_EQ(Library().Download(printer.handle, 5, name, data.data(), static_cast<int>(data.size())), -1);
    EXPECT_STREQ(name, "firmware_v2.qvz");
    ASSERT_TRUE(Eventually([&] { return !printer.recorder.WithCode(CB_DOWNLOAD_DONE).empty(); }, 30s));
    const std::vector<PeerDownload> downloads = printer.peer->Downloads();
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].header, "SYSTEM 00303039 ");
    EXPECT_EQ(downloads[0].name, "firmware_v2.qvz");
    EXPECT_TRUE(downloads[0].data == data);
    // The reports come on Portlinq's own thread and may trail the done report.
    EXPECT_TRUE(Eventually([&] { return printer.recorder.WithCode(CMD_DOWNLOAD).size() >= 5u; }, 30s));
    EXPECT_EQ(printer.recorder.WithCode(CMD_DOWNLOAD).size(), 5u); // four NEXT, then OK
}

TEST(PortlinqExports, RefusedConnectionIsReportedOnceAndLeavesNothing)
{
    FailureReports failures;
    uint16_t port;
    {
        TcpListener listener;
        // The listener closes at the end of this block, which leaves a port number that was valid
        // a moment ago but has nobody listening, so the connection attempt is refused.
        port = listener.Port();
    }
    CallbackRecorder recorder;
    int owner = 0;
    EXPECT_EQ(Library().OpenNet(&owner, kLoopback, port, &CallbackRecorder::Callback), -1);
    // Read without waiting: the failure must have been reported by the time OpenNet returns.
    EXPECT_EQ(failures.Taken(), (std::vector<std::pair<std::string, std::string>> { { "警告", "网络连接失败" } }));
    // The report names the opener and the address it could not reach.
    EXPECT_EQ(failures.Origins(),
        (std::vector<std::pair<void*, std::string>> { { &owner, "127.0.0.1:" + std::to_string(port) } }));
    EXPECT_TRUE(RegistryEmpty());
    EXPECT_TRUE(recorder.Reports().empty());
}

TEST(PortlinqExports, PrinterThatClosesIsOneLostLink)
{
    NetPrinter printer;
    ASSERT_GE(printer.handle, 0);
    printer.peer->CloseLink();
    ASSERT_TRUE(printer.recorder.WaitForCount(1));
    // WaitForCount is content with the first report; the pause gives a wrong second one time to
    // arrive before the count is checked.
    std::this_thread::sleep_for(50ms);
    const std::vector<Report> reports = printer.recorder.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].handle, printer.handle);
    EXPECT_EQ(reports[0].tagOrUser, 0);
    EXPECT_EQ(reports[0].codeAndLength, LINK_LOST_REPORT);
    EXPECT_EQ(reports[0].data, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\0\0\0\0"s);
    // The loss by itself took the connection out of the registry, so closing the address
    // afterwards finds nothing.
    EXPECT_TRUE(RegistryEmpty());
    EXPECT_EQ(Library().CloseNet(kLoopback, printer.listener.Port()), -1);
}

TEST(PortlinqExports, JobsLeftOnALostLinkEndInTheirTimeOutFormAfterTheLoss)
{
    NetPrinter printer;
    ASSERT_GE(printer.handle, 0);
    // The first job waits for an answer that never comes; the rest queue behind it.
    Library().SendCmd(printer.handle, 1, CMD_REPORT_DPHYSPACE, nullptr, 1);
    // Hanging up before this line arrived could catch the first job still queued, not waiting for
    // its answer.
    ASSERT_TRUE(printer.peer->WaitForLines(1));
    Library().SendCmd(printer.handle, 2, CMD_REPORT_DPI, nullptr, 0); // nobody waits for it
    Library().Delete(printer.handle, 3, "QVZ", "old.qvz", 1);
    char name[] = "logo.bmp";
    Library().DownloadEx(printer.handle, 4, name, "data", 4, 0, 0);
    Library().SendCmd(printer.handle, 5, CMD_REPORT_FIRMWARE, nullptr, 1);
    printer.peer->CloseLink();

    // Five reports are the loss itself plus jobs 1, 3, 4 and 5. Job 2 asked for no answer, so it
    // ends without a report.
    ASSERT_TRUE(printer.recorder.WaitForCount(5));
    std::this_thread::sleep_for(50ms);
    const std::vector<Report> reports = printer.recorder.Reports();
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports[0].codeAndLength, LINK_LOST_REPORT);
    const struct {
        intptr_t tag;
        uint32_t code;
        int32_t timeOutMs;
    } ended[] = { { 1, CMD_REPORT_DPHYSPACE, 20000 }, { 3, CMD_DELETE_FILE, 5000 }, { 4, CMD_DOWNLOAD, 200000 },
        { 5, CMD_REPORT_FIRMWARE, 5000 } };
    for (size_t i = 0; i < std::size(ended); ++i) {
        // The loss takes reports[0], so the ended jobs are shifted by one and follow in the order
        // they were queued: ended[0] is in reports[1].
        const Report& report = reports[i + 1];
        EXPECT_EQ(report.handle, printer.handle) << i;
        EXPECT_EQ(report.tagOrUser, ended[i].tag) << i;
        // The length half is zero, in line with a report that has no data.
        EXPECT_EQ(report.codeAndLength, ended[i].code << 16) << i;
        EXPECT_EQ(report.timeOutMs, ended[i].timeOutMs) << i;
        EXPECT_FALSE(report.hasData) << i;
    }
    // The printer saw the first command alone: jobs still queued at the loss are ended, not sent.
    EXPECT_EQ(printer.peer->Lines().size(), 1u);
    EXPECT_TRUE(RegistryEmpty());
}

TEST(PortlinqExports, ClosingOneOfTwoConnectionsToOneAddress)
{
    CallbackRecorder recorder;
    TcpListener listener;
    // Each Accept directly follows its own OpenNet, which pairs firstPeer with first and
    // secondPeer with second.
    const ConnectionHandle first = Library().OpenNet(nullptr, kLoopback, listener.Port(), &CallbackRecorder::Callback);
    PrinterPeer firstPeer(listener.Accept());
    const ConnectionHandle second = Library().OpenNet(nullptr, kLoopback, listener.Port(), &CallbackRecorder::Callback);
    PrinterPeer secondPeer(listener.Accept());
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);

    EXPECT_EQ(Library().CloseNet(kLoopback, listener.Port()), 0); // the first one
    secondPeer.AnswerLine("DIAGNOSTIC REPORT 2", { BinaryFrame(2, "203") });
    // The handle is closed, yet the result is 0 because the second connection is still registered.
    // That nothing was sent shows in firstPeer having no lines.
    EXPECT_EQ(Library().SendCmd(first, 1, CMD_REPORT_DPI, nullptr, 1), 0);
    EXPECT_EQ(Library().SendCmd(second, 2, CMD_REPORT_DPI, nullptr, 1), 0);
    ASSERT_TRUE(recorder.WaitForCount(1));
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(recorder.Reports().size(), 1u); // closing is not a lost link
    EXPECT_EQ(recorder.Reports()[0].handle, second);
    EXPECT_EQ(recorder.Reports()[0].data, "203");
    EXPECT_TRUE(firstPeer.Lines().empty());

    EXPECT_EQ(Library().CloseNet(kLoopback, listener.Port()), 0);
    EXPECT_EQ(Library().CloseNet(kLoopback, listener.Port()), -1);
    EXPECT_TRUE(RegistryEmpty());

    // Handles are never handed out twice: a stale one addresses nothing.
    const ConnectionHandle third = Library().OpenNet(nullptr, kLoopback, listener.Port(), &CallbackRecorder::Callback);
    PrinterPeer thirdPeer(listener.Accept());
    EXPECT_GT(third, second);
    EXPECT_EQ(Library().SendCmd(first, 0, CMD_SET_PRTSELF, nullptr, 0), 0);
    EXPECT_EQ(Library().SendCmd(third, 0, CMD_SET_PRTSELF, nullptr, 0), 0);
    ASSERT_TRUE(thirdPeer.WaitForLines(1));
    // Both sends returned 0, so the results cannot tell the stale handle from the live one. The
    // pause lets a misdirected second line show up before the lines are compared.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(thirdPeer.Lines(), std::vector<std::string> { "DIAGNOSTIC SET 294 PRTSELF" });
    // No NetPrinter cleans up in this test, so the last connection has to be closed by hand.
    EXPECT_EQ(Library().CloseNet(kLoopback, listener.Port()), 0);
}

TEST(PortlinqExports, CallbacksMaySendAndClose)
{
    NetPrinter printer;
    ASSERT_GE(printer.handle, 0);
    printer.peer->AnswerLine("DIAGNOSTIC REPORT 3", { BinaryFrame(3, "v") });
    printer.peer->AnswerLine("LAST", { BinaryFrame(CB_TRANSFER_RESULT, "OK") });

    // The program's callbacks wait for its interface thread, which may be in
    // the middle of sending on the same connection.
    std::mutex uiMutex;
    std::condition_variable uiWake;
    std::vector<std::function<void()>> uiTasks;
    bool uiStop = false;
    std::thread ui([&] {
        std::unique_lock lock(uiMutex);
        while (!uiStop || !uiTasks.empty()) {
            uiWake.wait(lock, [&] { return uiStop || !uiTasks.empty(); });
            // The batch is taken out and the lock released before the tasks run, so other threads
            // can queue more meanwhile.
            auto tasks = std::move(uiTasks);
            uiTasks.clear();
            lock.unlock();
            for (auto& task : tasks)
                task();
            lock.lock();
        }
    });
    // Runs a task on the interface thread and blocks the caller until it has finished. The queued
    // lambda refers to the caller's task and promise, so the caller must not return earlier.
    auto runOnUi = [&](std::function<void()> task) {
        std::promise<void> done;
        {
            std::lock_guard lock(uiMutex);
            uiTasks.push_back([&] {
                task();
                done.set_value();
            });
        }
        uiWake.notify_one();
        done.get_future().wait();
    };
    const ConnectionHandle handle = printer.handle;
    const uint16_t port = printer.listener.Port();
    std::atomic<int> reactionsDone { 0 };
    // The answer to tag 1 makes the interface thread send LAST, whose answer makes it close the
    // connection. Each callback blocks meanwhile, so the library must not hold a lock over the
    // callback that SendBuffer or CloseNet needs; otherwise both threads would hang.
    printer.recorder.SetReaction([&](const Report& report) {
        if (report.tagOrUser == 1) {
            runOnUi([&] {
                const char raw[] = "LAST\r\n";
                Library().SendBuffer(handle, 0, raw, sizeof raw - 1);
            });
        } else if (report.code() == CB_TRANSFER_RESULT) {
            runOnUi([&] { Library().CloseNet(kLoopback, port); });
        }
        // Counted after the reaction, so a count of 2 means both calls on the interface thread
        // have returned.
        ++reactionsDone;
    });
    Library().SendCmd(handle, 1, CMD_REPORT_VERSION, nullptr, 1);
    ASSERT_TRUE(Eventually([&] { return reactionsDone == 2; }));
    EXPECT_TRUE(RegistryEmpty());
    EXPECT_EQ(printer.peer->Lines(), (std::vector<std::string> { "DIAGNOSTIC REPORT 3 VERSION", "LAST" }));
    {
        // Setting the flag under the mutex keeps the interface thread from missing the wake-up
        // between testing its condition and going to sleep.
        std::lock_guard lock(uiMutex);
        uiStop = true;
    }
    uiWake.notify_one();
    ui.join();
}

TEST(PortlinqExports, ClosingFromTheCallbackItselfIsSafeAndIdempotent)
{
    NetPrinter printer;
    ASSERT_GE(printer.handle, 0);
    const uint16_t port = printer.listener.Port();
    std::atomic<int> results { 0 };
    printer.recorder.SetReaction([&](const Report& report) {
        if (report.code() == CB_LABEL_PRINTED) {
            // On the connection's own reader thread.
            results += Library().CloseNet(kLoopback, port) == 0 ? 1 : 0;
            // Adding 1 and 10 tells the two calls apart: the sum is 11 only if the first closed
            // the connection and the second found nothing to close.
            results += Library().CloseNet(kLoopback, port) == -1 ? 10 : 0;
        }
    });
    printer.peer->Send(BinaryFrame(CB_LABEL_PRINTED, ""));
    ASSERT_TRUE(Eventually([&] { return results == 11; }));
    EXPECT_TRUE(RegistryEmpty());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(printer.recorder.Reports().size(), 1u); // a close is not a lost link
}
