// The progress dialogs on real widgets over real jobs printing to the printer
// peer on loopback TCP, and the print command that starts them: texts moving
// with the job, Cancel with its question, the printer's state in colour, the
// scan check with its pairs, Enter and the mismatch, one job per work area,
// the self-test, the dialog closed under its message.
#include "config/config_store.h"
#include "design/dialog_hooks.h"
#include "model/keyboard_input.h"
#include "platform/vocabra/vocabra.h"
#include "printing/job/portlinq_failures.h"
#include "printing/job/printer_state.h"
#include "print_dialogs/print_command.h"
#include "print_dialogs/print_dialog.h"
#include "print_dialogs/print_progress_dialog.h"
#include "properties/keyboard_input_dialog.h"
#include "widgets/controls/static_ex.h"
#include "app/widget_prompts.h"
#include "tests/printing/job/thread/print_job_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace pellanor;
using namespace pellanor::testing;

namespace {

// A label of the print job's tests and the printer's port.
struct Printing {
    Printing(int labelCount, int copies, int kind) : label(MakeCountingLabel(labelCount, copies, kind, listener.Port()))
    {
    }
    std::vector<CLabelModel*> Labels() const { return { label.get() }; }
    CLabelModel& Label() const { return *label; }

    TcpListener listener;
    std::unique_ptr<CLabelModel> label;
};

QString Text(int id)
{
    return Lang_Text(id);
}

} // namespace

class PrintProgressTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        SetUiPrompts(&prompts);
        prompts.shown.clear();
        prompts.questions.clear();
        QVERIFY(LoadTestPortlinq());
    }
    void cleanup() { SetUiPrompts(nullptr); }

    void textsMoveWithTheJobAndCloseAfterIt()
    {
        Printing printing(3, 1, PRINT_NO_FEEDBACK);
        PrintJob job(printing.Labels());
        QWidget workArea;
        CDlgPringProgress dialog(&job, &workArea);
        dialog.show();
        QCOMPARE(dialog.StatusLine()->Caption(), Text(40072));
        QCOMPARE(dialog.CancelButton()->objectName(), QStringLiteral("idc_2"));
        job.Start();
        PrinterPeer peer(printing.listener.Accept(), PrinterPeer::Jobs::Report);
        QStringList seen;
        connect(&job, &PrintJob::Progress, [&] { seen.append(dialog.SendingText()->text()); });
        job.WaitFinished();
        QCOMPARE(seen.last(), QStringLiteral("%1:3/3").arg(Text(40060)));
        QCOMPARE(dialog.SendingText()->text(), Text(40061));
        QCOMPARE(dialog.PrintedText()->text(), QStringLiteral("3 %1").arg(Text(40057)));
        QCOMPARE(dialog.CancelButton()->text(), Text(40053));
        QVERIFY(!dialog.IsBusy());
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
        QVERIFY(prompts.questions.isEmpty()); // no question once the job has ended
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void onePrintedLabelIsSingularInEnglish()
    {
        CDlgPringProgress dialog(nullptr, nullptr); // the texts are English here
        const struct {
            int printed;
            const char* shown;
        } cases[] = { { 0, "0 labels printed" }, { 1, "1 label printed" }, { 2, "2 labels printed" } };
        for (const auto& one : cases) {
            dialog.OnLabelPrinted(one.printed);
            QCOMPARE(dialog.PrintedText()->text(), QString::fromUtf8(one.shown));
        }
    }

    void sheetsOfSeveralLabelsAreCountedAsSheetsAndLabels()
    {
        // Labels on 2 x 2 sheets: the printer reports each sheet; the last
        // sheet may hold fewer labels, a job of one label one only.
        const struct {
            int labels;
            int sheets;
            const char* shown;
        } cases[] = {
            { 7, 1, "1 sheet printed (4 labels)" },
            { 7, 2, "2 sheets printed (7 labels)" },
            { 1, 1, "1 sheet printed (1 label)" },
        };
        for (const auto& one : cases) {
            Printing printing(one.labels, 1, PRINT_NO_FEEDBACK);
            model_test::EditPage(printing.Label(), [](PageAttribBlock& page) {
                page.Rows = 2;
                page.Cols = 2;
                CalcPageSize(page);
            });
            PrintJob job(printing.Labels());
            CDlgPringProgress dialog(&job, nullptr); // the texts are English here
            dialog.OnLabelPrinted(one.sheets);
            QCOMPARE(dialog.PrintedText()->text(), QString::fromUtf8(one.shown));
        }
    }

    void aDoneJobSaysHowManyRecordsItSkipped()
    {
        CDlgPringProgress dialog(nullptr, nullptr);
        const QString skipped = Text(91131).arg(3);
        dialog.ShowJobEnd(PrintJobEnd::Done, skipped);
        QCOMPARE(dialog.SendingText()->text(), Text(40061) + QLatin1Char('\n') + skipped);
        QVERIFY(!dialog.IsBusy());
    }

    void cancelAsksThenSaysSoAndClosesWhenTheJobHasEnded()
    {
        Printing printing(50, 1, PRINT_NO_FEEDBACK);
        PrintJob::Options options;
        options.pagesAhead = 2;
        PrintJob job(printing.Labels(), options);
        CDlgPringProgress dialog(&job, nullptr);
        dialog.show();
        job.Start();
        PrinterPeer peer(printing.listener.Accept(), PrinterPeer::Jobs::Count); // no reports: the job waits
        QVERIFY(peer.WaitForJobs(2));
        prompts.answer = false;
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(prompts.questions.size(), 1);
        QVERIFY(dialog.isVisible());
        QVERIFY(job.IsRunning());
        prompts.answer = true;
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
        QCOMPARE(dialog.SendingText()->text(), Text(91106));
        job.WaitFinished();
        QCOMPARE(job.End(), PrintJobEnd::Cancelled);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(peer.PrintedJobs(), 2);
    }

    void printerStatesInColourAndTheLostLinkInRed()
    {
        Printing printing(20, 1, PRINT_WITH_FEEDBACK);
        PrintJob job(printing.Labels());
        CDlgPringProgress2 dialog(&job, PRINT_WITH_FEEDBACK, nullptr);
        dialog.show();
        job.Start();
        PrinterPeer peer(printing.listener.Accept(), PrinterPeer::Jobs::Count);
        QVERIFY(peer.WaitForJobs(1));
        const QColor red(255, 0, 0);
        const struct {
            QByteArray mask;
            int text;
            QColor colour;
        } states[] = {
            { QByteArray("\0\0\0\x80", 4), 40069, red }, { QByteArray("\0\0\0\0", 4), 40072, Qt::black },
            { QByteArray("\0\0\x02\0", 4), 40071, red },
            { QByteArray("\0\0\0\x03", 4), 40063, red }, // two bits: the lowest one's text
        };
        for (const auto& state : states) {
            peer.Send(BinaryFrame(0xFFFF, std::string(state.mask.constData(), 4)));
            QVERIFY(EventuallyWithEvents([&] { return dialog.StatusLine()->Caption() == Text(state.text); }));
            QCOMPARE(dialog.StatusLine()->TextColor(CStaticEx::Normal), state.colour);
            // A screen reader reads the state line as the text it shows.
            QAccessibleInterface* line = QAccessible::queryAccessibleInterface(dialog.StatusLine());
            QVERIFY(line);
            QCOMPARE(line->role(), QAccessible::StaticText);
            QCOMPARE(line->text(QAccessible::Name), Text(state.text));
            QCOMPARE(line->text(QAccessible::Value), Text(state.text));
        }
        peer.CloseLink();
        job.WaitFinished();
        QCOMPARE(dialog.StatusLine()->Caption(), Text(kPrinterLinkLostText));
        QCOMPARE(dialog.StatusLine()->TextColor(CStaticEx::Normal), red);
        QCOMPARE(prompts.shown, QStringList { job.EndMessage() });
        QVERIFY(dialog.isVisible()); // until the user has read it
        // The ending is shown whole behind the message: the dialog grew for
        // the wrapped text and the state line, and its button closes.
        QCOMPARE(dialog.CancelButton()->text(), Text(40053));
        QLabel* ending = dialog.SendingText();
        QTRY_VERIFY(ending->height() >= ending->heightForWidth(ending->width()));
        const CStaticEx* state = dialog.StatusLine();
        QTRY_VERIFY(state->width() >= QFontMetrics(state->GetFont()).horizontalAdvance(state->Caption()));
    }

    // The printer hangs up and the job's end is told in a real message box.
    // While it is up the user closes the progress dialog: a close request,
    // Escape, or the Close button pressed by an assistive tool. The dialog
    // goes; the message stays until it is read; nothing is freed under it.
    void closingTheDialogUnderTheLostLinkMessage_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("close request") << QStringLiteral("close");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("assistive press") << QStringLiteral("press");
    }
    void closingTheDialogUnderTheLostLinkMessage()
    {
        QFETCH(QString, way);
        WidgetPrompts boxes;
        SetUiPrompts(&boxes);
        Printing printing(20, 1, PRINT_WITH_FEEDBACK);
        SetPrintDialogHook([&](PrintDialogRequest& request) {
            request.settings.portKind = PORT_NET;
            request.settings.ip = kLoopback;
            request.settings.tcpPort = printing.listener.Port();
            request.settings.printKind = PRINT_WITH_FEEDBACK;
            return PrintDialogAnswer::Print;
        });
        QWidget workArea;
        workArea.show();
        std::unique_ptr<PrintSession> session = RunPrintCommand(&workArea, printing.Labels());
        QVERIFY(session);
        const QPointer<CDlgPringProgress> dialog = workArea.findChild<CDlgPringProgress*>();
        QVERIFY(dialog);
        PrinterPeer peer(printing.listener.Accept(), PrinterPeer::Jobs::Count);
        QVERIFY(peer.WaitForJobs(1));

        // Acts from whatever event loop runs while the message is up.
        QString told;
        bool closed = false;
        QTimer user;
        connect(&user, &QTimer::timeout, [&] {
            QMessageBox* message = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                    message = box;
            }
            if (!message)
                return;
            if (!closed) {
                closed = true;
                told = message->text();
                if (way == QLatin1String("close"))
                    dialog->close();
                else if (way == QLatin1String("escape"))
                    QTest::keyClick(dialog, Qt::Key_Escape);
                else
                    QAccessible::queryAccessibleInterface(dialog->CancelButton())
                        ->actionInterface()
                        ->doAction(QAccessibleActionInterface::pressAction());
            } else if (!dialog) {
                user.stop();
                message->button(QMessageBox::Ok)->click();
            }
        });
        user.start(10);
        peer.CloseLink();
        QTRY_VERIFY_WITH_TIMEOUT(closed && !dialog && !user.isActive(), 20000);
        const auto* job = static_cast<PrintJob*>(session.get());
        QCOMPARE(job->End(), PrintJobEnd::LinkLost);
        QCOMPARE(told, job->EndMessage());
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        session.reset();
        SetPrintDialogHook({});
        SetUiPrompts(&prompts);
    }

    // Ctrl+S asked about its RFID components and, on Yes, runs Save As while a
    // print to file has its progress dialog up (started by an assistive
    // tool, which passes modality). The job ends and the dialog is closed
    // while Save As runs: the dialog deletes itself, Save As stays up and
    // gives the file chosen.
    void saveAsOverTheProgressDialogOutlivesIt()
    {
        WidgetPrompts boxes;
        SetUiPrompts(&boxes);
        QTemporaryDir folder;
        PrintJob::Options options;
        options.printFile = folder.filePath(QStringLiteral("print.prn"));
        SetPrintJobOptions(options);
        Printing printing(2, 1, PRINT_TO_FILE);
        SetPrintDialogHook([](PrintDialogRequest& request) {
            request.settings.printKind = PRINT_TO_FILE;
            return PrintDialogAnswer::Print;
        });
        QWidget window; // the program's window, with the work area
        auto* workArea = new QWidget(&window);
        window.show();
        std::unique_ptr<PrintSession> session = RunPrintCommand(workArea, printing.Labels());
        QVERIFY(session);
        const QPointer<CDlgPringProgress> dialog = workArea->findChild<CDlgPringProgress*>();
        QVERIFY(dialog);
        QVERIFY(QApplication::activeModalWidget() == dialog);

        // Acts from Save As's event loop.
        QPointer<QFileDialog> saveAs;
        bool saveAsOutlivedTheDialog = false;
        const QString chosen = folder.filePath(QStringLiteral("label.PVB"));
        QTimer user;
        connect(&user, &QTimer::timeout, [&] {
            if (!saveAs) {
                saveAs = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                return;
            }
            if (dialog && !dialog->IsBusy() && dialog->isVisible()) {
                QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton); // Close: the dialog deletes itself
                return;
            }
            if (dialog)
                return;
            user.stop();
            saveAsOutlivedTheDialog = saveAs != nullptr;
            if (saveAs) {
                if (QWidget* focus = saveAs->focusWidget())
                    focus->clearFocus(); // a file name field with the focus keeps what it holds
                saveAs->selectFile(chosen);
                static_cast<QDialog*>(saveAs.data())->accept();
            }
        });
        user.start(10);
        const QString answer
            = Prompts().ChooseSaveFile({}, folder.filePath(QStringLiteral("new.PVB")), QStringLiteral("*.PVB"));
        user.stop();
        QVERIFY(dialog.isNull());
        QVERIFY(saveAsOutlivedTheDialog);
        QCOMPARE(answer, chosen);
        QVERIFY(saveAs.isNull());
        QCOMPARE(static_cast<PrintJob*>(session.get())->End(), PrintJobEnd::Done);
        session.reset();
        SetPrintDialogHook({});
        SetPrintJobOptions({});
        SetUiPrompts(&prompts);
    }

    void scansMatchAsAMultisetAndEveryBarcodeGetsAPair()
    {
        CDlgPringProgress2 dialog(nullptr, PRINT_SCAN_CHECK, nullptr);
        dialog.show();
        dialog.SetExpectedContents({ "A1", "B2", "A1" });
        QCOMPARE(dialog.PairsInUse(), 3);
        QVERIFY(dialog.ExpectedText(2)->isVisible());
        QVERIFY(!dialog.ExpectedText(3)->isVisible());
        const struct {
            QStringList scans;
            bool matches;
        } cases[] = {
            { { "A1", "A1", "B2" }, true }, { { "B2", "A1", "A1" }, true },
            { { "A1", "B2", "B2" }, false }, // one A1 stays unmatched
            { { "A1", "B2", "" }, false }, { { "a1", "B2", "A1" }, false }, // exact, case-sensitive
        };
        for (const auto& c : cases) {
            prompts.shown.clear();
            for (int i = 0; i < 3; ++i)
                dialog.ScanEdit(i)->setText(c.scans[i]);
            dialog.OnNext();
            QCOMPARE(prompts.shown.isEmpty(), c.matches);
            // A match empties the scans for the next page; a mismatch keeps them for correction.
            QCOMPARE(dialog.ScanEdit(0)->text().isEmpty(), c.matches);
        }

        QStringList twelve;
        for (int i = 1; i <= 12; ++i)
            twelve.append(QStringLiteral("C%1").arg(i));
        dialog.SetExpectedContents(twelve);
        QCOMPARE(dialog.PairsInUse(), 12);
        QCOMPARE(dialog.ExpectedText(0)->objectName(), QStringLiteral("idc_1142"));
        QCOMPARE(dialog.ScanEdit(9)->objectName(), QStringLiteral("idc_1289"));
        QCOMPARE(dialog.ExpectedText(11)->objectName(), QStringLiteral("scan_expected_12"));
        QCOMPARE(dialog.ExpectedText(11)->text(), QStringLiteral("C12"));
        for (int i = 0; i < 11; ++i)
            dialog.ScanEdit(i)->setText(twelve[i]);
        prompts.shown.clear();
        dialog.OnNext();
        QCOMPARE(prompts.shown.size(), 1); // the twelfth is checked too
    }

    void enterWalksTheScansThenChecks()
    {
        Printing printing(2, 1, PRINT_SCAN_CHECK);
        PrintJob job(printing.Labels());
        CDlgPringProgress2 dialog(&job, PRINT_SCAN_CHECK, nullptr);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        job.Start();
        PrinterPeer peer(printing.listener.Accept(), PrinterPeer::Jobs::Count);
        QVERIFY(EventuallyWithEvents([&] { return dialog.PairsInUse() == 1; }));
        QCOMPARE(dialog.ExpectedText(0)->text(), QStringLiteral("1"));
        QTest::keyClick(dialog.ScanEdit(0), Qt::Key_Return); // empty: stays
        QCOMPARE(job.LabelsReported(), 0);
        QTest::keyClicks(dialog.ScanEdit(0), QStringLiteral("1"));
        QTest::keyClick(dialog.ScanEdit(0), Qt::Key_Return); // complete: checks and confirms
        QVERIFY(EventuallyWithEvents([&] { return dialog.ExpectedText(0)->text() == QStringLiteral("2"); }));
        QVERIFY(dialog.ScanEdit(0)->text().isEmpty());
        QTest::mouseClick(dialog.RetryButton(), Qt::LeftButton);
        QVERIFY(peer.WaitForJobs(3));
        QTest::keyClicks(dialog.ScanEdit(0), QStringLiteral("2"));
        QTest::mouseClick(dialog.NextButton(), Qt::LeftButton);
        job.WaitFinished();
        QCOMPARE(job.End(), PrintJobEnd::Done);
        QCOMPARE(WireJobs(peer.Received()).Records(), (std::vector<std::string> { "1", "2", "2" }));
        QCOMPARE(printing.Label().Component(0) ? model_test::Content(printing.Label().Component(0)) : QString(),
            QStringLiteral("3"));
    }

    void stopInTheWaitingDialogEndsAtOnce()
    {
        Printing printing(5, 1, PRINT_WITH_FEEDBACK);
        PrintJob job(printing.Labels());
        CDlgPringProgress2 dialog(&job, PRINT_WITH_FEEDBACK, nullptr);
        dialog.show();
        job.Start();
        PrinterPeer peer(printing.listener.Accept(), PrinterPeer::Jobs::Count);
        QVERIFY(peer.WaitForJobs(1));
        QTest::mouseClick(dialog.NextButton(), Qt::LeftButton); // mode 100: no check
        QVERIFY(peer.WaitForJobs(2));
        prompts.answer = true;
        dialog.reject();
        job.WaitFinished();
        QCOMPARE(job.End(), PrintJobEnd::Stopped);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(peer.PrintedJobs(), 2);
        QCOMPARE(model_test::Content(printing.Label().Component(0)), QStringLiteral("2"));
    }

    void theCommandRunsTheDialogStoresTheChoicesAndStartsOneJob()
    {
        Printing printing(3, 1, PRINT_NO_FEEDBACK);
        QWidget workArea;
        int asked = 0;
        PrintDialogAnswer answer = PrintDialogAnswer::Cancel;
        SetPrintDialogHook([&](PrintDialogRequest& request) {
            ++asked;
            request.settings.portKind = PORT_NET;
            request.settings.ip = kLoopback;
            request.settings.tcpPort = printing.listener.Port();
            request.settings.copies = 2;
            return answer;
        });
        QVERIFY(RunPrintCommand(&workArea, printing.Labels()) == nullptr);
        QCOMPARE(printing.Label().PrintSettings().copies, 1); // Cancel changes nothing

        answer = PrintDialogAnswer::Print;
        std::unique_ptr<PrintSession> session = RunPrintCommand(&workArea, printing.Labels());
        QVERIFY(session);
        QCOMPARE(Cfg_CachedPrintWay(), QStringLiteral("Net"));
        QCOMPARE(Cfg_GetSameNumber(), 2);
        QCOMPARE(Cfg_GetNetPort(), int(printing.listener.Port()));
        auto* dialog = workArea.findChild<CDlgPringProgress*>();
        QVERIFY(dialog && dialog->isVisible());
        PrinterPeer peer(printing.listener.Accept(), PrinterPeer::Jobs::Count);
        QVERIFY(peer.WaitForJobs(2));
        // A second print while the first runs is refused.
        QVERIFY(RunPrintCommand(&workArea, printing.Labels()) == nullptr);
        QCOMPARE(prompts.shown, QStringList { Text(91108) });
        QCOMPARE(asked, 2);
        // Closing the work area: cancel, and wait in an event loop.
        session->Cancel();
        session->WaitFinished();
        QVERIFY(!session->IsRunning());
        session.reset();
        QVERIFY(workArea.findChild<CDlgPringProgress*>() == nullptr
            || !workArea.findChild<CDlgPringProgress*>()->isVisible());
        SetPrintDialogHook({});
    }

    // A network printer that refuses the connection is one failure, told in
    // one message. For a print job that is the library's report naming the
    // port (the job's connection has an owner); the progress dialog tells the
    // end in its own line only. A self-test's connection has no owner, so the
    // library shows nothing and the self-test tells its failure itself.
    void aRefusedNetworkPrinterIsToldOnce_data()
    {
        QTest::addColumn<bool>("selfTest");
        QTest::newRow("print job") << false;
        QTest::newRow("self-test") << true;
    }
    void aRefusedNetworkPrinterIsToldOnce()
    {
        QFETCH(bool, selfTest);
        QStringList reported;
        QVERIFY(BindPortlinqFailures([&](const PortlinqFailure& failure) { reported.append(failure.port); }));
        Printing printing(3, 1, PRINT_NO_FEEDBACK);
        const int port = printing.listener.Port();
        printing.listener.Close(); // nothing listens there any more
        SetPrintDialogHook([&](PrintDialogRequest& request) {
            request.settings.portKind = PORT_NET;
            request.settings.ip = kLoopback;
            request.settings.tcpPort = port;
            return selfTest ? PrintDialogAnswer::SelfTest : PrintDialogAnswer::Print;
        });
        QWidget workArea;
        std::unique_ptr<PrintSession> session = RunPrintCommand(&workArea, printing.Labels());
        QCOMPARE(bool(session), !selfTest);
        if (session)
            session->WaitFinished();
        QTest::qWait(50); // whatever was posted has come
        QCoreApplication::processEvents();

        const QString refused = Text(91102);
        if (selfTest) {
            QVERIFY(reported.isEmpty());
            QCOMPARE(prompts.shown, QStringList { refused });
        } else {
            QCOMPARE(reported, QStringList { QStringLiteral("127.0.0.1:%1").arg(port) });
            QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.shown.join(QLatin1Char('|'))));
            const auto* dialog = workArea.findChild<CDlgPringProgress*>();
            QVERIFY(dialog);
            QCOMPARE(dialog->SendingText()->text(), refused);
            QCOMPARE(dialog->CancelButton()->text(), Text(40053));
        }
        session.reset();
        SetPrintDialogHook({});
        BindPortlinqFailures({});
    }

    // The keyboard question before a page closes as cancelled when its job
    // ends another way meanwhile; the job ends as that way says. Nothing is
    // left open, and nobody had to answer the question.
    void aKeyboardQuestionClosesWhenItsJobEnds_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("end");
        QTest::newRow("link lost") << QStringLiteral("link lost") << int(PrintJobEnd::LinkLost);
        QTest::newRow("stop") << QStringLiteral("stop") << int(PrintJobEnd::Stopped);
        QTest::newRow("cancel") << QStringLiteral("cancel") << int(PrintJobEnd::Cancelled);
    }
    void aKeyboardQuestionClosesWhenItsJobEnds()
    {
        QFETCH(QString, way);
        QFETCH(int, end);
        InstallKeyboardInputDialog(true);
        Printing printing(3, 1, PRINT_WITH_FEEDBACK);
        DataSource typed(DSKIND_KEYBOARD);
        WriteWideField(typed.Get<KeyboardStruct>()->Prompt, QStringLiteral("Batch"));
        model_test::SetSources(printing.Label().AddText(2, 12), { typed });
        PrintJob job(printing.Labels());
        job.Start();
        PrinterPeer peer(printing.listener.Accept(), PrinterPeer::Jobs::Count);

        // The question runs in an event loop of its own: acted on from there.
        bool acted = false;
        bool closedByHand = false;
        QElapsedTimer sinceActed;
        QTimer user;
        connect(&user, &QTimer::timeout, [&] {
            auto* question = qobject_cast<CDlgInputKeyboardData*>(QApplication::activeModalWidget());
            if (!question)
                return;
            if (!acted) {
                acted = true;
                sinceActed.start();
                if (way == QLatin1String("link lost"))
                    peer.CloseLink();
                else if (way == QLatin1String("stop"))
                    job.Stop();
                else
                    job.Cancel();
            } else if (sinceActed.elapsed() > 10000) { // a hang guard: the test fails, it does not hang
                closedByHand = true;
                question->reject();
            }
        });
        user.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(acted && !job.IsRunning(), 30000);
        user.stop();
        QVERIFY(!closedByHand);
        QCOMPARE(int(job.End()), end);
        QCOMPARE(peer.PrintedJobs(), 0);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        InstallKeyboardInputDialog(false);
    }

    void selfTestSendsOnlyItsCommand()
    {
        Printing printing(3, 1, PRINT_NO_FEEDBACK);
        QWidget workArea;
        SetPrintDialogHook([&](PrintDialogRequest& request) {
            request.settings.portKind = PORT_NET;
            request.settings.ip = kLoopback;
            request.settings.tcpPort = printing.listener.Port();
            return PrintDialogAnswer::SelfTest;
        });
        QVERIFY(RunPrintCommand(&workArea, printing.Labels()) == nullptr);
        PrinterPeer peer(printing.listener.Accept());
        QVERIFY(peer.WaitForLines(1));
        QTest::qWait(100);
        QCOMPARE(peer.Lines(), (std::vector<std::string> { "DIAGNOSTIC SET 294 PRTSELF" }));
        QVERIFY(workArea.findChild<CDlgPringProgress*>() == nullptr);
        SetPrintDialogHook({});
        g_PortlinqEntryPoints.QVZ_CloseNet(kLoopback, printing.listener.Port());
    }

    // The print dialog itself, answered with its Print button: the job goes
    // to the printer the configuration names, its progress moving.
    void printingThroughThePrintDialog()
    {
        Printing printing(3, 1, PRINT_NO_FEEDBACK);
        Cfg_SetPrintWay(QStringLiteral("Net"));
        // The dialog takes the network printer from the label's page.
        PageAttribBlock page = printing.Label().PageAttrib();
        page.PrintWay = PORT_NET;
        page.NetPrintIp1 = 127;
        page.NetPrintIp2 = 0;
        page.NetPrintIp3 = 0;
        page.NetPrintIp4 = 1;
        page.NetPrintPort = printing.listener.Port();
        printing.Label().SetPageAttrib(page);
        SetPrintDialogHook(&RunPrintDialog);
        QTimer::singleShot(20, [] {
            if (auto* dialog = qobject_cast<CDlgPrint*>(QApplication::activeModalWidget()))
                QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        });
        QWidget workArea;
        std::unique_ptr<PrintSession> session = RunPrintCommand(&workArea, printing.Labels());
        QVERIFY(session);
        auto* dialog = workArea.findChild<CDlgPringProgress*>();
        QVERIFY(dialog);
        PrinterPeer peer(printing.listener.Accept(), PrinterPeer::Jobs::Report);
        QStringList seen;
        connect(static_cast<PrintJob*>(session.get()), &PrintJob::Progress,
            [&] { seen.append(dialog->SendingText()->text()); });
        session->WaitFinished();
        const auto* job = static_cast<PrintJob*>(session.get());
        QVERIFY2(job->End() == PrintJobEnd::Done, qPrintable(job->EndMessage()));
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen.last(), QStringLiteral("%1:3/3").arg(Text(40060)));
        QCOMPARE(WireJobs(peer.Received()).Records(), (std::vector<std::string> { "1", "2", "3" }));
        SetPrintDialogHook({});
    }

    void theApplicationsHookIsThePrintCommand()
    {
        LabelHooks().print = &RunPrintCommand;
        QWidget workArea;
        SetPrintDialogHook({}); // no dialog: nothing printed
        Printing printing(1, 1, PRINT_NO_FEEDBACK);
        QVERIFY(LabelHooks().print(&workArea, printing.Labels()) == nullptr);
        LabelHooks().print = {};
    }

private:
    model_test::RecordingPrompts prompts;
};

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("PELLANOR_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    Cfg_Open(QStringLiteral("Qvz"), Cfg_DefaultFilePath());
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    Lang_LoadLanguage(QStringLiteral("English"));
    PrintProgressTest test;
    const int failures = QTest::qExec(&test, argc, argv);
    Cfg_Close();
    return failures == 0 ? 0 : 1;
}

#include "print_progress_test.moc"
