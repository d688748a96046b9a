// The layout arithmetic, the paper presets and the width warning on records.
#include "tests/print_dialogs/page_setup_support.h"
#include "tests/print_dialogs/page_setup_tests.h"

#include "print_dialogs/page_setup_rules.h"

#include <QTest>

using namespace pellanor;

// Makes the struct usable as a column type for the test data. The macro has to stand at global
// scope, hence the qualified name and its place outside the namespaces.
Q_DECLARE_METATYPE(pellanor::PageAttribBlock)

namespace {
PageAttribBlock Sheet(float width, float height, int rows, int cols)
{
    PageAttribBlock page = PlainPage(width, height);
    page.Rows = rows;
    page.Cols = cols;
    return page;
}
} // namespace

// Qt Test pairs this with layoutFillsTheSheet by the _data suffix and runs that test once per row.
// The column names and types have to agree with the QFETCH lines there.
void RulesTest::layoutFillsTheSheet_data()
{
    QTest::addColumn<PageAttribBlock>("page");
    QTest::addColumn<bool>("autoSize");
    QTest::addColumn<bool>("autoGap");
    QTest::addColumn<int>("change");
    // Expected: cell width, cell height, column gap, row gap, right, bottom.
    QTest::addColumn<QList<float>>("expected");

    // 100 / 2 columns = 50 wide, and the single row takes the full 60.
    PageAttribBlock twoAcross = Sheet(100, 60, 1, 2);
    QTest::newRow("two columns fill the width")
        << twoAcross << true << true << int(LAYOUT_LOAD) << QList<float> { 50, 60, 0, 0, 0, 0 };
    // Both margins and the gap come off before dividing: (100 - 2 - 2 - 4) / 2 = 46.
    PageAttribBlock withGap = twoAcross;
    withGap.LeftDis = withGap.RightDis = 2;
    withGap.ColsSpace = 4;
    QTest::newRow("margins and a gap narrow the cells")
        << withGap << true << true << int(LAYOUT_LEFT) << QList<float> { 46, 60, 4, 0, 2, 0 };
    // With the width fixed, the rest is shared between the two gaps: (100 - 3 * 30) / 2 = 5.
    PageAttribBlock threeOf30 = Sheet(100, 60, 1, 3);
    threeOf30.PageSizeWidth = 30;
    QTest::newRow("cells by hand, the gaps follow")
        << threeOf30 << false << true << int(LAYOUT_CELL_WIDTH) << QList<float> { 30, 60, 5, 0, 0, 0 };
    // Cell and gap are both fixed, so the right margin takes the remainder: 100 - 3 - 2 * 40 - 4 =
    // 13.
    PageAttribBlock twoOf40 = Sheet(100, 60, 1, 2);
    twoOf40.PageSizeWidth = 40;
    twoOf40.LeftDis = 3;
    twoOf40.ColsSpace = 4;
    QTest::newRow("cells and gaps by hand, the right margin follows")
        << twoOf40 << false << false << int(LAYOUT_COLS_SPACE) << QList<float> { 40, 60, 4, 0, 13, 0 };
    // A changed row count discards the width 20 and the gaps 6 and 4 although both flags are off.
    // The cells are divided anew: 100 / 2 = 50 and 60 / 2 = 30.
    PageAttribBlock rowsAdded = Sheet(100, 60, 2, 2);
    rowsAdded.ColsSpace = 6;
    rowsAdded.RowsSpace = 4;
    rowsAdded.PageSizeWidth = 20;
    QTest::newRow("new rows reset both gaps, whatever the flags")
        << rowsAdded << false << false << int(LAYOUT_ROWS) << QList<float> { 50, 30, 0, 0, 0, 0 };
    // A single cell has no gaps to absorb a difference, so the preset width 10 gives way to 100 -
    // 5 - 3 = 92, and the height is 60 - 2 - 8 = 50. The margins stay as entered.
    PageAttribBlock single = Sheet(100, 60, 1, 1);
    single.LeftDis = 5;
    single.RightDis = 3;
    single.TopDis = 2;
    single.BottomDis = 8;
    single.PageSizeWidth = 10;
    QTest::newRow("one cell is the sheet less its margins")
        << single << false << false << int(LAYOUT_LOAD) << QList<float> { 92, 50, 0, 0, 3, 8 };
    // The same rule for rows, with a top margin: (100 - 4 - 3 * 30) / 2 = 3.
    PageAttribBlock down = Sheet(100, 100, 3, 1);
    down.PageSizeHeight = 30;
    down.TopDis = 4;
    QTest::newRow("rows by hand, the row gap follows")
        << down << false << true << int(LAYOUT_CELL_HEIGHT) << QList<float> { 100, 30, 0, 3, 0, 0 };
}

void RulesTest::layoutFillsTheSheet()
{
    QFETCH(PageAttribBlock, page);
    QFETCH(bool, autoSize);
    QFETCH(bool, autoGap);
    QFETCH(int, change);
    QFETCH(QList<float>, expected);
    // Changes the fetched page in place. The list below reads the results back in the order of the
    // expected column.
    RecalculateLayout(page, autoSize, autoGap, change);
    const QList<float> got
        = { page.PageSizeWidth, page.PageSizeHeight, page.ColsSpace, page.RowsSpace, page.RightDis, page.BottomDis };
    QCOMPARE(got, expected);
    // Whatever was calculated, cells, gaps and margins fill the sheet.
    QCOMPARE(page.LeftDis + page.Cols * page.PageSizeWidth + (page.Cols - 1) * page.ColsSpace + page.RightDis,
        page.LabelSizeWidth);
    // For the row with three cells down the sheet this is 4 + 3 * 30 + 2 * 3 + 0 = 100.
    QCOMPARE(page.TopDis + page.Rows * page.PageSizeHeight + (page.Rows - 1) * page.RowsSpace + page.BottomDis,
        page.LabelSizeHeight);
}

void RulesTest::presetsAndResolution()
{
    QCOMPARE(PaperPresets().size(), 14);
    // The lookup takes width before height and wants an exact match: 100 by 50 is found, while 101
    // by 50 and the swapped 50 by 100 both give -1.
    QCOMPARE(PaperPresetIndex(100, 50), 9);
    QCOMPARE(PaperPresetIndex(101, 50), -1);
    QCOMPARE(PaperPresetIndex(50, 100), -1);
    QString width;
    QString height;
    // The separator is the multiplication sign. The same kind of text with a plain letter x is
    // refused below.
    QVERIFY(SplitPaperPreset(QStringLiteral("104×150"), width, height));
    QCOMPARE(width + QLatin1Char('/') + height, QStringLiteral("104/150"));
    QVERIFY(!SplitPaperPreset(QStringLiteral("104x150"), width, height));
    // The pairs sit on both sides of each switch: 244 is still index 0 and 245 is index 1, 344 is
    // still 1 and 345 is 2. A resolution of 0 falls into the lowest class.
    const QList<QPair<int, int>> dpis
        = { { 0, 0 }, { 203, 0 }, { 244, 0 }, { 245, 1 }, { 300, 1 }, { 344, 1 }, { 345, 2 }, { 600, 2 } };
    for (const auto& [dpi, index] : dpis)
        QCOMPARE(DpiIndex(dpi), index);
    // Going back from an index gives a nominal value, so 203 dpi maps to index 0 and returns as
    // 200.
    QCOMPARE(DpiOfIndex(0), 200);
    QCOMPARE(DpiOfIndex(2), 600);
    // Counts are held between 1 and 200: zero and negative values become 1, 250 becomes 200, and 7
    // stays.
    QCOMPARE(ClampCellCount(0), 1);
    QCOMPARE(ClampCellCount(-3), 1);
    QCOMPARE(ClampCellCount(250), 200);
    QCOMPARE(ClampCellCount(7), 7);
}

void RulesTest::widthWarning_data()
{
    QTest::addColumn<int>("dir");
    QTest::addColumn<float>("widthPI");
    QTest::addColumn<float>("heightPI");
    QTest::addColumn<bool>("warns");
    // The limit lies at or above 115 and below 115.5. With direction 0 the width decides, so a
    // height of 200 in the next row raises no warning. With direction 1 the height decides: 200 x
    // 100 passes and 50 x 116 warns.
    QTest::newRow("portrait 115.5") << 0 << 115.5f << 50.0f << true;
    QTest::newRow("portrait 115") << 0 << 115.0f << 200.0f << false;
    QTest::newRow("landscape 200 x 100") << 1 << 200.0f << 100.0f << false;
    QTest::newRow("landscape height 116") << 1 << 50.0f << 116.0f << true;
}

void RulesTest::widthWarning()
{
    QFETCH(int, dir);
    QFETCH(float, widthPI);
    QFETCH(float, heightPI);
    QFETCH(bool, warns);
    // The page size is the same 50 x 50 in all rows, so the outcome depends on the direction and
    // the two PI sizes set below.
    PageAttribBlock page = PlainPage(50, 50);
    page.PageDir = dir;
    page.PageSizeWidthPI = widthPI;
    page.PageSizeHeightPI = heightPI;
    QCOMPARE(PaperWiderThanHead(page), warns);
}
