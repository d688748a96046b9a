// The print job on its thread against the printer peer over loopback TCP
// through the real libportlinq.so: pages and counts, the data written back
// into the labels, several labels per page, the waiting kinds, cancel and
// close while printing.
#include "tests/printing/job/thread/print_job_fixture.h"

#include "model/keyboard_input.h"
#include "platform/vocabra/vocabra.h"
#include "tests/support/csv_connection.h"
#include "tests/support/test_files.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

namespace pellanor::testing {
namespace {

using Strings = std::vector<std::string>;

class PrintJobTest : public PrintJobFixture {
protected:
    // Runs a job to its end with a peer that reports every printed label.
    WireJobs RunToEnd(PrintJob& job, JobEvents& events)
    {
        events.Listen(job);
        job.Start();
        PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Report);
        job.WaitFinished();
        return WireJobs(peer.Received());
    }
};

TEST_F(PrintJobTest, PagesCountsAndTheDataFollowingThem)
{
    const struct Case {
        const char* name;
        int labelCount;
        int copies;
        std::function<void(PageAttribBlock&)> page;
        Strings printLines;
        Strings records;
        QStringList progress;
        QString after; // the label's barcode after the job
    } cases[] = {
        { "label mode: the printer makes the copies", 3, 2, [](PageAttribBlock&) {},
            { "PRINT 1,2", "PRINT 1,2", "PRINT 1,2" }, { "1", "2", "3" }, { "2/6", "4/6", "6/6" }, "4" },
        { "page mode: a page per copy, the data after every second", 3, 2,
            [](PageAttribBlock& p) { p.PrintAsPageMode = 1; }, Strings(6, "PRINT 1,1"),
            { "1", "1", "2", "2", "3", "3" }, { "1/6", "2/6", "3/6", "4/6", "5/6", "6/6" }, "4" },
        { "counts of 0 print once", 0, 0, [](PageAttribBlock&) {}, { "PRINT 1,1" }, { "1" }, { "1/1" }, "2" },
        { "5 labels on 2 x 2 sheets: 4 cells, then 1", 5, 1,
            [](PageAttribBlock& p) {
                p.Rows = 2;
                p.Cols = 2;
                p.LabelSizeHeight = 40;
                p.LabelSizeWidth = 80;
            },
            // a sheet's content commands are its cells', the last one's last
            { "PRINT 1,1", "PRINT 1,1" }, { "4", "5" }, { "1/2", "2/2" }, "6" },
        { "a 2 x 2 sheet designed as one label, 3 x 2", 3, 2,
            [](PageAttribBlock& p) {
                p.Rows = 2;
                p.Cols = 2;
                p.MultiLabel = 1;
            },
            { "PRINT 1,2", "PRINT 1,2", "PRINT 1,2" }, { "1", "2", "3" }, { "1/3", "2/3", "3/3" }, "4" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        labels.clear();
        CLabelModel& label = AddLabel(c.labelCount, c.copies);
        EditPage(label, c.page);
        PrintJob job(Labels());
        JobEvents events;
        const WireJobs wire = RunToEnd(job, events);
        EXPECT_TRUE(wire.complete);
        EXPECT_EQ(wire.PrintLines(), c.printLines);
        EXPECT_EQ(wire.Records(), c.records);
        EXPECT_EQ(events.progress, c.progress);
        EXPECT_EQ(job.End(), PrintJobEnd::Done);
        EXPECT_EQ(events.finished, 1);
        EXPECT_EQ(Content(label), c.after);
        EXPECT_EQ(label.Modified(), 1); // a saved label goes on numbering
    }
}

// Labels whose database field is empty are skipped, and the job's end says
// how many: a job of empty records does not end as if it had printed. One
// skipped reads in the singular.
TEST_F(PrintJobTest, RecordsWithEmptyFieldsAreSkippedAndCounted)
{
    const struct {
        const char* rows;
        int printed;
        int skipped;
        const char* told;
    } cases[] = {
        { "Code,Name\nA1,a\n,b\nA3,c\n,d\n", 2, 2,
            "2 records were skipped and not printed: their database fields were empty." },
        { "Code,Name\nA1,a\n,b\nA3,c\nA4,d\n", 3, 1,
            "1 record was skipped and not printed: its database fields were empty." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        labels.clear();
        CLabelModel& label = AddLabel(4, 1);
        AddCsvFedText(label, c.rows);
        PrintJob job(Labels());
        JobEvents events;
        const WireJobs wire = RunToEnd(job, events);
        EXPECT_EQ(job.End(), PrintJobEnd::Done);
        EXPECT_EQ(wire.PrintLines(), Strings(static_cast<size_t>(c.printed), "PRINT 1,1"));
        EXPECT_EQ(job.SkippedEmptyRecords(), c.skipped);
        EXPECT_EQ(job.EndMessage().toStdString(), c.told); // the texts are English here
    }
}

// A two-part label: both labels send their share of every page on the one
// connection, and both step to their next record after every page.
TEST_F(PrintJobTest, TwoLabelsShareEveryPageAndBothAdvance)
{
    AddLabel(3, 1, PRINT_NO_FEEDBACK, 1);
    AddLabel(3, 1, PRINT_NO_FEEDBACK, 50);
    PrintJob job(Labels());
    JobEvents events;
    const WireJobs wire = RunToEnd(job, events);
    EXPECT_EQ(wire.Records(), (Strings { "1", "50", "2", "51", "3", "52" }));
    // One relay per page, once both labels of it were reported.
    EXPECT_EQ(events.labelPrinted, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(events.progress, (QStringList { "1/3", "2/3", "3/3" }));
    EXPECT_EQ(job.LabelsReported(), 6);
    // Each label keeps its advanced record for the next job.
    EXPECT_EQ(Content(*labels[0]), "4");
    EXPECT_EQ(Content(*labels[1]), "53");
}

TEST_F(PrintJobTest, PagesSentAheadAreBoundedByThePrintersReports)
{
    CLabelModel& label = AddLabel(6, 1);
    PrintJob::Options options;
    options.pagesAhead = 2;
    PrintJob job(Labels(), options);
    job.Start();
    PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Count); // reports nothing yet
    ASSERT_TRUE(peer.WaitForJobs(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(peer.PrintedJobs(), 2); // nothing more until a report
    EXPECT_EQ(Content(label), "1");
    peer.Send(BinaryFrame(0xFFFE, ""));
    ASSERT_TRUE(EventuallyWithEvents([&] { return peer.PrintedJobs() == 3; }));
    EXPECT_EQ(Content(label), "2"); // the reported page counts
    peer.ReportPrintedLabels(true);
    for (int more = 0; more < 2; ++more)
        peer.Send(BinaryFrame(0xFFFE, ""));
    job.WaitFinished();
    EXPECT_EQ(peer.PrintedJobs(), 6);
    EXPECT_EQ(Content(label), "7");
}

TEST_F(PrintJobTest, WithFeedbackAPageCountsOnceAllItsLabelsWereReported)
{
    CLabelModel& label = AddLabel(2, 2, PRINT_WITH_FEEDBACK);
    PrintJob job(Labels());
    JobEvents events;
    events.Listen(job);
    job.Start();
    PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Count);
    ASSERT_TRUE(peer.WaitForJobs(1));
    peer.Send(BinaryFrame(0xFFFE, "")); // one of the page's two labels
    EventuallyWithEvents([&] { return job.LabelsReported() == 1; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.progress.isEmpty());
    EXPECT_EQ(peer.PrintedJobs(), 1);
    peer.Send(BinaryFrame(0xFFFE, ""));
    ASSERT_TRUE(EventuallyWithEvents([&] { return events.progress.size() == 1; }));
    EXPECT_EQ(events.progress, QStringList { "2/4" }); // the copies count at once
    EXPECT_EQ(Content(label), "2");
    ASSERT_TRUE(peer.WaitForJobs(2));
    job.Next(); // the operator confirms without waiting for reports
    job.WaitFinished();
    EXPECT_EQ(events.progress, (QStringList { "2/4", "4/4" }));
    EXPECT_EQ(WireJobs(peer.Received()).Records(), (Strings { "1", "2" }));
    EXPECT_EQ(Content(label), "3");
    EXPECT_EQ(job.End(), PrintJobEnd::Done);
}

TEST_F(PrintJobTest, ScanCheckRetryRepeatsThePageAndStopSendsNothingMore)
{
    CLabelModel& label = AddLabel(3, 1, PRINT_SCAN_CHECK);
    PrintJob job(Labels());
    JobEvents events;
    events.Listen(job);
    job.Start();
    PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Report); // reports do not count here
    ASSERT_TRUE(EventuallyWithEvents([&] { return events.expected.size() == 1; }));
    EXPECT_EQ(events.expected[0], QStringList { "1" });
    job.Retry();
    ASSERT_TRUE(EventuallyWithEvents([&] { return events.expected.size() == 2; }));
    EXPECT_EQ(events.expected[1], QStringList { "1" }); // the same record again
    EXPECT_EQ(Content(label), "1");
    job.Next();
    ASSERT_TRUE(EventuallyWithEvents([&] { return events.expected.size() == 3; }));
    EXPECT_EQ(events.expected[2], QStringList { "2" });
    EXPECT_EQ(Content(label), "2");
    ASSERT_TRUE(peer.WaitForJobs(3));
    const size_t bytesAtStop = peer.Received().size();
    job.Stop();
    job.WaitFinished();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(peer.Received().size(), bytesAtStop);
    EXPECT_EQ(job.End(), PrintJobEnd::Stopped);
    EXPECT_EQ(WireJobs(peer.Received()).Records(), (Strings { "1", "1", "2" }));
    EXPECT_EQ(events.progress, QStringList { "1/3" });
    EXPECT_EQ(Content(label), "2"); // the unconfirmed page did not count
}

TEST_F(PrintJobTest, CancelEndsBeforeTheNextPageAndKeepsWhatWasReported)
{
    CLabelModel& label = AddLabel(50, 1);
    PrintJob job(Labels());
    JobEvents events;
    events.Listen(job);
    QObject::connect(&job, &PrintJob::Progress, [&](int done, int) {
        if (done == 3)
            job.Cancel();
    });
    job.Start();
    PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Report);
    job.WaitFinished();
    EXPECT_EQ(job.End(), PrintJobEnd::Cancelled);
    // Progress counts pages sent, so the peer may still be reading some of
    // them: wait until its count and the label's data have settled.
    ASSERT_TRUE(peer.WaitForJobs(3));
    int sent = peer.PrintedJobs();
    EventuallyWithEvents([&] {
        const int now = peer.PrintedJobs();
        const bool settled = now == sent && Content(label) == QString::number(now + 1);
        sent = now;
        return settled;
    });
    EXPECT_LT(sent, 50); // it ended early, before the next page once it was asked
    // What the printer reported before the end counts; late reports too.
    EXPECT_EQ(Content(label), QString::number(sent + 1));
}

// The question before each page, cancelled: the job ends as done, before
// the page, with nothing sent and nothing advanced.
TEST_F(PrintJobTest, AKeyboardQuestionCancelledEndsTheJobBeforeThePage)
{
    class Refusing final : public KeyboardInputPrompt {
    public:
        bool Ask(std::vector<KeyboardInputItem>& items) override
        {
            asked += static_cast<int>(items.size());
            return false;
        }
        std::atomic<int> asked = 0;
    } prompt;
    CLabelModel& label = AddLabel(3, 1);
    CComponentManager* text = label.AddText(2, 12);
    DataSource typed(DSKIND_KEYBOARD);
    WriteWideField(typed.Get<KeyboardStruct>()->Prompt, QStringLiteral("Batch"));
    model_test::SetSources(text, { typed });
    label.SetModified(0);
    SetKeyboardInputPrompt(&prompt);
    PrintJob job(Labels());
    JobEvents events;
    const WireJobs wire = RunToEnd(job, events);
    SetKeyboardInputPrompt(nullptr);
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_EQ(job.End(), PrintJobEnd::Done);
    EXPECT_EQ(events.finished, 1);
    EXPECT_TRUE(wire.jobs.empty());
    EXPECT_EQ(Content(label), "1");
}

// Labels without keyboard sources ask nothing before their pages: the print
// thread does not wait for the user-interface thread to find that out.
TEST_F(PrintJobTest, LabelsWithoutKeyboardSourcesAskNothing)
{
    class Counting final : public KeyboardInputPrompt {
    public:
        bool Ask(std::vector<KeyboardInputItem>&) override { return true; }
        int RunQuestion(const std::function<int()>& question) override
        {
            ++questions;
            return question();
        }
        std::atomic<int> questions = 0;
    } prompt;
    CLabelModel& label = AddLabel(5, 1);
    SetKeyboardInputPrompt(&prompt);
    PrintJob job(Labels());
    JobEvents events;
    const WireJobs wire = RunToEnd(job, events);
    SetKeyboardInputPrompt(nullptr);
    EXPECT_EQ(prompt.questions, 0);
    EXPECT_EQ(wire.Records(), (Strings { "1", "2", "3", "4", "5" }));
    EXPECT_EQ(Content(label), "6");
}

// A long print to a file keeps one page's data for its labels, not one per
// page sent; the labels still take the last page's data at the end.
TEST_F(PrintJobTest, APrintFileKeepsOnePagesDataHoweverLongTheRun)
{
    CLabelModel& label = AddLabel(200, 1, PRINT_TO_FILE);
    PrintJob job(Labels());
    std::size_t mostKept = 0;
    int progressSeen = 0;
    QObject::connect(&job, &PrintJob::Progress, [&](int, int) {
        ++progressSeen;
        mostKept = std::max(mostKept, job.PagesAwaitingWriteBack());
    });
    job.Start();
    job.WaitFinished();
    EXPECT_EQ(job.End(), PrintJobEnd::Done);
    EXPECT_EQ(progressSeen, 200);
    EXPECT_LE(mostKept, 1u);
    EXPECT_EQ(job.PagesAwaitingWriteBack(), 0u);
    EXPECT_EQ(Content(label), "201");
}

// Waiting for a job sleeps until an event comes: over a wait of a few tenths
// of a second the event loop wakes a handful of times, not in a busy loop.
TEST_F(PrintJobTest, WaitingForAJobSleepsBetweenEvents)
{
    AddLabel(2, 1, PRINT_WITH_FEEDBACK);
    PrintJob job(Labels());
    job.Start();
    PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Count); // no reports: the job waits for the operator
    ASSERT_TRUE(peer.WaitForJobs(1));
    int wakeUps = 0;
    const QMetaObject::Connection counting
        = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++wakeUps; });
    QTimer::singleShot(300, [&] { job.Stop(); });
    job.WaitFinished();
    QObject::disconnect(counting);
    EXPECT_EQ(job.End(), PrintJobEnd::Stopped);
    EXPECT_LT(wakeUps, 100);
}

TEST_F(PrintJobTest, DestroyingARunningJobCancelsItAndWaits)
{
    AddLabel(50, 1);
    PrintJob::Options options;
    options.pagesAhead = 2;
    auto job = std::make_unique<PrintJob>(Labels(), options);
    job->Start();
    PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Count); // never reports: the job waits for it
    ASSERT_TRUE(peer.WaitForJobs(2));
    EXPECT_TRUE(job->IsRunning());
    job.reset();
    EXPECT_EQ(peer.PrintedJobs(), 2);
}

} // namespace
} // namespace pellanor::testing
