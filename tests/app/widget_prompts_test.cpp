// The program's message boxes, file dialogs and progress dialogs, answered by
// a timer as a user would answer them.
#include "app/widget_prompts.h"
#include "common/text/wide_field.h"
#include "model/label_file.h"
#include "model/label_model.h"
#include "model/label_stream.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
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

class WidgetPromptsTest : public QObject {
    Q_OBJECT
private slots:
    void questionsReturnTheButtonPressed_data();
    void questionsReturnTheButtonPressed();
    void fileChoosersReturnTheChosenPath();
    void saveChooserOfTypesReturnsTheChosenFilter();
    void aPromptOutlivesADialogThatDeletesItself_data();
    void aPromptOutlivesADialogThatDeletesItself();
    void theProgramWindowGoingTakesAPromptAlong_data();
    void theProgramWindowGoingTakesAPromptAlong();
    void aNoticeReturnsAtOnceAndStaysWithItsOwner();
    void longWorkRunsUnderAProgressDialogThatCancels_data();
    void longWorkRunsUnderAProgressDialogThatCancels();
    void quickWorkShowsNoDialog();
    void aCancelledLoadKeepsTheLabelOpenAndNamesTheConnectionsNotRead();
};

namespace {

// Runs answer on the next modal window that opens.
template <typename Dialog, typename Answer>
void AnswerNextModal(Answer answer)
{
    QTimer::singleShot(0, [answer] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget()))
            answer(dialog);
    });
}

} // namespace

void WidgetPromptsTest::questionsReturnTheButtonPressed_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(QMessageBox::Yes) << int(UiPrompts::Answer::Yes);
    QTest::newRow("no") << int(QMessageBox::No) << int(UiPrompts::Answer::No);
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << int(UiPrompts::Answer::Cancel);
}

void WidgetPromptsTest::questionsReturnTheButtonPressed()
{
    QFETCH(int, button);
    QFETCH(int, answer);
    WidgetPrompts prompts;
    QString shownText;
    AnswerNextModal<QMessageBox>([&shownText, button](QMessageBox* box) {
        shownText = box->text();
        box->button(QMessageBox::StandardButton(button))->click();
    });
    QCOMPARE(int(prompts.AskYesNoCancel(QStringLiteral("Save the labels?"), QStringLiteral("Pellanor"))), answer);
    QCOMPARE(shownText, QStringLiteral("Save the labels?"));

    // The two-button question: only Yes is true; closing the box is No.
    AnswerNextModal<QMessageBox>([button](QMessageBox* box) {
        if (QAbstractButton* pressed = box->button(QMessageBox::StandardButton(button)))
            pressed->click();
        else
            box->reject();
    });
    QCOMPARE(prompts.AskYesNo(QStringLiteral("Go on?"), QStringLiteral("Pellanor")), button == QMessageBox::Yes);
}

void WidgetPromptsTest::fileChoosersReturnTheChosenPath()
{
    QTemporaryDir folder;
    const QString existing = folder.filePath(QStringLiteral("shelf.pvb"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    WidgetPrompts prompts;
    const QString filter = QStringLiteral("Label files (*.pvb *.pvx)");

    AnswerNextModal<QFileDialog>([&existing](QFileDialog* dialog) {
        dialog->selectFile(existing);
        static_cast<QDialog*>(dialog)->accept();
    });
    QCOMPARE(prompts.ChooseOpenFile(QStringLiteral("Open"), folder.path(), filter), existing);

    AnswerNextModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    QCOMPARE(prompts.ChooseOpenFile(QStringLiteral("Open"), folder.path(), filter), QString());

    const QString target = folder.filePath(QStringLiteral("new label.pvb"));
    AnswerNextModal<QFileDialog>([&target](QFileDialog* dialog) {
        dialog->selectFile(target);
        static_cast<QDialog*>(dialog)->accept();
    });
    QCOMPARE(prompts.ChooseSaveFile(QStringLiteral("Save"), target, filter), target);
}

void WidgetPromptsTest::saveChooserOfTypesReturnsTheChosenFilter()
{
    QTemporaryDir folder;
    const QString existing = folder.filePath(QStringLiteral("kept.PVB"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    WidgetPrompts prompts;
    const QStringList filters { QStringLiteral("Pellanor Files(*.PVX)"), QStringLiteral("Pellanor Files(*.PVB)") };

    // An existing file is taken without a question of the dialog's own: the
    // caller asks once it has added the extension.
    int chosen = -1;
    QStringList offered;
    AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        offered = dialog->nameFilters();
        dialog->selectNameFilter(filters[1]);
        dialog->selectFile(existing);
        static_cast<QDialog*>(dialog)->accept();
    });
    QCOMPARE(prompts.ChooseSaveFileOfType({}, filters, &chosen), existing);
    QCOMPARE(chosen, 1);
    QCOMPARE(offered, filters);

    AnswerNextModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    QCOMPARE(prompts.ChooseSaveFileOfType({}, filters, &chosen), QString());
}

namespace {

enum class PromptKind { Message, YesNo, YesNoCancel, OpenFile, SaveFile, SaveFileOfType };

// Every kind of prompt, for the tables of the cases below.
void AddPromptKinds()
{
    QTest::addColumn<PromptKind>("kind");
    QTest::newRow("message") << PromptKind::Message;
    QTest::newRow("yes or no") << PromptKind::YesNo;
    QTest::newRow("yes, no or cancel") << PromptKind::YesNoCancel;
    QTest::newRow("open file") << PromptKind::OpenFile;
    QTest::newRow("save file") << PromptKind::SaveFile;
    QTest::newRow("save file of a type") << PromptKind::SaveFileOfType;
}

// Runs a prompt of the kind; its answer as text ("ok" for a message that was
// read, "none" for one closed otherwise; yes, no, cancel; the path chosen).
QString RunPrompt(WidgetPrompts& prompts, PromptKind kind, const QString& folder)
{
    const QString filter = QStringLiteral("Label files (*.pvb)");
    switch (kind) {
    case PromptKind::Message: prompts.ShowMessage(QStringLiteral("The printer went away.")); return {};
    case PromptKind::YesNo:
        return prompts.AskYesNo(QStringLiteral("Go on?"), QStringLiteral("Pellanor")) ? QStringLiteral("yes")
                                                                                      : QStringLiteral("no");
    case PromptKind::YesNoCancel:
        switch (prompts.AskYesNoCancel(QStringLiteral("Save the labels?"), QStringLiteral("Pellanor"))) {
        case UiPrompts::Answer::Yes: return QStringLiteral("yes");
        case UiPrompts::Answer::No: return QStringLiteral("no");
        default: return QStringLiteral("cancel");
        }
    case PromptKind::OpenFile: return prompts.ChooseOpenFile(QStringLiteral("Open"), folder, filter);
    case PromptKind::SaveFile: return prompts.ChooseSaveFile(QStringLiteral("Save As"), folder, filter);
    case PromptKind::SaveFileOfType: {
        int chosen = -1;
        return prompts.ChooseSaveFileOfType({}, { filter }, &chosen);
    }
    }
    return {};
}

// The prompt that is up: a message box or a file dialog.
QDialog* ShownPrompt()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (qobject_cast<QMessageBox*>(modal) || qobject_cast<QFileDialog*>(modal))
        return static_cast<QDialog*>(modal);
    return nullptr;
}

// Answers a prompt as a user would: Yes or OK, the file given.
void Answer(QDialog* prompt, const QString& file)
{
    if (auto* box = qobject_cast<QMessageBox*>(prompt)) {
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        (yes ? yes : box->button(QMessageBox::Ok))->click();
    } else if (auto* files = qobject_cast<QFileDialog*>(prompt)) {
        // A file name field with the focus would keep what it holds.
        if (QWidget* focus = files->focusWidget())
            focus->clearFocus();
        files->selectFile(file);
        prompt->accept();
    }
}

QString ExpectedAnswer(PromptKind kind, const QString& file)
{
    switch (kind) {
    case PromptKind::Message: return {};
    case PromptKind::YesNo:
    case PromptKind::YesNoCancel: return QStringLiteral("yes");
    default: return file;
    }
}

} // namespace

Q_DECLARE_METATYPE(PromptKind)

// A dialog that deletes itself when it closes (a print's progress dialog when
// its job ends) closes while a prompt runs over it, from the prompt's own
// event loop. The prompt does not go with it: it still runs, and returns
// what the user then answers. The dialog sits over the program's window, or
// alone.
void WidgetPromptsTest::aPromptOutlivesADialogThatDeletesItself_data()
{
    QTest::addColumn<PromptKind>("kind");
    QTest::addColumn<bool>("overWindow");
    const QList<std::pair<const char*, PromptKind>> kinds {
        { "message", PromptKind::Message },
        { "yes or no", PromptKind::YesNo },
        { "yes, no or cancel", PromptKind::YesNoCancel },
        { "open file", PromptKind::OpenFile },
        { "save file", PromptKind::SaveFile },
        { "save file of a type", PromptKind::SaveFileOfType },
    };
    for (const auto& [name, kind] : kinds) {
        QTest::addRow("%s, dialog over the window", name) << kind << true;
        QTest::addRow("%s, dialog alone", name) << kind << false;
    }
}

void WidgetPromptsTest::aPromptOutlivesADialogThatDeletesItself()
{
    QFETCH(PromptKind, kind);
    QFETCH(bool, overWindow);
    QTemporaryDir folder;
    const QString file
        = folder.filePath(kind == PromptKind::OpenFile ? QStringLiteral("shelf.pvb") : QStringLiteral("new.pvb"));
    if (kind == PromptKind::OpenFile) {
        QFile existing(file);
        QVERIFY(existing.open(QIODevice::WriteOnly));
    }
    WidgetPrompts prompts;
    QWidget window;
    window.show();
    const QPointer<QDialog> dialog = new QDialog(overWindow ? &window : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    QVERIFY(QApplication::activeModalWidget() == dialog);

    // Acts from the prompt's event loop: closes the dialog, waits until it
    // is deleted, then answers the prompt if it is still up.
    QPointer<QDialog> prompt;
    bool promptSurvived = false;
    QTimer user;
    connect(&user, &QTimer::timeout, [&] {
        if (!prompt) {
            prompt = ShownPrompt();
            if (prompt)
                dialog->close();
            return;
        }
        if (dialog)
            return; // not yet deleted
        user.stop();
        promptSurvived = true;
        Answer(prompt, file);
    });
    user.start(5);
    const QString answer = RunPrompt(prompts, kind, folder.path());
    user.stop();
    QVERIFY(dialog.isNull());
    QVERIFY(promptSurvived);
    QCOMPARE(answer, ExpectedAnswer(kind, file));
    QVERIFY(prompt.isNull()); // the caller's prompt is gone once it returned
}

// Should the program's window itself go while a prompt runs over it (a
// terminate request), the prompt goes along and the call gives the escape
// answer (no file), freeing nothing twice.
void WidgetPromptsTest::theProgramWindowGoingTakesAPromptAlong_data()
{
    AddPromptKinds();
}

void WidgetPromptsTest::theProgramWindowGoingTakesAPromptAlong()
{
    QFETCH(PromptKind, kind);
    QTemporaryDir folder;
    WidgetPrompts prompts;
    auto* window = new QWidget;
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QPointer<QDialog> shown;
    QTimer user;
    connect(&user, &QTimer::timeout, [&] {
        shown = ShownPrompt();
        if (!shown)
            return;
        user.stop();
        QCOMPARE(shown->parentWidget(), window);
        delete window; // from the prompt's own event loop
    });
    user.start(5);
    const QString answer = RunPrompt(prompts, kind, folder.path());
    user.stop();
    QVERIFY(shown.isNull());
    const QString escape = kind == PromptKind::YesNo ? QStringLiteral("no")
        : kind == PromptKind::YesNoCancel            ? QStringLiteral("cancel")
                                                     : QString();
    QCOMPARE(answer, escape);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void WidgetPromptsTest::aNoticeReturnsAtOnceAndStaysWithItsOwner()
{
    WidgetPrompts prompts;
    auto* owner = new QWidget;
    owner->show();
    prompts.ShowNotice(QStringLiteral("The printer went away."), owner);
    const QPointer<QMessageBox> notice = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QVERIFY(notice);
    QCOMPARE(notice->text(), QStringLiteral("The printer went away."));
    QCOMPARE(notice->parentWidget(), owner);
    notice->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(notice.isNull()); // read and gone
    prompts.ShowNotice(QStringLiteral("Once more."), owner);
    QVERIFY(QApplication::activeModalWidget());
    delete owner; // its notice goes with it
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

namespace {

// Work that runs until it is cancelled; true once it saw that.
struct WorkUntilCancelled {
    std::atomic<bool> sawCancel { false };
    void operator()(const std::atomic<bool>& cancel)
    {
        while (!cancel)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawCancel = true;
    }
};

} // namespace

void WidgetPromptsTest::longWorkRunsUnderAProgressDialogThatCancels_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("Cancel pressed") << true;
    QTest::newRow("closed, as a request to end the program does") << false;
}

void WidgetPromptsTest::longWorkRunsUnderAProgressDialogThatCancels()
{
    QFETCH(bool, byButton);
    WidgetPrompts prompts;
    WorkUntilCancelled work;
    QString shownText;
    QString buttonText;
    // The event loop runs while the work does: this timer finds the dialog.
    QTimer user;
    connect(&user, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!dialog || !shownText.isEmpty())
            return;
        shownText = dialog->labelText();
        auto* cancel = dialog->findChild<QPushButton*>();
        buttonText = cancel ? cancel->text() : QString();
        if (byButton && cancel)
            QTest::mouseClick(cancel, Qt::LeftButton);
        else
            dialog->close();
    });
    user.start(10);
    prompts.RunCancellable(QStringLiteral("Reading the label's databases"), std::ref(work));
    QVERIFY(work.sawCancel);
    QCOMPARE(shownText, QStringLiteral("Reading the label's databases"));
    QCOMPARE(buttonText, Lang_Text(10012));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void WidgetPromptsTest::quickWorkShowsNoDialog()
{
    WidgetPrompts prompts;
    bool ran = false;
    bool dialogSeen = false;
    QTimer user;
    connect(&user, &QTimer::timeout, [&] { dialogSeen = dialogSeen || QApplication::activeModalWidget(); });
    user.start(0);
    prompts.RunCancellable(QStringLiteral("Reading"), [&](const std::atomic<bool>& cancel) { ran = !cancel; });
    QVERIFY(ran);
    QVERIFY(!dialogSeen);
}

// A label bound to text files large enough that reading them all takes a
// while: the dialog shows at once, Cancel stops the reading, the label opens
// with the connections not read empty, and a message names them.
void WidgetPromptsTest::aCancelledLoadKeepsTheLabelOpenAndNamesTheConnectionsNotRead()
{
    QTemporaryDir folder;
    QByteArray rows = "Name,Qty\n";
    for (int i = 0; rows.size() < (4 << 20); ++i)
        rows += "item " + QByteArray::number(i) + "," + QByteArray::number(i % 97) + "\n";
    CLabelModel label;
    std::vector<DbConnectionRecord> connections;
    for (int i = 0; i < 16; ++i) {
        const QString path = folder.filePath(QStringLiteral("items%1.csv").arg(i));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(rows) == rows.size());
        DbConnectionRecord record = NewDbConnectionRecord();
        record.DbType = DbKindText;
        WriteWideField(record.DbAlias, QStringLiteral("items %1").arg(i));
        WriteWideField(record.Source, path);
        WriteWideField(record.UsedTables, QStringLiteral(","));
        record.Hdr = 1;
        connections.push_back(record);
    }
    label.SetConnections(connections);
    const QString labelPath = folder.filePath(QStringLiteral("bound.PVB"));
    QCOMPARE(SaveLabelFile(label, labelPath), 0);

    WidgetPrompts prompts(0);
    SetUiPrompts(&prompts);
    bool cancelled = false;
    QString message;
    QTimer user;
    connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* progress = qobject_cast<QProgressDialog*>(modal); progress && !cancelled) {
            cancelled = true;
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            message = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    user.start(5);
    const OpenedLabelFile opened = OpenLabelFile(labelPath);
    user.stop();
    SetUiPrompts(nullptr);

    QVERIFY(cancelled);
    QCOMPARE(opened.labels.size(), std::size_t { 1 });
    QStringList notRead;
    for (const DbConnectionRecord& record : opened.labels[0]->Connections()) {
        char16_t value[64] = {};
        Ado_GetFieldValue(record.AdoHandle, u"Name", value, 64);
        const std::u16string_view read(value);
        if (read == u"<空>")
            notRead.append(ReadWideField(record.DbAlias));
        else
            QCOMPARE(QString::fromStdU16String(std::u16string(read)), QStringLiteral("item 0"));
    }
    QVERIFY(!notRead.isEmpty());
    QCOMPARE(opened.unreadConnections, notRead);
    QCOMPARE(message, Lang_Text(kTextConnectionsNotRead).arg(notRead.join(Lang_Text(kTextConnectionNameSeparator))));
    for (const DbConnectionRecord& record : opened.labels[0]->Connections())
        Ado_Release(record.AdoHandle);
}
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WidgetPromptsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "widget_prompts_test.moc"
