// The application's commands: enable states, routing to the work area, the
// Ctrl keys, new label and template, open, drops and closing.
#include "tests/app/app_tests.h"

#include "platform/vocabra/vocabra.h"
#include "app/child_frame.h"
#include "app/command_table.h"
#include "config/config_store.h"
#include "tests/app/app_test_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

using namespace pellanor;

namespace {

// Commands that need an active work area; every other command with an
// action is enabled without one, except those nothing handles or that
// follow a label view's report.
const QList<int> kDocumentCommands { cmd::TextTool, cmd::BarcodeTool, cmd::EllipseTool, cmd::LineTool, cmd::Print,
    cmd::Save, cmd::ComponentOrder, cmd::PrintVariableOrder, cmd::SaveAs, cmd::Close };
// These stay disabled in enableStateFollowsTheActiveWorkArea even with a window open, because no
// label view reports anything there.
const QList<int> kReportedCommands { cmd::Undo, cmd::Redo, cmd::Bold, cmd::Italic, cmd::Underline, cmd::FontName,
    cmd::FontSize, cmd::MultipleSelection };

using Answer = UiPrompts::Answer;

// A key typed on a widget, as the window hands it on to its focus widget.
void TypeKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers)
{
    // Qt's letter keys have the code of the capital letter, so Qt::Key_Z yields "z". With Ctrl
    // held the event carries no text.
    const QString text = modifiers & Qt::ControlModifier ? QString() : QString(QChar(key)).toLower();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    // sendEvent delivers to the target at once, whatever window is active or modal, and returns
    // when the key has been handled. The tests can therefore compare results right after it,
    // without running the event loop.
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

} // namespace

// Checks the whole command table three times: before a window exists, with one open, and after it
// closed.
void CommandsTest::enableStateFollowsTheActiveWorkArea()
{
    ShellFixture shell;
    const auto check = [&](bool withWorkArea) {
        for (const CommandInfo& command : Commands()) {
            // Save, for example, is in kDocumentCommands and so is expected off without a work
            // area and on with one. Undo is in kReportedCommands and is expected off both times. A
            // command in neither list is expected on both times, except HomePage.
            const bool expected = command.id != cmd::HomePage && !kReportedCommands.contains(command.id)
                && (withWorkArea || !kDocumentCommands.contains(command.id));
            // A failure leaves only the lambda, so the later calls of check still run; the message
            // names the command by its number because one loop covers them all.
            QVERIFY2(shell.frame->Action(command.id)->isEnabled() == expected,
                qPrintable(QStringLiteral("%1 with work area %2").arg(command.id).arg(withWorkArea)));
        }
    };
    check(false);
    shell.AddWorkArea(QStringLiteral("a"));
    check(true);
    shell.frame->ActiveChild()->close();
    // Closing can leave work in the event queue; it is done here before the states are read again.
    QCoreApplication::processEvents();
    check(false);
}

void CommandsTest::reportedStatesOutliveTheirWindow()
{
    ShellFixture shell;
    shell.AddWorkArea(QStringLiteral("a"));
    // Each step sends one report through Services() and names the command it should change.
    // Selection counts 3, 2 and 5 set the limit between two and three: the command is on for 3,
    // off for 2 and on again for 5.
    const struct {
        void (DesignServices::*report)(int);
        int value;
        int command;
        bool enabled;
    } steps[] = {
        { &DesignServices::SetUndoEnabled, 1, cmd::Undo, true },
        { &DesignServices::SetRedoEnabled, 1, cmd::Redo, true },
        { &DesignServices::SetSelectionCount, 3, cmd::MultipleSelection, true },
        { &DesignServices::SetSelectionCount, 2, cmd::MultipleSelection, false },
        { &DesignServices::SetSelectionCount, 5, cmd::MultipleSelection, true },
        { &DesignServices::SetRedoEnabled, 0, cmd::Redo, false },
    };
    // The order of the steps matters, since the last report for each command is what must survive
    // the closing below: undo on, redo off, multiple selection on.
    for (const auto& step : steps) {
        (Services().*step.report)(step.value);
        QCOMPARE(shell.frame->Action(step.command)->isEnabled(), step.enabled);
    }
    // Closing the window changes none of them.
    shell.frame->ActiveChild()->close();
    QCoreApplication::processEvents();
    QVERIFY(shell.frame->Action(cmd::Undo)->isEnabled());
    QVERIFY(!shell.frame->Action(cmd::Redo)->isEnabled());
    QVERIFY(shell.frame->Action(cmd::MultipleSelection)->isEnabled());
    // Save is the counterpart: it depends on an active work area, so it goes off with the window
    // while the reported states stay.
    QVERIFY(!shell.frame->Action(cmd::Save)->isEnabled());
}

void CommandsTest::undoAndRedoFollowTheActiveWindow()
{
    ShellFixture shell;
    RecordingWorkArea* undoable = shell.AddWorkArea(QStringLiteral("a"));
    // The flags are set after the window was added, so the shell can learn of them only by asking
    // again when the active window changes.
    undoable->canUndo = true;
    RecordingWorkArea* redoable = shell.AddWorkArea(QStringLiteral("b"));
    redoable->canRedo = true;
    // Each window reports its own changes while it is the active one.
    const auto activate = [&](RecordingWorkArea* area) {
        // The work area's parent has to be its MDI child window. If it were not, the cast would
        // give null and no window would be made active, which the next line would show.
        shell.frame->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(area->parentWidget()));
        QCOMPARE(shell.app->GetActiveWorkArea(), area);
    };
    // The second window is active at first, as the last one added, so each of the three steps is a
    // real change. Going back to the first window shows that its state is read afresh and not left
    // over from the second.
    const struct {
        RecordingWorkArea* area;
        bool undo, redo;
    } steps[] = { { undoable, true, false }, { redoable, false, true }, { undoable, true, false } };
    for (const auto& step : steps) {
        activate(step.area);
        QCOMPARE(shell.frame->Action(cmd::Undo)->isEnabled(), step.undo);
        QCOMPARE(shell.frame->Action(cmd::Redo)->isEnabled(), step.redo);
    }
}

void CommandsTest::languageSwitchReachesEveryWindowAtOnce()
{
    ShellFixture shell(QStringLiteral("English"));
    shell.AddWorkArea(QStringLiteral("a"));
    shell.AddWorkArea(QStringLiteral("b"));
    // The fixture starts in English, so Chinese has to come first for both commands to change the
    // language.
    for (int command : { cmd::LanguageChinese, cmd::LanguageEnglish }) {
        CallLog().clear();
        shell.frame->Action(command)->trigger();
        // No events are processed between the trigger and this check, so the change must have been
        // delivered inside trigger(). Window "a" is not the active one and must hear of it all the
        // same.
        QVERIFY2(CallLog().contains(QStringLiteral("a:LanguageChange")), qPrintable(CallLog().join(u',')));
        QVERIFY2(CallLog().contains(QStringLiteral("b:LanguageChange")), qPrintable(CallLog().join(u',')));
    }
}

void CommandsTest::commandsReachTheActiveWorkArea()
{
    ShellFixture shell;
    // The centre commands cross over: CenterHorizontalPrompt is expected to call CenterVertically,
    // and CenterVerticalPrompt to call CenterHorizontally. The last two rows go through
    // RunViewCommand, which logs the bare number, so "View(32782)" also fixes the number of
    // ZoomIn. RunCommand is used throughout because triggering a disabled action does nothing, and
    // such a row would not test the routing.
    const struct {
        int id;
        const char* call;
    } rows[] = {
        { cmd::Save, "OnSave" },
        { cmd::SaveAs, "OnSaveAs" },
        { cmd::GenerateTemplate, "OnGeneratePrintTemplate" },
        { cmd::DownloadTemplate, "OnDownloadTemplate" },
        { cmd::PrinterUpgrade, "OnPrinterUpgrade" },
        { cmd::ComponentOrder, "OnComponentOrder" },
        { cmd::PrintVariableOrder, "OnPrintVariableOrder" },
        { cmd::PageSetup, "OnPageSetup" },
        { cmd::DatabaseSettings, "OnDatabaseSettings" },
        { cmd::Print, "OnPrint" },
        { cmd::Cut, "Cut" },
        { cmd::Copy, "Copy" },
        { cmd::Paste, "Paste" },
        { cmd::SelectTool, "SetSelectTool" },
        { cmd::BarcodeTool, "SetBarcodeTool" },
        { cmd::TextTool, "SetTextTool" },
        { cmd::LineTool, "SetLineTool" },
        { cmd::BoxTool, "SetBoxTool" },
        { cmd::EllipseTool, "SetEllipseTool" },
        { cmd::PictureTool, "SetPictureTool" },
        { cmd::RfidTool, "SetRfidTool" },
        { cmd::AlignLeft, "AlignLeft" },
        { cmd::AlignRight, "AlignRight" },
        { cmd::AlignTop, "AlignTop" },
        { cmd::AlignBottom, "AlignBottom" },
        { cmd::CenterHorizontalPrompt, "CenterVertically" },
        { cmd::CenterVerticalPrompt, "CenterHorizontally" },
        { cmd::SpaceVertically, "SpaceVertically" },
        { cmd::SpaceHorizontally, "SpaceHorizontally" },
        { cmd::ZoomIn, "View(32782)" },
        { cmd::RotateRight1, "View(32899)" },
    };
    // Without a work area nothing is called.
    for (const auto& row : rows)
        shell.app->RunCommand(row.id);
    QCOMPARE(CallLog(), QStringList());

    shell.AddWorkArea(QStringLiteral("first"));
    shell.AddWorkArea(QStringLiteral("second"));
    // Drops whatever adding the windows logged, so that the first entry below belongs to the
    // command.
    CallLog().clear();
    for (const auto& row : rows) {
        shell.app->RunCommand(row.id);
        // value(0) gives an empty string for an empty log, so a command that calls nothing fails
        // here instead of reading past the end.
        QCOMPARE(CallLog().value(0), QStringLiteral("second:") + QLatin1String(row.call));
        // Exactly one call: the command must not reach the inactive window or run twice.
        QCOMPARE(CallLog().size(), 1);
        CallLog().clear();
    }
    // The toolbar button and the label view's context menu run the same command.
    QCOMPARE(Services().CommandAction(cmd::Paste), shell.frame->Action(cmd::Paste));
    // Fixes both the form of the object name and the number of Paste.
    QCOMPARE(shell.frame->Action(cmd::Paste)->objectName(), QStringLiteral("cmd_32821"));
    shell.frame->MdiArea()->setActiveSubWindow(shell.frame->Children().value(0));
    // The same action served the second window before; the target is looked up when the command
    // runs, not when the action is made.
    Services().CommandAction(cmd::Paste)->trigger();
    QCOMPARE(CallLog(), QStringList { QStringLiteral("first:Paste") });
}

void CommandsTest::styleButtonsTurnOverOnEveryLabel()
{
    ShellFixture shell;
    shell.AddWorkArea(QStringLiteral("a"));
    // Zeroed, so italic and underline start off; 400 is the normal weight of a Windows font, which
    // leaves bold unchecked.
    LOGFONTW regular {};
    regular.lfWeight = 400;
    // Before this report the style buttons are disabled, and trigger() on a disabled action would
    // do nothing.
    Services().UpdateFontControls(1, regular, 203);
    QAction* bold = shell.frame->Action(cmd::Bold);
    QVERIFY(bold->isEnabled() && !bold->isChecked());
    // No label view answers here with a new report, so the checked state has to turn over by
    // itself, on at the first press and off at the second.
    bold->trigger();
    QVERIFY(bold->isChecked());
    bold->trigger();
    QVERIFY(!bold->isChecked());
    shell.frame->Action(cmd::Italic)->trigger();
    shell.frame->Action(cmd::Underline)->trigger();
    // The log has not been cleared since the fixture was built, so this also shows that adding the
    // window and the font report made no call. A bool is logged as 1 or 0.
    QCOMPARE(CallLog(),
        (QStringList { QStringLiteral("a:SetBold(1)"), QStringLiteral("a:SetBold(0)"), QStringLiteral("a:SetItalic(1)"),
            QStringLiteral("a:SetUnderline(1)") }));
    QVERIFY(shell.frame->Action(cmd::Italic)->isChecked());
}

void CommandsTest::ctrlKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("workArea");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<bool>("fontBox");
    // Seven letters times 16 combinations make 112 rows, named like "D ctrl=1 area=0 modal=0
    // fontbox=1". The key is counted from Key_A: 'D' lies three after 'A' and gives Qt::Key_D.
    for (const char letter : { 'D', 'L', 'N', 'O', 'P', 'R', 'Z' }) {
        for (bool ctrl : { false, true })
            for (bool workArea : { false, true })
                for (bool modal : { false, true })
                    for (bool fontBox : { false, true })
                        QTest::addRow("%c ctrl=%d area=%d modal=%d fontbox=%d", letter, ctrl, workArea, modal, fontBox)
                            << int(Qt::Key_A + (letter - 'A')) << ctrl << workArea << modal << fontBox;
    }
}

// Types one key under one combination of conditions and checks four traces of it: the widget that
// was typed on, the dialog hooks, the work area's log and the number of windows.
void CommandsTest::ctrlKeys()
{
    QFETCH(int, key);
    QFETCH(bool, ctrl);
    QFETCH(bool, workArea);
    QFETCH(bool, modal);
    QFETCH(bool, fontBox);
    ShellFixture shell;
    QStringList hookCalls;
    // Both hooks note that they were called and then refuse, so no real dialog opens and holds up
    // the test.
    shell.app->DialogHooks().pageSetup = [&](PageAttribBlock&) {
        hookCalls.append(QStringLiteral("pageSetup"));
        return false;
    };
    shell.app->DialogHooks().openLabel = [&](QString&, int&) {
        hookCalls.append(QStringLiteral("openLabel"));
        return false;
    };
    RecordingWorkArea* area = workArea ? shell.AddWorkArea(QStringLiteral("a")) : nullptr;
    // Without a work area there is no label view, so the key goes to the font name box whatever
    // fontBox says.
    QWidget* target
        = fontBox || !area ? static_cast<QWidget*>(shell.frame->FontNameCombo()->lineEdit()) : area->labelView;
    // Declared after the fixture so that it is destroyed before its parent window, which would
    // otherwise delete an object on the stack.
    QDialog dialog(shell.frame);
    if (modal) {
        // The modality has to be set before the dialog is shown to take effect.
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QVERIFY(QApplication::activeModalWidget() == &dialog);
    }
    // A key that the shell takes never gets to the widget, so presses stays 0 for it; a key left
    // alone is counted once.
    KeySpy spy(target);
    CallLog().clear();
    const int childrenBefore = shell.ChildCount();
    TypeKey(target, key, ctrl ? Qt::ControlModifier : Qt::NoModifier);

    const bool runs = ctrl && !modal;
    // All seven Ctrl keys are taken even when there is nothing to act on: Ctrl+D without a work
    // area calls nothing, yet the font box does not see it. Behind a modal dialog none is taken.
    QCOMPARE(spy.presses, runs ? 0 : 1);
    QStringList expected;
    if (runs) {
        switch (key) {
        case Qt::Key_N: expected << QStringLiteral("pageSetup"); break;
        case Qt::Key_O: expected << QStringLiteral("openLabel"); break;
        default: break;
        }
    }
    QCOMPARE(hookCalls, expected);
    const QHash<int, QString> areaCalls { { Qt::Key_D, QStringLiteral("a:OnDatabaseSettings") },
        { Qt::Key_L, QStringLiteral("a:OnPageSetup") }, { Qt::Key_P, QStringLiteral("a:OnPrint") },
        { Qt::Key_R, QStringLiteral("a:Redo") }, { Qt::Key_Z, QStringLiteral("a:Undo") } };
    const bool areaCalled = runs && workArea && areaCalls.contains(key);
    // For N and O the lookup gives an empty string. No log entry is empty, as each holds at least
    // a colon, so contains is then false, as expected.
    QCOMPARE(CallLog().contains(areaCalls.value(key)), areaCalled);
    // Ctrl+N adds a window although the page setup hook refused; a refused Ctrl+O adds none, even
    // when no window is open.
    QCOMPARE(shell.ChildCount(), childrenBefore + (runs && key == Qt::Key_N ? 1 : 0));
    // A key typed into a window of its own is never the main window's.
    if (!modal) {
        // The dialog is shown without being modal here, so only the window the key was typed in
        // can keep the shell from taking it.
        auto* field = new QLineEdit(&dialog);
        dialog.show();
        KeySpy fieldSpy(field);
        hookCalls.clear();
        TypeKey(field, key, Qt::ControlModifier);
        QCOMPARE(fieldSpy.presses, 1);
        QCOMPARE(hookCalls, QStringList());
    }
}

// Unlike ctrlKeys, sends the keys to the native window, so they pass through Qt's shortcut
// handling and focus as real typing does.
void CommandsTest::ctrlKeyTypedInTheActiveWindow()
{
    ShellFixture shell;
    RecordingWorkArea* area = shell.AddWorkArea(QStringLiteral("a"));
    QApplication::setActiveWindow(shell.frame);
    area->labelView->setFocus();
    // Keys follow the focus only in an active window, so the test has to wait for the activation
    // to arrive.
    QVERIFY(QTest::qWaitForWindowActive(shell.frame));
    KeySpy spy(area->labelView);
    CallLog().clear();
    QTest::keyClick(shell.frame->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    // The whole log is compared: Ctrl+Z must undo once, not once as a shortcut and again as a key
    // press.
    QCOMPARE(CallLog(), QStringList { QStringLiteral("a:Undo") });
    QCOMPARE(spy.presses, 0);
    QTest::keyClick(shell.frame->windowHandle(), Qt::Key_Z);
    QCOMPARE(spy.presses, 1);
    QCOMPARE(area->labelView->text(), QStringLiteral("z"));
    // The plain "z" was typed into the field and called nothing, so the log still holds only the
    // undo.
    QCOMPARE(CallLog().size(), 1);
}

void CommandsTest::newLabelStoresTheChosenPage()
{
    ShellFixture shell;
    // The settings are shared by the tests of the program, so the values the page is to start from
    // are set here.
    Cfg_SetPageWidth(50);
    Cfg_SetPageHeight(30);
    Cfg_SetDPI(203);
    PageAttribBlock offered {};
    shell.app->DialogHooks().pageSetup = [&](PageAttribBlock& page) {
        // Copied before the page is changed below, so offered holds what the shell proposed and
        // not the answer.
        offered = page;
        page.PageSizeWidth = 72.9f;
        page.PageSizeHeight = 40.2f;
        page.PageSizeWidthPI = 100.7f;
        page.PageSizeHeightPI = 150.1f;
        page.GapSize = 3;
        page.PageType = 2;
        page.PrintMode1 = 1;
        page.Speed = 4;
        page.Density = 9;
        page.PageDir = 0;
        page.DPI = 300;
        page.ReferenceX = -1.8f;
        page.ReferenceY = 2.6f;
        page.CutterMode = 1;
        page.CutterNum = 5;
        return true;
    };
    shell.frame->Action(cmd::NewLabel)->trigger();
    // Width, height and resolution come from the three settings made above; the height of 30 must
    // reach the label's own size as well as the page.
    QCOMPARE(offered.PageSizeWidth, 50.0f);
    QCOMPARE(offered.LabelSizeHeight, 30.0f);
    QCOMPARE(offered.DPI, 203);
    QCOMPARE(offered.PageDir, 1);
    QCOMPARE(offered.Rows, 1);
    QCOMPARE(offered.Cols, 1);
    const int stored[] = { Cfg_GetPageWidth(), Cfg_GetPageHeight(), Cfg_GetPageWidthPI(), Cfg_GetPageHeightPI(),
        Cfg_GetGap(), Cfg_GetPageType(), Cfg_GetPrintMode1(), Cfg_GetSpeed(), Cfg_GetDensity(), Cfg_GetPagePI(),
        Cfg_GetDPI(), Cfg_GetPrintShiftX(), Cfg_GetPrintShiftY() };
    // Pairs with stored by position, so both arrays must keep the same order and length. Fractions
    // are cut towards zero, not rounded: 72.9 is stored as 72, 2.6 as 2 and -1.8 as -1.
    const int expected[] = { 72, 40, 100, 150, 3, 2, 1, 4, 9, 0, 300, -1, 2 };
    for (size_t i = 0; i < std::size(expected); ++i)
        QCOMPARE(stored[i], expected[i]);
    RecordingWorkArea* area = shell.Area(0);
    QVERIFY(area);
    // The new window gets the page as the dialog left it, with the fraction that the settings lose
    // and the cutter number.
    QCOMPARE(area->appliedPage.PageSizeWidth, 72.9f);
    QCOMPARE(area->appliedPage.CutterNum, 5);
    // The entry carries the final title, so the window was named before the page was applied.
    QCOMPARE(CallLog().last(), area->title + QStringLiteral(":ApplyPage"));

    // The next new label starts from the stored width.
    shell.frame->Action(cmd::NewLabel)->trigger();
    // 72 and not 72.9, because the proposal is built from the stored whole number. The hook ran a
    // second time and filled offered again.
    QCOMPARE(offered.PageSizeWidth, 72.0f);
}

void CommandsTest::cancelledPageSetupStillMakesTheLabel()
{
    ShellFixture shell;
    Cfg_SetPageWidth(61);
    Cfg_SetGap(2);
    // Changes the page before refusing, so a shell that used the page without looking at the
    // answer would show 99 and 7 instead of 61 and 2.
    shell.app->DialogHooks().pageSetup = [](PageAttribBlock& page) {
        page.PageSizeWidth = 99.0f;
        page.GapSize = 7;
        return false;
    };
    shell.app->RunCommand(cmd::NewLabel);
    QCOMPARE(shell.ChildCount(), 1);
    QCOMPARE(shell.Area(0)->appliedPage.PageSizeWidth, 61.0f);
    QCOMPARE(shell.Area(0)->appliedPage.GapSize, 2);
    QCOMPARE(Cfg_GetPageWidth(), 61);
    QCOMPARE(Cfg_GetGap(), 2);
    // Without a page-setup dialog the label is made the same way.
    shell.app->DialogHooks().pageSetup = nullptr;
    // The hook is now unset, and the window count must still go from 1 to 2.
    shell.app->RunCommand(cmd::NewLabel);
    QCOMPARE(shell.ChildCount(), 2);
}

void CommandsTest::labelAndTemplateTitlesCountApart()
{
    for (const QString& language : { QStringLiteral("Chinese"), QStringLiteral("English") }) {
        // A new fixture for each language starts both counts at 1 again; the previous one is gone
        // before this one is built.
        ShellFixture shell(language);
        shell.app->RunCommand(cmd::NewLabel);
        shell.app->RunCommand(cmd::NewTemplate);
        shell.app->RunCommand(cmd::NewLabel);
        shell.app->RunCommand(cmd::NewTemplate);
        QStringList titles;
        for (int i = 0; i < shell.ChildCount(); ++i)
            titles << shell.Area(i)->title;
        const bool chinese = language == QLatin1String("Chinese");
        const QString label = chinese ? QStringLiteral("标签") : QStringLiteral("Label");
        // The English template name ends in a space and the other names do not, which gives "Print
        // template 1" beside "Label1".
        const QString printTemplate = chinese ? QStringLiteral("打印模板") : QStringLiteral("Print template ");
        // Labels and templates are made in turn, so a shared count would show as 1, 2, 3, 4
        // instead of 1, 1, 2, 2.
        QCOMPARE(titles, (QStringList { label + u'1', printTemplate + u'1', label + u'2', printTemplate + u'2' }));
        // The entry begins with the finished title, so the window was named before it was marked
        // as a template.
        QVERIFY(CallLog().contains(printTemplate + QStringLiteral("1:SetPrintTemplate(1)")));
        QVERIFY(CallLog().contains(printTemplate + QStringLiteral("2:SetPrintTemplate(1)")));
    }
}

// What a work area kept of a damaged file is tied to no file: the window
// takes the next new label's (or, for a print template, template's) title.
// A file that opened whole, or not at all, leaves the title to the work area.
void CommandsTest::damagedFilesLabelsAreNamedAsNewWindows()
{
    ShellFixture shell(QStringLiteral("English"));
    shell.app->RunCommand(cmd::NewLabel);
    shell.app->RunCommand(cmd::NewTemplate);
    // The template window was made last and is active, so every file below opens in this one
    // window.
    RecordingWorkArea* area = shell.Area(1);
    struct Case {
        const char* path;
        LabelFileOpened opens;
        const char* title;
    };
    // The extension, in either case, picks the count: after Label1 and "Print template 1", a
    // damaged PVB takes Label2, a damaged pwb takes "Print template 2" and a damaged PVX takes
    // Label3. The last two rows keep Label3, since the recording work area does not name itself
    // when it opens a file.
    const Case cases[] = {
        { "/labels/cut.PVB", LabelFileOpened::DamagedFilesFirstLabels, "Label2" },
        { "/labels/cut.pwb", LabelFileOpened::DamagedFilesFirstLabels, "Print template 2" },
        { "/labels/cut.PVX", LabelFileOpened::DamagedFilesFirstLabels, "Label3" },
        { "/labels/whole.PVB", LabelFileOpened::File, "Label3" },
        { "/labels/none.PVB", LabelFileOpened::Nothing, "Label3" },
    };
    for (const Case& c : cases) {
        // The result is scripted, so the paths need not exist; only their extensions matter.
        area->opens = c.opens;
        shell.app->OpenLabelFile(QString::fromLatin1(c.path), 0);
        QCOMPARE(area->title, QString::fromLatin1(c.title));
    }
    shell.app->RunCommand(cmd::NewLabel);
    // Label4 follows Label3: the damaged files used up numbers, while the whole file and the one
    // that did not open used none.
    QCOMPARE(shell.Area(2)->title, QStringLiteral("Label4"));
}

void CommandsTest::openChoiceGoesToTheActiveWorkArea()
{
    ShellFixture shell;
    QString next = QStringLiteral("/labels/one.pvb");
    int fromLibrary = 1;
    // The hook refers to next and fromLibrary, so changing them further down changes the next
    // choice. An empty path stands for a cancelled dialog.
    shell.app->DialogHooks().openLabel = [&](QString& path, int& library) {
        path = next;
        library = fromLibrary;
        return !next.isEmpty();
    };
    // With no work area one is made first.
    shell.app->RunCommand(cmd::Open);
    QCOMPARE(shell.ChildCount(), 1);
    // The entry starts with a colon because the window made for the file has been given no title
    // yet.
    QCOMPARE(CallLog().last(), QStringLiteral(":OpenLabelFile(/labels/one.pvb,1)"));

    // A modified work area gets the file itself: it reads it before it asks
    // about its labels (closing them here would lose them when the file does
    // not open).
    shell.Area(0)->modified = true;
    next = QStringLiteral("/labels/two.pvb");
    fromLibrary = 0;
    CallLog().clear();
    shell.app->RunCommand(cmd::Open);
    // The file goes to the modified window as the only call: no CanCloseLabels before it, no
    // question and no second window.
    QCOMPARE(CallLog(), QStringList { QStringLiteral(":OpenLabelFile(/labels/two.pvb,0)") });
    QCOMPARE(shell.prompts.questions.size(), 0);
    QCOMPARE(shell.ChildCount(), 1);

    // The dialog cancelled: nothing happens.
    next.clear();
    CallLog().clear();
    shell.app->RunCommand(cmd::Open);
    QCOMPARE(CallLog(), QStringList());
}

void CommandsTest::droppedLabelFilesOpenInDropOrder()
{
    QTemporaryDir folder;
    // The length is split between folder and file name because common file systems limit one name
    // to 255 bytes. 200 + 1 + 100 + 4 characters already make 305, without the temporary folder.
    const QString longFolder = folder.filePath(QString(200, u'd'));
    QVERIFY(QDir().mkpath(longFolder));
    const QString longPath = longFolder + u'/' + QString(100, u'f') + QStringLiteral(".pvb");
    QVERIFY(longPath.size() > 300);
    // Only the last extension counts, in any case: "b.tar.pvx" and "C.PvB" are label files, while
    // "x.pvb.txt", "c.txt" and "readme" are not.
    const QStringList names { QStringLiteral("a.pvb"), QStringLiteral("readme"), QStringLiteral("b.tar.pvx"),
        QStringLiteral("c.txt"), QStringLiteral("C.PvB"), QStringLiteral("x.pvb.txt") };
    QList<QUrl> urls;
    for (const QString& name : names)
        urls << QUrl::fromLocalFile(folder.filePath(name));
    // The web address ends in .pvb too, but it is no local file and must be left out.
    urls << QUrl::fromLocalFile(longPath) << QUrl(QStringLiteral("https://example.org/remote.pvb"));
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            // Creates each file empty, so that being absent cannot be why one is passed over.
            QFile file(url.toLocalFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    ShellFixture shell;
    // The events below keep only a pointer to the data, so it has to live until both have been
    // sent.
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shell.frame, &enter);
    // The drag is welcome although some of the items are no label files; these are sorted out at
    // the drop.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shell.frame, &drop);

    QStringList opened;
    for (const QString& call : CallLog()) {
        // Takes what follows the opening bracket and cuts the last three characters, the ",0)" of
        // the mode. This works only for a mode of one digit.
        if (call.contains(QLatin1String("OpenLabelFile(")))
            opened << call.section(QLatin1String("OpenLabelFile("), 1).chopped(3);
    }
    QCOMPARE(opened,
        (QStringList { folder.filePath(QStringLiteral("a.pvb")), folder.filePath(QStringLiteral("b.tar.pvx")),
            folder.filePath(QStringLiteral("C.PvB")), longPath }));
    // All four files are opened with mode 0, the value that a file chosen outside the library gets
    // in openChoiceGoesToTheActiveWorkArea.
    QVERIFY(CallLog().filter(QStringLiteral(",0)")).size() == 4);
    // There was no window at the start; one is made, and all the dropped files go to it in turn.
    QCOMPARE(shell.ChildCount(), 1);
}

void CommandsTest::closingAsksEveryWorkArea_data()
{
    // How the work area answers: unmodified, or its question answered.
    QTest::addColumn<int>("activeAnswer");
    QTest::addColumn<int>("otherAnswer");
    // The position in this list is the answer number that closingAsksEveryWorkArea works with,
    // from 0 for unmodified to 4 for cancel.
    const char* names[] = { "unmodified", "yes", "yes-failing", "no", "cancel" };
    for (int active = 0; active < 5; ++active)
        for (int other = 0; other < 5; ++other)
            QTest::addRow("active %s, other %s", names[active], names[other]) << active << other;
}

void CommandsTest::closingAsksEveryWorkArea()
{
    QFETCH(int, activeAnswer);
    QFETCH(int, otherAnswer);
    ShellFixture shell;
    RecordingWorkArea* other = shell.AddWorkArea(QStringLiteral("other"));
    // Added last, which makes it the active window.
    RecordingWorkArea* active = shell.AddWorkArea(QStringLiteral("active"));
    const auto script = [&](RecordingWorkArea* area, int answer) {
        // Sets up one window for its answer number. An unmodified one gets no scripted answer,
        // since it will not ask; "yes-failing" answers Yes like "yes" but fails to save.
        area->modified = answer != 0;
        area->saveSucceeds = answer != 2;
        if (answer != 0)
            shell.prompts.answers.push_back(answer == 3 ? Answer::No : answer == 4 ? Answer::Cancel : Answer::Yes);
    };
    // The answers are used up in the order of asking, so the active window's has to be queued
    // first. If that window stays, the other's answer is left over.
    script(active, activeAnswer);
    script(other, otherAnswer);
    // A window stays open when its save fails or its question is cancelled.
    const auto keeps = [](int answer) { return answer == 2 || answer == 4; };

    const bool closed = shell.frame->close();
    QCoreApplication::processEvents();
    const bool activeStays = keeps(activeAnswer);
    // Closing stops at the first refusal, so the other window also stays when the active one does.
    // With active "no" and other "cancel", the active window closes and the main window remains
    // with the other one.
    const bool otherStays = activeStays || keeps(otherAnswer);
    QCOMPARE(closed, !activeStays && !otherStays);
    QCOMPARE(shell.frame->isVisible(), !closed);
    QStringList open;
    for (int i = 0; i < shell.ChildCount(); ++i)
        open << shell.Area(i)->title;
    QStringList expected;
    // The windows are listed in the order they were added, so "other" comes before "active".
    if (otherStays)
        expected << QStringLiteral("other");
    if (activeStays)
        expected << QStringLiteral("active");
    QCOMPARE(open, expected);
    // The active work area is asked first; the other only when it closed.
    const QStringList asked = CallLog().filter(QStringLiteral("CanCloseLabels"));
    QCOMPARE(asked.value(0), QStringLiteral("active:CanCloseLabels"));
    QCOMPARE(asked.size(), activeStays ? 1 : 2);
    // An unmodified window is asked whether it can close but shows no question. With active "yes"
    // and other "unmodified" there are two CanCloseLabels entries and one question.
    QCOMPARE(shell.prompts.questions.size(), (activeAnswer != 0) + (!activeStays && otherAnswer != 0));
    // After a refused close a window must still be active, so that the user can go on working.
    if (!closed)
        QCOMPARE(shell.frame->Action(cmd::Save)->isEnabled(), true);
}

void CommandsTest::closeCommandClosesTheActiveWorkArea()
{
    ShellFixture shell;
    shell.AddWorkArea(QStringLiteral("first"));
    RecordingWorkArea* second = shell.AddWorkArea(QStringLiteral("second"));
    second->modified = true;
    // Assigning replaces the whole script; each part of this test gives exactly the one answer it
    // expects to be used.
    shell.prompts.answers = { Answer::Cancel };
    shell.frame->Action(cmd::Close)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(shell.ChildCount(), 2);
    shell.prompts.answers = { Answer::No };
    shell.frame->Action(cmd::Close)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(shell.ChildCount(), 1);
    QCOMPARE(shell.Area(0)->title, QStringLiteral("first"));
    // The remaining window has become the active one, so Close has something to act on again.
    QVERIFY(shell.frame->Action(cmd::Close)->isEnabled());

    // The close button of its tab asks the same way.
    shell.Area(0)->modified = true;
    auto* tabs = shell.frame->MdiArea()->findChild<QTabBar*>();
    QVERIFY(tabs);
    shell.prompts.answers = { Answer::Cancel };
    QTest::mouseClick(tabs->tabButton(0, QTabBar::RightSide), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(shell.ChildCount(), 1);
    // Two questions came from the command on the second window and one from the tab.
    QCOMPARE(shell.prompts.questions.size(), 3);

    // Ctrl+F4 asks the same way. The key as it reaches the focus widget
    // where no child window binds it (the X11 desktops; here the main window
    // is kept inactive, so that the child window's own key, which this
    // platform binds, does not take it first); F4 alone, or Ctrl+F4 typed in
    // a window of its own, closes nothing.
    QDialog other(shell.frame);
    auto* field = new QLineEdit(&other);
    other.show();
    QApplication::setActiveWindow(&other);
    QLineEdit* labelView = shell.Area(0)->labelView;
    // Of the three keys only the last may ask, so each run adds one question. It has to stay last,
    // because with the answer No it closes the window that labelView belongs to.
    const auto typeCloseKeys = [&] {
        TypeKey(field, Qt::Key_F4, Qt::ControlModifier);
        TypeKey(labelView, Qt::Key_F4, Qt::NoModifier);
        TypeKey(labelView, Qt::Key_F4, Qt::ControlModifier);
        QCoreApplication::processEvents();
    };
    shell.prompts.answers = { Answer::Cancel };
    typeCloseKeys();
    QCOMPARE(shell.ChildCount(), 1);
    // One more than before: with Cancel the window stays, and the first two keys asked nothing.
    QCOMPARE(shell.prompts.questions.size(), 4);
    shell.prompts.answers = { Answer::No };
    typeCloseKeys();
    QCOMPARE(shell.ChildCount(), 0);
    QCOMPARE(shell.prompts.questions.size(), 5);
    // Out of the way, so that the main window can be activated further down.
    other.close();
    // With no window left the key does nothing.
    TypeKey(shell.frame->FontNameCombo()->lineEdit(), Qt::Key_F4, Qt::ControlModifier);
    QVERIFY(!shell.frame->Action(cmd::Close)->isEnabled());

    // Through the window system, where the platform's child window may take
    // the key first: the same question.
    RecordingWorkArea* third = shell.AddWorkArea(QStringLiteral("third"));
    third->modified = true;
    shell.prompts.answers = { Answer::No };
    QApplication::setActiveWindow(shell.frame);
    third->labelView->setFocus();
    // The key is sent to the native window next, and reaches the label view only once the main
    // window is active.
    QVERIFY(QTest::qWaitForWindowActive(shell.frame));
    QTest::keyClick(shell.frame->windowHandle(), Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(shell.ChildCount(), 0);
    // One question more, not two: the child window's own key and the shell's must not both act on
    // the same press.
    QCOMPARE(shell.prompts.questions.size(), 6);

    // The button of the command, put on a toolbar of the user's, names the key.
    CMyMfcToolBar* mine = shell.frame->OnToolbarCreateNew(QStringLiteral("Mine"));
    // Put at position 0 of the new bar, which is where the next line looks for its action.
    QVERIFY(mine->InsertButton(0, { cmd::Close, {} }));
    QCOMPARE(mine->actions().at(0)->toolTip(), QStringLiteral("Close (Ctrl+F4)"));
}
