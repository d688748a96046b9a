// The print command's out-of-paper sensor mode on the printer peer: once the
// advanced settings were confirmed in the print dialog, the next job sends
// the sensor line right after the interface line, before its first page;
// without the confirmation no job sends it. A job into the print file, or one
// whose port does not open, leaves the line to the next job that reaches the
// printer. Connections whose reading was cancelled are read before the dialog
// opens.
#include "config/config_store.h"
#include "model/label_model.h"
#include "model/label_stream.h"
#include "platform/rowvane/connection.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"
#include "model/ui_prompts.h"
#include "print_dialogs/print_command.h"
#include "print_dialogs/printing_texts.h"
#include "tests/printing/job/thread/print_job_fixture.h"
#include "tests/support/csv_connection.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace pellanor;
using namespace pellanor::testing;

namespace {

// The lines of the bytes a printer received, in order, without CR LF.
std::vector<std::string> LinesOf(const Bytes& received)
{
    std::vector<std::string> lines;
    for (const printer_language::Item& item : printer_language::Decode(received).items) {
        if (item.kind == printer_language::Item::Kind::Line)
            lines.push_back(item.line);
    }
    return lines;
}

} // namespace

class PrintCommandTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(LoadTestPortlinq()); }

    // A label whose connection was left unread (its reading cancelled when
    // the label opened): the print command reads it before the dialog, which
    // shows its fields, with the windows answering; cancelled again, no
    // dialog opens, nothing is printed and the user is told why.
    void unreadConnectionsAreReadBeforeTheDialog_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("read") << false;
        QTest::newRow("cancelled again") << true;
    }

    void unreadConnectionsAreReadBeforeTheDialog()
    {
        QFETCH(bool, cancelled);
        QTemporaryDir folder;
        const QString csv = folder.filePath(QStringLiteral("items.csv"));
        QVERIFY(WriteCsvFile(csv, "Name\nbolt\nnut\n"));
        CLabelModel label;
        DbConnectionRecord record = CsvConnectionRecord(csv, QStringLiteral("items"));
        record.AdoHandle = Ado_CreateInstance();
        ApplyDbConnection(record.AdoHandle, record); // described, not read
        label.SetConnections({ record });
        QVERIFY(!rowvane::FindConnection(record.AdoHandle)->HasRecords());

        model_test::RecordingPrompts prompts;
        prompts.cancelWork = cancelled;
        SetUiPrompts(&prompts);
        bool dialogShown = false;
        SetPrintDialogHook([&](PrintDialogRequest&) {
            dialogShown = true;
            return PrintDialogAnswer::Cancel;
        });
        QWidget workArea;
        QVERIFY(RunPrintCommand(&workArea, { &label }) == nullptr);
        SetPrintDialogHook({});
        SetUiPrompts(nullptr);

        QCOMPARE(prompts.waits, QStringList { Lang_Text(kTextReadingDatabases) });
        QCOMPARE(
            prompts.shown, cancelled ? QStringList { Lang_Text(kTextReadingCancelledNothingPrinted) } : QStringList {});
        QCOMPARE(dialogShown, !cancelled);
        QCOMPARE(rowvane::FindConnection(record.AdoHandle)->HasRecords(), !cancelled);
        Ado_Release(record.AdoHandle);
    }

    void sensorModeGoesOutOnceAfterTheAdvancedSettingsWereConfirmed_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("selfTestFirst");
        QTest::addColumn<bool>("fileJobFirst");
        QTest::addColumn<bool>("unreachableJobFirst");
        QTest::addColumn<int>("sensorMode");
        QTest::newRow("confirmed, sensor 2") << true << false << false << false << 2;
        QTest::newRow("confirmed, sensor 1") << true << false << false << false << 1;
        QTest::newRow("not confirmed") << false << false << false << false << 2;
        // The dialog closed by its self-test button: the sensor line waits
        // for the next job.
        QTest::newRow("confirmed, then self-test") << true << true << false << false << 2;
        // Printed into the file: no printer got the line, the next one does.
        QTest::newRow("confirmed, printed to file") << true << false << true << false << 2;
        // The printer's port refused the connection: the job ended before
        // the line went out, the next one sends it.
        QTest::newRow("confirmed, printer not reached") << true << false << false << true << 2;
    }

    void sensorModeGoesOutOnceAfterTheAdvancedSettingsWereConfirmed()
    {
        QFETCH(bool, confirmed);
        QFETCH(bool, selfTestFirst);
        QFETCH(bool, fileJobFirst);
        QFETCH(bool, unreachableJobFirst);
        QFETCH(int, sensorMode);
        TcpListener listener;
        std::unique_ptr<CLabelModel> label = MakeCountingLabel(2, 1, PRINT_NO_FEEDBACK, listener.Port());
        QWidget workArea;
        bool advancedConfirmed = confirmed;
        PrintDialogAnswer answer = selfTestFirst ? PrintDialogAnswer::SelfTest : PrintDialogAnswer::Print;
        bool toFile = fileJobFirst;
        TcpListener refusing;
        refusing.Close();
        bool unreachable = unreachableJobFirst;
        SetPrintDialogHook([&](PrintDialogRequest& request) {
            request.settings.printKind = toFile ? PRINT_TO_FILE : PRINT_NO_FEEDBACK;
            request.settings.portKind = PORT_NET;
            request.settings.ip = kLoopback;
            request.settings.tcpPort = unreachable ? refusing.Port() : listener.Port();
            if (advancedConfirmed) {
                request.advancedChanged = true;
                request.settings.outPaperSensor = sensorMode;
            }
            return answer;
        });
        if (selfTestFirst) {
            model_test::RecordingPrompts prompts;
            SetUiPrompts(&prompts);
            QVERIFY(RunPrintCommand(&workArea, { label.get() }) == nullptr);
            SetUiPrompts(nullptr);
            // The print dialog has gone: the user is told the page was sent.
            QCOMPARE(prompts.shown, QStringList { Lang_Text(kTextSelfTestSent) });
            PrinterPeer selfTest(listener.Accept());
            QVERIFY(selfTest.WaitForLines(1));
            QTest::qWait(100);
            QCOMPARE(selfTest.Lines(), (std::vector<std::string> { "DIAGNOSTIC SET 294 PRTSELF" }));
            advancedConfirmed = false;
            answer = PrintDialogAnswer::Print;
        }

        if (fileJobFirst) {
            QTemporaryDir folder;
            PrintJob::Options options;
            options.printFile = folder.filePath(QStringLiteral("print.prn"));
            SetPrintJobOptions(options);
            std::unique_ptr<PrintSession> session = RunPrintCommand(&workArea, { label.get() });
            QVERIFY(session);
            session->WaitFinished();
            QVERIFY(QFileInfo(options.printFile).size() > 0);
            SetPrintJobOptions({});
            toFile = false;
            advancedConfirmed = false;
        }

        if (unreachableJobFirst) {
            std::unique_ptr<PrintSession> session = RunPrintCommand(&workArea, { label.get() });
            QVERIFY(session);
            session->WaitFinished();
            QCOMPARE(static_cast<PrintJob*>(session.get())->End(), PrintJobEnd::Failed);
            g_PortlinqEntryPoints.QVZ_CloseNet(kLoopback, refusing.Port());
            unreachable = false;
            advancedConfirmed = false;
        }

        const std::string sensorLine = "DIAGNOSTIC SET 403 OUTPAPER " + std::to_string(sensorMode);
        // Two jobs one after another: only the first may carry the line.
        for (int job = 0; job < 2; ++job) {
            std::unique_ptr<PrintSession> session = RunPrintCommand(&workArea, { label.get() });
            QVERIFY(session);
            PrinterPeer peer(listener.Accept(), PrinterPeer::Jobs::Report);
            session->WaitFinished();
            QVERIFY(peer.WaitForJobs(2));
            const std::vector<std::string> lines = LinesOf(peer.Received());
            QVERIFY(lines.size() > 2);
            QCOMPARE(lines[0], std::string("DIAGNOSTIC INTERFACE 266 NET"));
            const auto found = std::find(lines.begin(), lines.end(), sensorLine);
            const bool sensorSent = std::any_of(lines.begin(), lines.end(),
                [](const std::string& line) { return line.starts_with("DIAGNOSTIC SET 403 OUTPAPER"); });
            if (confirmed && job == 0) {
                // Right after the interface line, before the first page.
                QVERIFY2(found == lines.begin() + 1, lines[1].c_str());
                QVERIFY(lines[2].starts_with("SIZE "));
            } else {
                QVERIFY(!sensorSent);
            }
            advancedConfirmed = false;
            session.reset();
            g_PortlinqEntryPoints.QVZ_CloseNet(kLoopback, listener.Port());
        }
        if (confirmed)
            QCOMPARE(Cfg_GetOutPaperSensor(), sensorMode);
        SetPrintDialogHook({});
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("PELLANOR_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    Cfg_Open(QStringLiteral("Qvz"), Cfg_DefaultFilePath());
    Lang_LoadLanguage(QStringLiteral("English"));
    PrintCommandTest test;
    const int failures = QTest::qExec(&test, argc, argv);
    Cfg_Close();
    return failures == 0 ? 0 : 1;
}

#include "print_command_test.moc"
