// The program's message boxes and file dialogs, answered by a timer as a
// user would answer them.
#include "tests/app/app_tests.h"

#include "app/widget_prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace pellanor;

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

// A message or question over a dialog that goes while it is up (a job ending,
// a timer, a terminate request): the box goes with the dialog and the call
// returns the escape answer, freeing nothing twice.
void WidgetPromptsTest::aWindowClosingUnderAMessageTakesItAlong_data()
{
    QTest::addColumn<int>("prompt");
    QTest::newRow("message") << 0;
    QTest::newRow("yes or no") << 1;
    QTest::newRow("yes, no or cancel") << 2;
}

void WidgetPromptsTest::aWindowClosingUnderAMessageTakesItAlong()
{
    QFETCH(int, prompt);
    WidgetPrompts prompts;
    auto* dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    QPointer<QMessageBox> shown;
    AnswerNextModal<QMessageBox>([&shown, dialog](QMessageBox* box) {
        shown = box;
        dialog->close(); // deleted from the message's own event loop
    });
    switch (prompt) {
    case 0: prompts.ShowMessage(QStringLiteral("The printer went away.")); break;
    case 1: QVERIFY(!prompts.AskYesNo(QStringLiteral("Stop printing?"), QStringLiteral("Pellanor"))); break;
    default:
        QCOMPARE(prompts.AskYesNoCancel(QStringLiteral("Save the labels?"), QStringLiteral("Pellanor")),
            UiPrompts::Answer::Cancel);
    }
    QVERIFY(shown.isNull());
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
