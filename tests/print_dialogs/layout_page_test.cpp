// The layout tab on the real dialog: rows and columns, margins, gaps, and
// sheets that leave no room for a label.
#include "tests/print_dialogs/page_setup_support.h"
#include "tests/print_dialogs/page_setup_tests.h"

#include "print_dialogs/layout_page.h"
#include "widgets/controls/preview_static.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QTest>

using namespace pellanor;

namespace {
// Lives from init() to cleanup(), so the number of prompts counted in a test starts at zero.
RecordingPrompts* g_layoutPrompts = nullptr;

// The dialog open on its layout tab.
std::unique_ptr<CDlgPageSetting> OnLayoutTab(const PageAttribBlock& page)
{
    auto dialog = OpenDialog(page);
    dialog->show();
    dialog->SelectTab(1);
    // The caller owns the dialog and has to keep it: the tests hold references to its layout page
    // and its page attributes, which end with it.
    return dialog;
}
} // namespace

void LayoutPageTest::init()
{
    g_layoutPrompts = new RecordingPrompts;
}

void LayoutPageTest::cleanup()
{
    delete g_layoutPrompts;
    g_layoutPrompts = nullptr;
}

void LayoutPageTest::rowsResetGapsAndSteps()
{
    PageAttribBlock start = PlainPage(100, 60);
    start.TopDis = 2.5f;
    auto dialog = OnLayoutTab(start);
    CDlgChildPageLayout& layout = *dialog->LayoutPage();
    PageAttribBlock& got = *dialog->GetPageAttrib();
    // The gap fields stay hidden while there is a single row and column, since there is nothing to
    // put a gap between.
    QVERIFY(layout.GapGroup()->isHidden());
    QCOMPARE(TextOf(layout.Field(1165)), QStringLiteral("2.5"));

    ClickUp(layout.Field(1163));
    QCOMPARE(got.Rows, 2);
    QVERIFY(!layout.GapGroup()->isHidden());
    QCOMPARE(got.RowsSpace, 0.0f);
    // The fields hold one decimal: (60 - 2.5) / 2 comes back from its field as 28.8.
    QCOMPARE(got.PageSizeHeight, 28.8f);
    // Only the rows changed, so the single column keeps the full sheet width.
    QCOMPARE(got.PageSizeWidth, 100.0f);

    // The steps behave as if the fraction were dropped first: up from 2.5 gives 2 + 1 = 3, and
    // down from 2.5, further on, gives 2 - 1 = 1.
    ClickUp(layout.Field(1165));
    QCOMPARE(got.TopDis, 3.0f);
    // 57 / 2 is 28.5, which one decimal holds exactly, so no rounding shows here as it did with
    // 28.75.
    QCOMPARE(got.PageSizeHeight, (60 - 3.0f) / 2);
    Type(layout.Field(1165), QStringLiteral("2.5"));
    ClickDown(layout.Field(1165));
    QCOMPARE(got.TopDis, 1.0f);
    // The preview draws the new grid.
    const PreviewGeometry geometry = computePreviewGeometry(got, dialog->Preview()->size());
    QCOMPARE(geometry.cells.size(), std::size_t { 2 });
    // The control shows that drawing, a white sheet on its background.
    const QImage shown = dialog->Preview()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, dialog->Preview()->DrawPreview());
    const QRect cell = geometry.cells.front();
    QCOMPARE(shown.pixelColor(cell.center()), QColor(Qt::white));
    QVERIFY(shown.pixelColor(0, 0) != QColor(Qt::white));
}

void LayoutPageTest::cellCountsHeldWhenRead_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<int>("held");
    // Counts are held between 1 and 200: 0 and -3 become 1, 250 becomes 200, and 4 stays as
    // entered.
    QTest::newRow("0") << "0" << 1;
    QTest::newRow("-3") << "-3" << 1;
    QTest::newRow("250") << "250" << 200;
    QTest::newRow("4") << "4" << 4;
}

void LayoutPageTest::cellCountsHeldWhenRead()
{
    QFETCH(QString, entered);
    QFETCH(int, held);
    auto dialog = OnLayoutTab(PlainPage(100, 60));
    CDlgChildPageLayout& layout = *dialog->LayoutPage();
    PageAttribBlock& got = *dialog->GetPageAttrib();
    // 1163 is the rows field and 1164 the columns field. The text is set in one go, and both the
    // stored count and the field's own text have to show the held value.
    for (int id : { 1163, 1164 }) {
        layout.Field(id)->SetText(entered);
        QCOMPARE(id == 1163 ? got.Rows : got.Cols, held);
        QCOMPARE(TextOf(layout.Field(id)), QString::number(held));
    }
    QVERIFY(got.PageSizeWidth > 0 && got.PageSizeHeight > 0);
    // With no side margins or gaps the columns share the whole sheet: 200 columns of 0.5 or 4 of
    // 25 both make 100.
    QCOMPARE(got.PageSizeWidth * static_cast<float>(held), 100.0f);
}

void LayoutPageTest::gapsByHand()
{
    PageAttribBlock start = PlainPage(100, 60);
    start.Cols = 2;
    auto dialog = OnLayoutTab(start);
    CDlgChildPageLayout& layout = *dialog->LayoutPage();
    PageAttribBlock& got = *dialog->GetPageAttrib();
    // The column gap cannot be typed until the box for gaps by hand is ticked.
    QVERIFY(!InputEnabled(layout.Field(1120)));
    ClickBox(layout.GapByHand());
    QVERIFY(InputEnabled(layout.Field(1120)));
    Type(layout.Field(1167), QStringLiteral("2"));
    Type(layout.Field(1168), QStringLiteral("2"));
    Type(layout.Field(1120), QStringLiteral("4"));
    QCOMPARE(got.ColsSpace, 4.0f);
    // The sheet width less both side margins and the one gap, shared by two columns: (100 - 2 - 2
    // - 4) / 2 = 46.
    QCOMPARE(got.PageSizeWidth, 46.0f);
}

void LayoutPageTest::marginsWiderThanTheSheetRefuseOk()
{
    auto dialog = OnLayoutTab(PlainPage(100, 60));
    CDlgChildPageLayout& layout = *dialog->LayoutPage();
    Type(layout.Field(1167), QStringLiteral("60"));
    Type(layout.Field(1168), QStringLiteral("60"));
    // 100 - 60 - 60 = -20. The negative width is kept as it is while the user types; it is OK that
    // turns it down.
    QCOMPARE(dialog->GetPageAttrib()->PageSizeWidth, -20.0f);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->result(), 0);
    QCOMPARE(g_layoutPrompts->shown.size(), 1);
    QVERIFY(g_layoutPrompts->shown.front().contains(QStringLiteral("边距")));
    // With room again, OK closes.
    Type(layout.Field(1168), QStringLiteral("0"));
    // The label is now 100 - 60 - 0 = 40 wide.
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
}
