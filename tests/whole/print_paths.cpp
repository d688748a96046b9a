// The print path of the driven program: the open label printed through the
// print command, its print dialog and its progress dialog, as a user does.
//
//   print  once a label is open: the Print command; in the print dialog the
//          counts of PELLANOR_PRINT_COUNTS ("<records>x<copies>", 3x2 unless
//          set), the database start row PELLANOR_PRINT_START_ROW (when set),
//          and the way PELLANOR_PRINT_WAY names:
//              tcp:<address>:<port>  the network tab, address and port typed
//              serial:<n>            the serial tab, COM<n> chosen in its list
//              file                  the "print to file" button
//          then Print. The progress dialog is followed to its end: a message
//          on the way is printed ("told: <text>") and answered; its last
//          text is printed ("progress: <text>") and the dialog closed. With
//          PELLANOR_PRINT_CLOSE_UNDER_MESSAGE set ("escape" or "close") the
//          dialog is closed while the message is up instead, and the message
//          answered once the dialog has gone. Then
//          "modified <0|1>" for the label. PELLANOR_PRINT_TIMES prints (1
//          unless set) run one after another; then the window is closed and
//          the save question answered Yes. The question for keyboard data
//          before each page is answered with the next value of
//          PELLANOR_PRINT_TYPED ("<value>;<value>..."; "cancel" presses its
//          Cancel), after "asked for: <prompt> = <value shown>".
#include "tests/whole/program_driver.h"

#include "design/work_area_view.h"
#include "model/label_model.h"
#include "print_dialogs/port_pages.h"
#include "print_dialogs/print_dialog.h"
#include "print_dialogs/print_progress_dialog.h"
#include "properties/keyboard_input_dialog.h"
#include "app/command_table.h"
#include "widgets/controls/edit_ex.h"
#include "widgets/controls/spin_edit_ex.h"
#include "app/main_frame.h"
#include "app/skelvane_app.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace driven {

using pellanor::theApp;

namespace {

enum PortTab { kNetTab = 1, kSerialTab = 2 };

QString Setting(const char* name, const QString& otherwise = {})
{
    const QString value = QString::fromLocal8Bit(qgetenv(name));
    return value.isEmpty() ? otherwise : value;
}

CDlgPrint* PrintDialog()
{
    return qobject_cast<CDlgPrint*>(Window("idd_408"));
}

CDlgPringProgress* ProgressDialog()
{
    return VisibleWindowOfType<CDlgPringProgress>();
}

void ClickTab(QTabBar* tabs, int index)
{
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

void TypeLine(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

// Moves a list's choice with the arrow keys to the entry holding data.
void ChooseByKeys(QComboBox* list, const QVariant& data)
{
    const int wanted = list->findData(data);
    if (wanted < 0)
        return;
    list->setFocus();
    while (list->currentIndex() != wanted)
        QTest::keyClick(list, list->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
}

// The counts, start row and way typed and chosen in the dialog.
void FillPrintDialog(CDlgPrint* dialog)
{
    const QStringList counts = Setting("PELLANOR_PRINT_COUNTS", QStringLiteral("3x2")).split(u'x');
    CDlgChildPrint* page = dialog->PrintPage();
    Type(page->LabelCount(), counts.value(0));
    Type(page->Copies(), counts.value(1, QStringLiteral("1")));
    if (const QString row = Setting("PELLANOR_PRINT_START_ROW"); !row.isEmpty())
        Type(page->StartRow(), row);
    const QStringList way = Setting("PELLANOR_PRINT_WAY").split(u':');
    if (way.value(0) == QLatin1String("tcp")) {
        ClickTab(page->PortTabs()->tabBar(), kNetTab);
        TypeLine(page->NetPage()->AddressField(), way.value(1));
        TypeLine(page->NetPage()->PortField(), way.value(2));
    } else if (way.value(0) == QLatin1String("serial")) {
        ClickTab(page->PortTabs()->tabBar(), kSerialTab);
        ChooseByKeys(page->ComPage()->PortList(), way.value(1).toInt());
    }
}

// What the dialog shows once filled: the counts, and the way chosen.
bool PrintDialogFilled()
{
    CDlgPrint* dialog = PrintDialog();
    if (!dialog)
        return false;
    const pellanor::PrintSettingsBlock& settings = dialog->Settings();
    const QStringList way = Setting("PELLANOR_PRINT_WAY").split(u':');
    if (way.value(0) == QLatin1String("tcp"))
        return settings.portKind == pellanor::PORT_NET && settings.tcpPort == way.value(2).toInt();
    if (way.value(0) == QLatin1String("serial"))
        return settings.portKind == pellanor::PORT_SERIAL && settings.comPort == way.value(1).toInt();
    return true;
}

void ConfirmPrint()
{
    CDlgPrint* dialog = PrintDialog();
    const bool toFile = Setting("PELLANOR_PRINT_WAY") == QLatin1String("file");
    QTest::mouseClick(toFile ? dialog->PrintToFileButton() : dialog->OkButton(), Qt::LeftButton);
}

// Answers the keyboard question, when one is up, with the next typed value.
void AnswerKeyboardQuestion()
{
    auto* question = VisibleWindowOfType<CDlgInputKeyboardData>();
    if (!question || question->Form()->Edits().empty())
        return;
    static int answered = 0;
    const QString typed = Setting("PELLANOR_PRINT_TYPED").split(u';').value(answered++);
    QLineEdit* edit = question->Form()->Edits().front();
    std::printf("asked for: %s = %s\n", qPrintable(question->Items().front().prompt), qPrintable(edit->text()));
    std::fflush(stdout);
    if (typed == QLatin1String("cancel")) {
        QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("idc_2")), Qt::LeftButton);
        return;
    }
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("idc_1240")), Qt::LeftButton);
}

bool JobEndedOrMessage()
{
    AnswerKeyboardQuestion();
    const CDlgPringProgress* progress = ProgressDialog();
    return MessageShown() || (progress && !progress->IsBusy());
}

void AnswerAnyMessage()
{
    if (MessageShown())
        Answer("told", QMessageBox::Ok);
}

// The progress dialog closed while the job's message is up, as
// PELLANOR_PRINT_CLOSE_UNDER_MESSAGE says: "escape" presses Escape in it,
// "close" asks it to close as its close box does.
void CloseProgressUnderMessage()
{
    CDlgPringProgress* progress = ProgressDialog();
    if (!MessageShown() || !progress)
        return;
    if (Setting("PELLANOR_PRINT_CLOSE_UNDER_MESSAGE") == QLatin1String("escape"))
        QTest::keyClick(progress, Qt::Key_Escape);
    else
        progress->close();
    Say("progress closed under the message");
}

bool JobEnded()
{
    const CDlgPringProgress* progress = ProgressDialog();
    return !MessageShown() && progress && !progress->IsBusy();
}

void CloseProgress()
{
    CDlgPringProgress* progress = ProgressDialog();
    std::printf("progress: %s\n", qPrintable(progress->SendingText()->text()));
    std::fflush(stdout);
    QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
}

void SayModified()
{
    const std::vector<pellanor::CLabelModel*> labels = ActiveWorkArea()->LabelModels();
    std::printf("modified %d\n", labels.empty() ? -1 : labels.front()->Modified());
    std::fflush(stdout);
}

} // namespace

Path PrintSteps()
{
    Path steps;
    const int times = Setting("PELLANOR_PRINT_TIMES", QStringLiteral("1")).toInt();
    for (int time = 0; time < times; ++time) {
        steps.push_back(
            { "label open", LabelOpenAndIdle, [] { theApp()->CommandAction(pellanor::cmd::Print)->trigger(); } });
        steps.push_back(
            { "print dialog", [] { return PrintDialog() != nullptr; }, [] { FillPrintDialog(PrintDialog()); } });
        steps.push_back({ "print dialog filled", PrintDialogFilled, ConfirmPrint });
        if (Setting("PELLANOR_PRINT_CLOSE_UNDER_MESSAGE").isEmpty()) {
            steps.push_back({ "printing", JobEndedOrMessage, AnswerAnyMessage });
            steps.push_back({ "print ended", JobEnded, CloseProgress });
        } else {
            steps.push_back({ "printing", JobEndedOrMessage, CloseProgressUnderMessage });
            steps.push_back({ "message outlives the dialog", [] { return MessageShown() && !ProgressDialog(); },
                [] { Answer("told", QMessageBox::Ok); } });
        }
        steps.push_back({ "progress closed", LabelOpenAndIdle, SayModified });
    }
    steps.push_back({ "label idle", LabelOpenAndIdle, CloseMainWindow });
    steps.push_back({ "save question", MessageShown, [] { Answer("asked", QMessageBox::Yes); } });
    return steps;
}

} // namespace driven
