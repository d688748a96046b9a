// The print job when things go wrong: a port that does not open, no printer
// communication library, the printer going away after a page, inside a page
// or while the job waits for its reports; and the print file, written whole
// or not at all.
#include "platform/vocabra/vocabra.h"
#include "printing/job/print_output.h"
#include "printing/job/printer_state.h"
#include "tests/printing/job/thread/print_job_fixture.h"
#include "tests/support/csv_connection.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <thread>

namespace pellanor::testing {
namespace {

using Strings = std::vector<std::string>;

class PrintJobFailureTest : public PrintJobFixture {
protected:
    // Runs a job that cannot reach its printer; nothing may advance.
    void ExpectFailedBeforeAnything(PrintJob& job, int messageText)
    {
        JobEvents events;
        events.Listen(job);
        job.Start();
        job.WaitFinished();
        EXPECT_EQ(job.End(), PrintJobEnd::Failed);
        EXPECT_TRUE(job.EndMessage().startsWith(Lang_Text(messageText).section(QLatin1Char('%'), 0, 0)))
            << job.EndMessage().toStdString();
        EXPECT_TRUE(events.progress.isEmpty());
        EXPECT_EQ(events.finished, 1);
        EXPECT_EQ(Content(*labels.front()), "1");
        EXPECT_EQ(labels.front()->Modified(), 0);
    }

    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST_F(PrintJobFailureTest, APortThatDoesNotOpenEndsTheJobBeforeAnythingAdvances)
{
    AddLabel(3, 1);
    listener.Close(); // the connection is refused
    PrintJob refused(Labels());
    ExpectFailedBeforeAnything(refused, 91102);

    // A serial port whose device is not there.
    ::setenv("PORTLINQ_COM231", "/nonexistent/ttyPellanor", 1);
    model_test::EditPrintSettings(*labels.front(), [](PrintSettingsBlock& settings) {
        settings.portKind = PORT_SERIAL;
        settings.comPort = 231;
        settings.baudRate = 9600;
        settings.parity = u'N';
    });
    labels.front()->SetModified(0);
    PrintJob missingLine(Labels());
    ExpectFailedBeforeAnything(missingLine, 91102);
    ::unsetenv("PORTLINQ_COM231");
}

// A label fed by keyboard data with nobody to type it (no question
// installed) is not printed with its sample values: the job ends with its
// message before the first page.
TEST_F(PrintJobFailureTest, KeyboardDataWithNobodyToAskEndsTheJobBeforeThePage)
{
    CLabelModel& label = AddLabel(3, 1);
    CComponentManager* text = label.AddText(2, 12);
    DataSource typed(DSKIND_KEYBOARD);
    WriteWideField(typed.Get<KeyboardStruct>()->Content, QStringLiteral("SAMPLE"));
    WriteWideField(typed.Get<KeyboardStruct>()->Prompt, QStringLiteral("Lot"));
    model_test::SetSources(text, { typed });
    label.SetModified(0);
    PrintJob job(Labels());
    JobEvents events;
    events.Listen(job);
    job.Start();
    PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Count);
    job.WaitFinished();
    EXPECT_EQ(job.End(), PrintJobEnd::Failed);
    EXPECT_EQ(job.EndMessage(), Lang_Text(91130));
    EXPECT_TRUE(events.progress.isEmpty());
    EXPECT_EQ(ReadWideField(text->GetDataSourceList()[0].Get<KeyboardStruct>()->Content), "SAMPLE");
    EXPECT_EQ(label.Modified(), 0);
    ASSERT_TRUE(peer.WaitForLines(1));
    EXPECT_FALSE(peer.WaitForLines(2, std::chrono::milliseconds(300)));
    EXPECT_EQ(peer.Lines(), Strings { "DIAGNOSTIC INTERFACE 266 NET" });
    EXPECT_EQ(peer.PrintedJobs(), 0);
    g_PortlinqEntryPoints.QVZ_CloseNet(kLoopback, listener.Port());
}

TEST_F(PrintJobFailureTest, WithoutTheLibraryAPrinterJobEndsAndAFileJobRuns)
{
    AddLabel(2, 1);
    const PortlinqEntryPoints none;
    PrintJob::Options options;
    options.portlinq = &none;
    PrintJob toPrinter(Labels(), options);
    ExpectFailedBeforeAnything(toPrinter, 91103);

    model_test::EditPrintSettings(*labels.front(), [](PrintSettingsBlock& s) { s.printKind = PRINT_TO_FILE; });
    PrintJob toFile(Labels(), options);
    toFile.Start();
    toFile.WaitFinished();
    EXPECT_EQ(toFile.End(), PrintJobEnd::Done);
    EXPECT_EQ(WireJobs(ToBytes(ReadFile(PrintFilePath()).toStdString())).jobs.size(), 2u);
}

TEST_F(PrintJobFailureTest, APrinterGoneAfterAPageKeepsThePrintedLabelsAndTheNextJobGoesOn)
{
    CLabelModel& label = AddLabel(10, 1);
    {
        PrintJob job(Labels());
        JobEvents events;
        events.Listen(job);
        job.Start();
        PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Report);
        peer.HangUpAfterJob(3);
        job.WaitFinished();
        EXPECT_EQ(job.End(), PrintJobEnd::LinkLost);
        EXPECT_EQ(job.LabelsReported(), 3);
        EXPECT_EQ(job.EndMessage(), Lang_Text(91101).arg(3));
        ASSERT_FALSE(events.states.empty());
        EXPECT_EQ(events.states.back(), kPrinterLinkLostText);
        EXPECT_EQ(Content(label), "4"); // the first label not reported printed
    }
    // The next job starts at the first label the printer did not report.
    model_test::EditPrintSettings(label, [](PrintSettingsBlock& s) { s.labelCount = 2; });
    PrintJob next(Labels());
    next.Start();
    PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Report);
    next.WaitFinished();
    EXPECT_EQ(WireJobs(peer.Received()).Records(), (Strings { "4", "5" }));
    EXPECT_EQ(Content(label), "6");
}

// One label reported before the printer went: the message reads in the
// singular.
TEST_F(PrintJobFailureTest, OneLabelPrintedBeforeThePrinterWentIsToldInTheSingular)
{
    AddLabel(5, 1);
    PrintJob job(Labels());
    job.Start();
    PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Report);
    peer.HangUpAfterJob(1);
    job.WaitFinished();
    ASSERT_EQ(job.End(), PrintJobEnd::LinkLost);
    EXPECT_EQ(job.LabelsReported(), 1);
    EXPECT_TRUE(job.EndMessage().contains(QStringLiteral("The printer reported 1 label printed;")))
        << job.EndMessage().toStdString();
}

// Database records start where the print dialog's start row says, not where
// the label stands: the message names the first record the printer did not
// report printed, as well as the labels it did.
TEST_F(PrintJobFailureTest, APrinterGoneNamesTheFirstDatabaseRecordNotPrinted)
{
    CLabelModel& label = AddLabel(6, 1);
    CComponentManager* text = AddCsvFedText(label, "Code\nA1\nA2\nA3\nA4\nA5\nA6\n");
    ASSERT_EQ(model_test::Content(text), QStringLiteral("A1"));

    PrintJob job(Labels());
    job.Start();
    PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Report);
    peer.HangUpAfterJob(3);
    job.WaitFinished();
    ASSERT_EQ(job.End(), PrintJobEnd::LinkLost);
    EXPECT_EQ(job.EndMessage(), Lang_Text(91101).arg(3) + QLatin1Char('\n') + Lang_Text(91114).arg(4));
    EXPECT_EQ(model_test::Content(text), QStringLiteral("A4"));
    EXPECT_EQ(label.Connections().front().CurRecord, 3);
}

// The printer's reports reach the job through the report router, the end of
// its thread through the job's own mailbox: when both wait (the user
// interface was busy) the reports that came before the loss still count
// before the job tells its end, so the message and the labels agree.
TEST_F(PrintJobFailureTest, ReportsBeforeTheLossCountBeforeTheJobEnds)
{
    CLabelModel& label = AddLabel(400, 1);
    PrintJob::Options options;
    options.pagesAhead = 1000; // the thread sends on while the printer is gone
    PrintJob job(Labels(), options);
    std::int64_t reportedAtEnd = -1;
    QString messageAtEnd;
    QObject::connect(&job, &PrintJob::Finished, [&] {
        reportedAtEnd = job.LabelsReported();
        messageAtEnd = job.EndMessage();
    });
    job.Start();
    PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Report);
    peer.HangUpAfterJob(3);
    // No events run until the job's thread has ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (job.End() == PrintJobEnd::Running && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(job.End(), PrintJobEnd::LinkLost);
    job.WaitFinished();
    EXPECT_EQ(reportedAtEnd, 3);
    EXPECT_EQ(messageAtEnd, Lang_Text(91101).arg(3));
    EXPECT_EQ(Content(label), "4");
}

TEST_F(PrintJobFailureTest, APrinterGoneWhileTheJobWaitsForItsReports)
{
    CLabelModel& label = AddLabel(3, 2, PRINT_WITH_FEEDBACK);
    PrintJob job(Labels());
    job.Start();
    PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Count);
    ASSERT_TRUE(peer.WaitForJobs(1));
    peer.Send(BinaryFrame(0xFFFE, "")); // one of the page's two labels
    peer.CloseLink();
    job.WaitFinished();
    EXPECT_EQ(job.End(), PrintJobEnd::LinkLost);
    EXPECT_EQ(Content(label), "1");
}

// A file job writes each label's raw pieces, exactly what the printer job
// sends apart from the connection's command lines, and touches no printer.
TEST_F(PrintJobFailureTest, ThePrintFileHoldsTheJobsRawPieces)
{
    AddLabel(3, 2);
    PrintJob toPrinter(Labels());
    toPrinter.Start();
    PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Report);
    toPrinter.WaitFinished();
    // The same label again, from its first record, into the file.
    labels.clear();
    AddLabel(3, 2, PRINT_TO_FILE);
    PrintJob toFile(Labels());
    toFile.Start();
    toFile.WaitFinished();
    EXPECT_EQ(toFile.End(), PrintJobEnd::Done);
    const Bytes received = peer.Received();
    std::string printerBytes(received.begin(), received.end());
    std::string withoutCommands;
    for (size_t at = 0; at < printerBytes.size();) {
        if (printerBytes.compare(at, 11, "DIAGNOSTIC ") == 0) {
            at = printerBytes.find("\r\n", at) + 2;
            continue;
        }
        withoutCommands += printerBytes[at++];
    }
    EXPECT_EQ(ReadFile(PrintFilePath()).toStdString(), withoutCommands);
    EXPECT_EQ(Content(*labels.front()), "4");
}

// Pages so large (uncompressed 300 x 300 mm pages of 720 KB) that only two
// may wait for the writer thread make the print thread wait for room: the
// job still ends, and the file it commits replaces the old one with every
// page, the old file's bytes nowhere.
TEST_F(PrintJobFailureTest, APrintFileOfLargePagesReplacesTheOldOneWithEveryPage)
{
    CLabelModel& label = AddLabel(4, 1, PRINT_TO_FILE);
    EditPage(label, [](PageAttribBlock& page) {
        page.LabelSizeWidth = 300;
        page.LabelSizeHeight = 300;
    });
    model_test::EditPrintSettings(label, [](PrintSettingsBlock& settings) { settings.compressed = 0; });
    WriteFile(PrintFilePath(), "old print file");
    PrintJob job(Labels());
    job.Start();
    job.WaitFinished();
    ASSERT_EQ(job.End(), PrintJobEnd::Done);
    const QByteArray written = ReadFile(PrintFilePath());
    EXPECT_GT(written.size(), 4 * 700'000);
    EXPECT_FALSE(written.contains("old print file"));
    EXPECT_EQ(WireJobs(ToBytes(written.toStdString())).jobs.size(), 4u);
    EXPECT_EQ(Content(label), "5");
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList { "print.prn" }); // no temporary left
}

TEST_F(PrintJobFailureTest, APrintFileThatCannotBeWrittenKeepsTheOldOne)
{
    CLabelModel& label = AddLabel(3, 1, PRINT_TO_FILE);
    QFile old(PrintFilePath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old print file");
    old.close();
    {
        const FileSizeLimit limit(64); // the job's writes fail
        PrintJob job(Labels());
        job.Start();
        job.WaitFinished();
        EXPECT_EQ(job.End(), PrintJobEnd::Failed);
        EXPECT_TRUE(job.EndMessage().contains(QDir::toNativeSeparators(PrintFilePath())));
        // The reason, also where the system took part of a write.
        EXPECT_TRUE(job.EndMessage().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
            << job.EndMessage().toStdString();
    }
    EXPECT_EQ(ReadFile(PrintFilePath()), "old print file");
    EXPECT_EQ(Content(label), "1");
    EXPECT_EQ(label.Modified(), 0);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList { "print.prn" }); // no temporary left

    // A folder that is not there (a file stands where it should be).
    QFile blocker(home.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PrintJob::Options options;
    options.printFile = home.filePath(QStringLiteral("blocked/print.prn"));
    PrintJob job(Labels(), options);
    job.Start();
    job.WaitFinished();
    EXPECT_EQ(job.End(), PrintJobEnd::Failed);
    EXPECT_EQ(Content(label), "1");
}

// The disk fills up under a print-to-file job (a real small file system,
// mounted by tests/support/with_small_disk.sh): the job fails, says why, and
// nothing advances.
TEST_F(PrintJobFailureTest, APrintFileOnAFullDiskSaysWhy)
{
    const QString disk = qEnvironmentVariable("PELLANOR_SMALL_DISK");
    if (disk.isEmpty())
        GTEST_SKIP() << "runs under with_small_disk.sh (ctest print_file_full_disk)";
    CLabelModel& label = AddLabel(3, 1, PRINT_TO_FILE);
    EditPage(label, [](PageAttribBlock& page) { // pages of 720 KB; the disk holds 256 KB
        page.LabelSizeWidth = 300;
        page.LabelSizeHeight = 300;
    });
    model_test::EditPrintSettings(label, [](PrintSettingsBlock& settings) { settings.compressed = 0; });
    PrintJob::Options options;
    options.printFile = disk + QStringLiteral("/print.prn");
    PrintJob job(Labels(), options);
    job.Start();
    job.WaitFinished();
    EXPECT_EQ(job.End(), PrintJobEnd::Failed);
    EXPECT_TRUE(job.EndMessage().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << job.EndMessage().toStdString();
    EXPECT_EQ(Content(label), "1");
    EXPECT_EQ(QDir(disk).entryList(QDir::Files), QStringList {}); // no temporary left
}

} // namespace
} // namespace pellanor::testing
