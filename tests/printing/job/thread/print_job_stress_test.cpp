// Print jobs under load, for the thread checker: the printer peer reports
// labels and sends state frames from its own threads, the operator cancels,
// stops, confirms and retries at random moments, and the labels are drawn
// over and over on the user-interface thread while the job writes their data
// back. Every job must end, and every label must stay at a record the job
// could have left it at.
#include "printing/job/label_model_print.h"
#include "tests/printing/job/thread/print_job_fixture.h"
#include "tests/support/file_size_limit.h"

#include <QImage>
#include <QPainter>

#include <atomic>
#include <optional>
#include <random>
#include <thread>

namespace pellanor::testing {
namespace {

class PrintJobStressTest : public PrintJobFixture { };

// Draws the label as its view would, on this (the user-interface) thread.
void Repaint(CLabelModel& label)
{
    QImage image(320, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PrintDrawRequest request;
    request.rectangleMm = QSizeF(40, 20);
    LabelModelPrintLabel(label).DrawForPrint(painter, request);
}

TEST_F(PrintJobStressTest, ReportsAndTheOperatorAtRandomWhileTheLabelsArePainted)
{
    std::mt19937 random(20261217);
    const int kinds[] = { PRINT_NO_FEEDBACK, PRINT_WITH_FEEDBACK, PRINT_SCAN_CHECK };
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        labels.clear();
        const int kind = kinds[round % 3];
        const int labelCount = 4 + static_cast<int>(random() % 8);
        CLabelModel& first = AddLabel(labelCount, 1 + static_cast<int>(random() % 2), kind);
        if (round % 4 == 0)
            AddLabel(labelCount, 1, kind, 100); // two labels share each page
        PrintJob::Options options;
        options.pagesAhead = 1 + static_cast<int>(random() % 3);
        options.pagePause = std::chrono::milliseconds(random() % 3);
        PrintJob job(Labels(), options);
        JobEvents events;
        events.Listen(job);
        // The font library sets itself up lazily and without locks the thread
        // checker sees: drawn once before the print thread starts, its set-up
        // happens before the thread's drawing.
        for (const auto& label : labels)
            Repaint(*label);
        job.Start();
        PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Report);

        std::atomic<bool> stateSender { true };
        std::thread states([&] {
            std::mt19937 own(static_cast<unsigned>(round));
            while (stateSender) {
                const char mask[4] = { 0, 0, 0, static_cast<char>(1u << (own() % 8)) };
                peer.Send(BinaryFrame(0xFFFF, std::string(mask, 4)));
                std::this_thread::sleep_for(std::chrono::milliseconds(1 + own() % 4));
            }
        });
        const int ending = static_cast<int>(random() % 4); // 0 runs out, 1 cancel, 2 stop, 3 printer gone
        const int endAfter = 1 + static_cast<int>(random() % 30);
        for (int step = 0; job.IsRunning() && step < 4000; ++step) {
            QCoreApplication::processEvents();
            for (const auto& label : labels)
                Repaint(*label);
            if (kind != PRINT_NO_FEEDBACK && random() % 3 == 0)
                random() % 4 == 0 ? job.Retry() : job.Next();
            if (step == endAfter) {
                if (ending == 1)
                    job.Cancel();
                else if (ending == 2)
                    job.Stop();
                else if (ending == 3)
                    peer.CloseLink();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        job.Cancel(); // a job still waiting ends now
        job.WaitFinished();
        stateSender = false;
        states.join();
        EXPECT_NE(job.End(), PrintJobEnd::Running);
        EXPECT_NE(job.End(), PrintJobEnd::Failed) << job.EndMessage().toStdString();
        const int record = Content(first).toInt();
        EXPECT_GE(record, 1);
        EXPECT_LE(record, labelCount + 1);
    }
}

// Prints to a file whose pages are written on a thread of their own, ended
// by a cancel or by a write that fails at random moments, while the labels
// are painted: every job ends, a failed one keeps the old file and leaves
// its label where it was.
TEST_F(PrintJobStressTest, PrintsToAFileCancelledOrFailingAtRandom)
{
    std::mt19937 random(20261218);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        labels.clear();
        const int labelCount = 10 + static_cast<int>(random() % 40);
        CLabelModel& label = AddLabel(labelCount, 1, PRINT_TO_FILE);
        const int ending = static_cast<int>(random() % 3); // 0 runs out, 1 cancel, 2 a write fails
        std::optional<FileSizeLimit> limit;
        if (ending == 2)
            limit.emplace(64 + random() % 1500); // less than the pages need
        PrintJob job(Labels());
        for (const auto& each : labels)
            Repaint(*each);
        job.Start();
        const int endAfter = static_cast<int>(random() % 20);
        for (int step = 0; job.IsRunning() && step < 4000; ++step) {
            QCoreApplication::processEvents();
            Repaint(label);
            if (step == endAfter && ending == 1)
                job.Cancel();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        job.WaitFinished();
        limit.reset();
        const int record = Content(label).toInt();
        if (ending == 2) {
            EXPECT_EQ(job.End(), PrintJobEnd::Failed);
            EXPECT_EQ(record, 1);
        } else {
            EXPECT_NE(job.End(), PrintJobEnd::Failed) << job.EndMessage().toStdString();
            EXPECT_GE(record, 1);
            EXPECT_LE(record, labelCount + 1);
        }
    }
}

// Other windows join and leave the job's printer connection over and over,
// from another thread and from this one, while the job prints and the
// printer reports: the job keeps its one connection and counts every label
// once.
TEST_F(PrintJobStressTest, WindowsJoinAndLeaveThePrinterWhileAJobRuns)
{
    constexpr int kLabels = 60;
    AddLabel(kLabels, 1, PRINT_NO_FEEDBACK);
    PrintJob::Options options;
    options.pagesAhead = 2;
    PrintJob job(Labels(), options);
    for (const auto& label : labels)
        Repaint(*label);
    job.Start();
    PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Report);
    ASSERT_TRUE(peer.WaitForJobs(1));

    PrinterPort port;
    port.kind = PORT_NET;
    port.ip = kLoopback;
    port.tcpPort = listener.Port();
    PrinterReportSubscription page([](const ConnectionReport&) {});
    PrinterReportSubscription download([](const ConnectionReport&) {});
    std::atomic<bool> joining { true };
    std::thread window([&] {
        while (joining) {
            const ConnectionHandle handle = page.Open(port);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            page.Leave(handle);
        }
    });
    for (int step = 0; job.IsRunning() && step < 20000; ++step) {
        download.Leave(download.Open(port));
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    joining = false;
    window.join();
    job.WaitFinished();
    EXPECT_EQ(job.End(), PrintJobEnd::Done) << job.EndMessage().toStdString();
    EXPECT_EQ(job.LabelsReported(), kLabels);
    EXPECT_EQ(peer.PrintedJobs(), kLabels);
    EXPECT_FALSE(listener.Accept(std::chrono::milliseconds(100))) << "a window made a connection of its own";
}

} // namespace
} // namespace pellanor::testing
