// The dialog as a whole: OK's width warning, Enter, the hidden shape page,
// what opening normalises, the cutter list on Cancel, and the shell's hook.
#include "tests/print_dialogs/page_setup_support.h"
#include "tests/print_dialogs/page_setup_tests.h"

#include "common/text/wide_field.h"
#include "print_dialogs/layout_page.h"
#include "print_dialogs/paper_page.h"
#include "print_dialogs/picture_page.h"
#include "widgets/controls/edit_ex.h"
#include "app/command_table.h"
#include "config/config_store.h"
#include "widgets/controls/spin_edit_ex.h"
#include "tests/app/app_test_support.h"
#include "platform/vocabra/vocabra.h"
#include "print_dialogs/printing_texts.h"

#include <QApplication>
#include <cstring>
#include <QComboBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace pellanor;

namespace {
// Made afresh in init() and deleted in cleanup(), so the prompts a test counts are its own and
// none carry over from the test before.
RecordingPrompts* g_dialogPrompts = nullptr;

// Runs step on the modal page setup dialog once it is up.
void WhenModal(std::function<void(CDlgPageSetting&)> step)
{
    // RunPageSetup holds the caller until the dialog closes, so the step has to be queued before
    // that call; the zero timer then fires inside the dialog's own event loop. The step is
    // captured by value because the timer outlives WhenModal.
    QTimer::singleShot(0, [step] {
        auto* dialog = qobject_cast<CDlgPageSetting*>(QApplication::activeModalWidget());
        if (!dialog) {
            // This only logs: the step is skipped and the test goes on, so a test has to check
            // something that the step itself changed.
            qWarning("no page setup dialog is up");
            return;
        }
        // A step that accepts or rejects the dialog has already hidden it, and that result stands.
        // A dialog still visible afterwards is rejected, which lets RunPageSetup return false
        // instead of waiting forever.
        step(*dialog);
        // Whatever the step did, the dialog does not stay up.
        if (dialog->isVisible())
            dialog->reject();
    });
}
} // namespace

void DialogTest::init()
{
    g_dialogPrompts = new RecordingPrompts;
}

void DialogTest::cleanup()
{
    delete g_dialogPrompts;
    g_dialogPrompts = nullptr;
}

void DialogTest::okWarnsAboutWidePaper_data()
{
    // The two portrait rows sit on either side of the limit: 115 passes and 115.5 warns. The
    // landscape row shows that a width of 200 does not warn by itself when dir is 1.
    QTest::addColumn<int>("dir");
    QTest::addColumn<float>("widthPI");
    QTest::addColumn<float>("heightPI");
    QTest::addColumn<int>("warnings");
    QTest::newRow("portrait 115.5") << 0 << 115.5f << 50.0f << 1;
    QTest::newRow("portrait 115") << 0 << 115.0f << 50.0f << 0;
    QTest::newRow("landscape 200 x 100") << 1 << 200.0f << 100.0f << 0;
}

void DialogTest::okWarnsAboutWidePaper()
{
    QFETCH(int, dir);
    QFETCH(float, widthPI);
    QFETCH(float, heightPI);
    QFETCH(int, warnings);
    PageAttribBlock start = PlainPage(100, 50);
    start.PageDir = dir;
    // The paper sizes are what the warning reads; the sheet stays a preset.
    start.PageSizeWidthPI = widthPI;
    start.PageSizeHeightPI = heightPI;
    WhenModal([](CDlgPageSetting& dialog) { QTest::mouseClick(dialog.OkButton(), Qt::LeftButton); });
    // True for each row, so the warning informs the user but does not keep OK from closing the
    // dialog.
    QVERIFY(RunPageSetup(nullptr, start));
    QCOMPARE(g_dialogPrompts->shown.size(), warnings);
    // front() needs a non-empty list, so the text is compared only in the row that expects a
    // warning.
    if (warnings)
        QCOMPARE(g_dialogPrompts->shown.front(), Lang_Text(pellanor::kTextGreyAreaNotPrinted));
}

void DialogTest::enterInTheWidthFieldIsOk()
{
    // The page starts at 101 so that 120 afterwards can only be the typed value.
    PageAttribBlock page = PlainPage(101, 50);
    WhenModal([](CDlgPageSetting& dialog) {
        CSpinEditEx* width = dialog.PaperPage()->WidthField();
        Type(width, QStringLiteral("120"));
        // Return goes to the inner edit and not to the dialog, so this one key has to commit the
        // typed text and also trigger OK.
        QTest::keyClick(width->Edit(), Qt::Key_Return);
    });
    QVERIFY(RunPageSetup(nullptr, page));
    QCOMPARE(page.LabelSizeWidth, 120.0f);
    // Portrait 120 is kept, and OK warns once.
    QCOMPARE(g_dialogPrompts->shown.size(), 1);
}

void DialogTest::shapePageNeverShows()
{
    auto dialog = OpenDialog(PlainPage(60, 40));
    dialog->show();
    QCOMPARE(dialog->TabBar()->count(), 4);
    // Ending on 0 again checks that the first page comes back after it has been hidden by the
    // others.
    for (int tab : { 0, 1, 2, 3, 0 }) {
        // tabRect() is in the bar's own coordinates, which is what a click on the bar expects.
        QTest::mouseClick(dialog->TabBar(), Qt::LeftButton, {}, dialog->TabBar()->tabRect(tab).center());
        QCOMPARE(dialog->CurrentTab(), tab);
        QVERIFY(!dialog->ShapePage()->isVisible());
        // Listed in tab order, because the index is compared with the tab number: exactly the page
        // of the clicked tab may be visible.
        QWidget* pages[] = { dialog->PaperPage(), dialog->LayoutPage(), dialog->PrinterPage(), dialog->PicturePage() };
        for (int other = 0; other < 4; ++other)
            QCOMPARE(pages[other]->isVisible(), other == tab);
    }
}

void DialogTest::radiusRoundedOnOpening()
{
    PageAttribBlock page = PlainPage(60, 40);
    page.Radius = 2.26f;
    page.Density = 20;
    page.PageType = 0;
    page.GapSize = 3;
    // No field is touched before accept(), so the changes come from the dialog itself: the radius
    // goes to one decimal (2.26 to 2.3), the density from 20 down to 15, and the gap of 3 to 0
    // with page type 0.
    WhenModal([](CDlgPageSetting& dialog) { dialog.accept(); });
    QVERIFY(RunPageSetup(nullptr, page));
    QCOMPARE(page.Radius, 2.3f);
    QCOMPARE(page.Density, 15);
    QCOMPARE(page.GapSize, 0);
}

void DialogTest::cutterChoiceThenCancel()
{
    DbConnectionList list(1, NewDbConnectionRecord());
    WriteWideField(list[0].DbAlias, QStringLiteral("none"));
    WriteWideField(list[0].DbField, QStringLiteral("kept"));
    list[0].AdoHandle = -1;
    // A full copy, so the comparison at the end covers the whole record and not just the field
    // name.
    const DbConnectionList before = list;
    PageAttribBlock page = PlainPage(60, 40);
    // The cutter dialog writes its field into every record: a connection
    // without records keeps its field, the one name known.
    QString inDialog = QStringLiteral("not run");
    WhenModal([&inDialog](CDlgPageSetting& dialog) {
        // Queued before the cutter is chosen, because that choice opens a second modal dialog and
        // Choose returns only when it has closed.
        QTimer::singleShot(0, [] {
            if (auto* cutter = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                cutter->accept();
        });
        Choose(dialog.PrinterPage()->Cutter(), 3);
        // Read from the page's own list while the dialog is still open; the starting text "not
        // run" would give away a step that never ran.
        inDialog = ReadWideField(dialog.PrinterPage()->GetAdoAccessorList()[0].DbField);
        dialog.reject();
    });
    QVERIFY(!RunPageSetup(nullptr, page, nullptr, &list));
    QCOMPARE(inDialog, QStringLiteral("kept"));
    QCOMPARE(ReadWideField(list[0].DbField), QStringLiteral("kept"));
    QVERIFY(std::memcmp(&list[0], &before[0], sizeof(DbConnectionRecord)) == 0);
}

void DialogTest::okHandsBackTheChoiceCancelNothing()
{
    PageAttribBlock page = PlainPage(60, 40);
    WhenModal([](CDlgPageSetting& dialog) {
        // Entry 9 is the 100 x 50 label, as the values handed back show.
        Choose(dialog.PaperPage()->findChild<QComboBox*>(QStringLiteral("idc_1030")), 9);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    QVERIFY(RunPageSetup(nullptr, page));
    QCOMPARE(page.LabelSizeWidth, 100.0f);
    QCOMPARE(page.LabelSizeHeight, 50.0f);
    // The second run starts from the page the first one filled in, so after Cancel the width has
    // to be 100 still, whatever entry 0 stands for.
    WhenModal([](CDlgPageSetting& dialog) {
        Choose(dialog.PaperPage()->findChild<QComboBox*>(QStringLiteral("idc_1030")), 0);
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    });
    QVERIFY(!RunPageSetup(nullptr, page));
    QCOMPARE(page.LabelSizeWidth, 100.0f);
}

void DialogTest::newLabelRunsTheDialog()
{
    ShellFixture shell;
    // As the program installs it.
    shell.app->DialogHooks().pageSetup = [](PageAttribBlock& page) { return RunPageSetup(nullptr, page); };
    Cfg_SetPageWidth(60);
    Cfg_SetPageHeight(40);
    // Zero is not a width the dialog is given here, so a step that never ran fails the comparison
    // with 60.
    float offered = 0;
    WhenModal([&offered](CDlgPageSetting& dialog) {
        offered = dialog.GetPageAttrib()->LabelSizeWidth;
        Choose(dialog.PaperPage()->findChild<QComboBox*>(QStringLiteral("idc_1030")), 9);
        Choose(dialog.PrinterPage()->Cutter(), 1);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    // Returns after the dialog has closed, so the new child window and the stored settings can be
    // checked right away.
    shell.app->RunCommand(cmd::NewLabel);
    QCOMPARE(offered, 60.0f);
    QCOMPARE(shell.ChildCount(), 1);
    QCOMPARE(shell.Area(0)->appliedPage.LabelSizeWidth, 100.0f);
    QCOMPARE(shell.Area(0)->appliedPage.PageSizeHeight, 50.0f);
    QCOMPARE(shell.Area(0)->appliedPage.CutterMode, 1);
    // The accepted size replaces the 60 x 40 stored above, so OK reaches the settings as well as
    // the new label.
    QCOMPARE(Cfg_GetPageWidth(), 100);
    QCOMPARE(Cfg_GetPageHeight(), 50);
}
