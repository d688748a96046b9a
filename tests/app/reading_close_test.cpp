// A request to end the program while a label window's command waits for a
// reading of its databases that does not heed Cancel at once (a driver
// waiting for its login time-out, a big workbook opening): the real main
// window, label windows, prompts and termination handler. The handler closes
// the progress dialog, waits a while for the reading, then closes the main
// window from inside the reading's own event loop: the waiting window goes
// first, then another window's save question is answered Cancel and the
// program goes on. The waiting window must outlive its command, which then
// leaves everything as it was: no label opened (nor recorded as the last
// file), no print dialog, no further settings.
#include "tests/app/app_tests.h"

#include "config/config_store.h"
#include "design/dialog_hooks.h"
#include "design/work_area_view.h"
#include "model/label_model.h"
#include "model/label_stream.h"
#include "model/xml/xml_label_file.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"
#include "print_dialogs/print_command.h"
#include "tests/support/csv_connection.h"
#include "app/child_frame.h"
#include "app/main_frame.h"
#include "app/signal_close.h"
#include "app/skelvane_app.h"
#include "app/widget_prompts.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace pellanor;

namespace {

// The program's prompts, whose readings first ignore Cancel for a while, as
// a slow driver does, then read as asked.
class SlowReadingPrompts final : public UiPrompts {
public:
    void ShowMessage(const QString& text) override { m_widgets.ShowMessage(text); }
    Answer AskYesNoCancel(const QString& text, const QString& caption) override
    {
        return m_widgets.AskYesNoCancel(text, caption);
    }
    void RunCancellable(const QString& text, const std::function<void(const std::atomic<bool>& cancel)>& work) override
    {
        m_widgets.RunCancellable(text, [this, &work](const std::atomic<bool>& cancel) {
            readingStarted = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            work(cancel);
        });
    }

    std::atomic<bool> readingStarted { false };

private:
    WidgetPrompts m_widgets { 0 };
};

enum class Command { Open, Print, DatabaseSettings };

CWorkAreaView* WorkAreaOf(CChildFrame* child)
{
    return static_cast<CWorkAreaView*>(child->WorkArea());
}

// A connection to a CSV file, described but not read.
DbConnectionRecord UnreadConnection(const QString& csv)
{
    DbConnectionRecord record = testing::CsvConnectionRecord(csv, QStringLiteral("items"));
    record.AdoHandle = Ado_CreateInstance();
    ApplyDbConnection(record.AdoHandle, record);
    return record;
}

} // namespace

Q_DECLARE_METATYPE(Command)

void ReadingCloseTest::windowWaitingForAReadingOutlivesTheProgramsClose_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("open") << Command::Open;
    QTest::newRow("print") << Command::Print;
    QTest::newRow("database settings") << Command::DatabaseSettings;
}

void ReadingCloseTest::windowWaitingForAReadingOutlivesTheProgramsClose()
{
    QFETCH(Command, command);
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("items.csv"));
    QVERIFY(testing::WriteCsvFile(csv, "Name\nbolt\nnut\n"));
    const QString lastFile = folder.filePath(QStringLiteral("last.PVX"));
    Cfg_SetLastOpenFile(lastFile);

    Lang_LoadLanguage(QStringLiteral("English"));
    SlowReadingPrompts prompts;
    SetUiPrompts(&prompts);
    auto app = std::make_unique<CSkelvaneApp>();
    app->SetWorkAreaFactory([](QWidget* parent) -> CWorkAreaBase* { return CWorkAreaView::CreateObject(parent); });
    CMainFrame* frame = app->CreateMainFrame(QStringLiteral("English"));
    frame->resize(1000, 700);
    frame->show();

    // A: the active window, whose command waits for the reading; the main
    // window closes it first (the first window too, should none be active
    // while the progress dialog is up).
    CChildFrame* waiting = frame->NewChild();
    CWorkAreaView* area = WorkAreaOf(waiting);
    const QPointer<CWorkAreaView> areaAlive = area;
    // B: a changed label, whose save question will be answered Cancel.
    CChildFrame* changed = frame->NewChild();
    WorkAreaOf(changed)->LabelModels().front()->SetModified(1);
    QCoreApplication::processEvents(); // B's activation as it shows
    frame->MdiArea()->setActiveSubWindow(waiting);
    QCoreApplication::processEvents();
    QCOMPARE(app->GetActiveWorkArea(), area);

    QString labelPath;
    int printDialogs = 0;
    int settingsRead = 0;
    switch (command) {
    case Command::Open: {
        CLabelModel label;
        label.SetConnections({ testing::CsvConnectionRecord(csv, QStringLiteral("items")) });
        labelPath = folder.filePath(QStringLiteral("items.PVX"));
        QVERIFY(SaveWorkAreaFile({ &label }, labelPath));
        break;
    }
    case Command::Print:
        area->LabelModels().front()->SetConnections({ UnreadConnection(csv) });
        LabelHooks().print = &RunPrintCommand;
        SetPrintDialogHook([&](PrintDialogRequest&) {
            ++printDialogs;
            return PrintDialogAnswer::Cancel;
        });
        break;
    case Command::DatabaseSettings:
        // The settings read the label's connections once they close.
        area->LabelModels().front()->SetConnections({ UnreadConnection(csv) });
        LabelHooks().databaseSettings = [&](CLabelModel& label, QWidget*) {
            ++settingsRead;
            std::vector<int> handles;
            for (const DbConnectionRecord& record : label.Connections())
                handles.push_back(record.AdoHandle);
            ReadConnectionsCancellable(handles);
            label.RefreshContents();
            return true;
        };
        break;
    }

    // The program's own loop, the command run inside it as the menu runs it.
    QEventLoop programLoop;
    bool commandReturned = false;
    bool areaAliveAfterCommand = false;
    QTimer::singleShot(0, &programLoop, [&] {
        switch (command) {
        case Command::Open: app->OpenLabelFile(labelPath, 0); break;
        case Command::Print: area->OnPrint(); break;
        case Command::DatabaseSettings: area->OnDatabaseSettings(); break;
        }
        areaAliveAfterCommand = !areaAlive.isNull();
        commandReturned = true;
        programLoop.quit();
    });
    // Once the reading is under way, the request to end the program; then
    // Cancel at the save question.
    bool requested = false;
    QStringList asked;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!requested && prompts.readingStarted && qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())) {
            requested = true;
            EndOnTerminationRequest(frame);
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            asked.append(box->text());
            if (QAbstractButton* cancel = box->button(QMessageBox::Cancel))
                QTest::mouseClick(cancel, Qt::LeftButton);
            else
                box->close();
        }
    });
    poll.start(10);
    QTimer::singleShot(30000, &programLoop, &QEventLoop::quit); // a hang guard
    programLoop.exec();
    poll.stop();

    QVERIFY(requested);
    QVERIFY(commandReturned);
    QVERIFY(areaAliveAfterCommand);
    // Only B asked, and its Cancel kept the program and B open.
    QVERIFY2(asked == QStringList { Lang_Text(40048) }, qPrintable(asked.join(u'|')));
    QVERIFY(frame->isVisible());
    QCOMPARE(frame->Children(), QList<CChildFrame*> { changed });
    QVERIFY(!ProgramEndRequested());
    // A goes once its command has returned.
    QTRY_VERIFY(areaAlive.isNull());
    QCOMPARE(printDialogs, 0);
    QCOMPARE(settingsRead, command == Command::DatabaseSettings ? 1 : 0);
    QStringList last;
    Cfg_GetLastOpenFile(&last);
    QCOMPARE(last, QStringList { lastFile });

    LabelHooks().print = nullptr;
    LabelHooks().databaseSettings = nullptr;
    SetPrintDialogHook({});
    WorkAreaOf(changed)->LabelModels().front()->SetModified(0);
    app.reset();
    SetUiPrompts(nullptr);
}
