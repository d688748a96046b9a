/*
 * Checks the label preview's geometry and painting, and the selection colours of a list that has
 * lost the focus. The geometry tests pass a page block and a widget size to computePreviewGeometry
 * and compare the resulting pixel rectangles with hand-worked numbers. The painting tests run the
 * same kind of block through CPreviewStatic, setting size and page before CreateBuffer and
 * DrawPreview, and then sample single pixels, finding the places to look with the geometry
 * function. The list test shows a real window, because focus needs one.
 */
#include "widgets/controls/preview_static.h"
#include "widgets/controls/selection_list.h"
#include "tests/widgets/controls/controls_tests.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <limits>

using pellanor::PageAttribBlock;

namespace {

// Builds a page whose single cell fills the sheet. As the tests use the fields, LabelSize is the
// whole sheet and PageSize is one cell in it, so a test that needs smaller cells overwrites only
// PageSize. Everything else keeps its value-initialised state, and tests add margins and gaps
// themselves.
PageAttribBlock Sheet(float width, float height)
{
    PageAttribBlock page {};
    page.LabelSizeWidth = width;
    page.LabelSizeHeight = height;
    page.PageSizeWidth = width;
    page.PageSizeHeight = height;
    page.Rows = 1;
    page.Cols = 1;
    return page;
}

} // namespace

void PreviewAndListTest::sheetFitAndScale()
{
    // A 20 px border leaves 260 by 160. The scale is the smaller of 260 / 100 = 2.6 and 160 / 50 =
    // 3.2, so the sheet is 130 px high and is centred at (200 - 130) / 2 = 35.
    const PreviewGeometry g = computePreviewGeometry(Sheet(100, 50), QSize(300, 200));
    QVERIFY(g.hasSheet);
    QCOMPARE(g.sheet.left(), 20);
    QCOMPARE(g.sheet.top(), 35);
    QCOMPARE(g.sheet.right(), 280);
    QCOMPARE(g.sheet.bottom(), 165);
    QCOMPARE(g.scale, 2.6f);
    // A tall sheet is fitted by its width.
    const PreviewGeometry tall = computePreviewGeometry(Sheet(50, 100), QSize(300, 200));
    // Here the height sets the scale: 160 / 100 = 1.6, which makes the 50 wide sheet 80 px wide.
    // The expected right() is left() plus the scaled width, so the QRect's own width() is one
    // more, 81.
    QCOMPARE(tall.sheet.top(), 20);
    QCOMPARE(tall.sheet.bottom(), 180);
    QCOMPARE(tall.sheet.right() - tall.sheet.left(), 80);
}

void PreviewAndListTest::cellsAndPrintableArea()
{
    // A label as large as the sheet, no margins: cell, sheet and printable
    // area coincide.
    const PreviewGeometry whole = computePreviewGeometry(Sheet(100, 50), QSize(300, 200));
    QCOMPARE(whole.cells.size(), size_t(1));
    QCOMPARE(whole.cells[0], whole.sheet);
    QCOMPARE(whole.printable, whole.sheet);

    // Two 40 mm columns, 5 mm apart, left margin 10 at t = 2.
    PageAttribBlock page = Sheet(130, 60);
    // The widths add up to the sheet: 10 + 40 + 5 + 40 + 35 = 130. At scale 2 the first cell spans
    // 20 to 100 from the sheet's left, the gap adds 10, and the second spans 110 to 190, which is
    // also where the printable area ends (260 - 70).
    page.PageSizeWidth = 40;
    page.PageSizeHeight = 60;
    page.Cols = 2;
    page.ColsSpace = 5;
    page.LeftDis = 10;
    page.RightDis = 35;
    const PreviewGeometry g = computePreviewGeometry(page, QSize(300, 160));
    QCOMPARE(g.scale, 2.0f);
    QCOMPARE(g.cells.size(), size_t(2));
    const int left = g.sheet.left();
    QCOMPARE(g.cells[0].left(), left + 20);
    QCOMPARE(g.cells[0].right(), left + 100);
    QCOMPARE(g.cells[1].left(), left + 110);
    QCOMPARE(g.cells[1].right(), left + 190);
    QCOMPARE(g.printable.left(), left + 20);
    QCOMPARE(g.printable.right(), g.sheet.right() - 70);

    // No rows must give an empty cell list, not one cell by default.
    page.Rows = 0;
    QVERIFY(computePreviewGeometry(page, QSize(300, 160)).cells.empty());
}

void PreviewAndListTest::badSizesDrawOnlyTheBackground_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    // NaN needs a row of its own because every ordered comparison with it is false, so a test such
    // as width <= 0 lets it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("zero width") << 0.0f << 50.0f;
    QTest::newRow("zero height") << 100.0f << 0.0f;
    QTest::newRow("negative") << -1.0f << 50.0f;
    QTest::newRow("NaN") << nan << 50.0f;
    QTest::newRow("infinite") << 100.0f << inf;
}

void PreviewAndListTest::badSizesDrawOnlyTheBackground()
{
    QFETCH(float, width);
    QFETCH(float, height);
    const PageAttribBlock page = Sheet(width, height);
    QVERIFY(!computePreviewGeometry(page, QSize(300, 200)).hasSheet);
    CPreviewStatic preview;
    preview.resize(300, 200);
    preview.SetPage(&page);
    preview.CreateBuffer();
    const QImage image = preview.DrawPreview();
    // The widget's centre would lie on any sheet that was drawn, so finding the background colour
    // there shows that nothing was painted over it.
    QCOMPARE(image.pixelColor(150, 100), QColor(128, 128, 123));
}

// Any row and column count paints at once: tiny cells become one block and
// only cells that reach the sheet are listed.
void PreviewAndListTest::hugeGridIsBounded()
{
    // With both counts at the int maximum, their product does not fit an int, and a loop over all
    // cells would not end in useful time. The result must therefore depend on the sheet's size,
    // not on the counts.
    PageAttribBlock page = Sheet(100, 50);
    page.Rows = std::numeric_limits<int>::max();
    page.Cols = std::numeric_limits<int>::max();
    // At scale 2.6 such a cell is 0.026 px wide, far below one pixel, which is the case where a
    // single block replaces the grid.
    page.PageSizeWidth = 0.01f;
    page.PageSizeHeight = 0.01f;
    PreviewGeometry g = computePreviewGeometry(page, QSize(300, 200));
    QVERIFY(g.cellsAsBlock);
    QCOMPARE(g.cells.size(), size_t(1));
    // The extra pixel allows for a block that ends on the sheet's far edge.
    QVERIFY(g.sheet.adjusted(0, 0, 1, 1).contains(g.cells[0]));

    // Now a cell is 13 px wide, large enough to be listed singly, so only the cut at the sheet's
    // edge keeps the list short.
    page.PageSizeWidth = 5;
    page.PageSizeHeight = 5;
    g = computePreviewGeometry(page, QSize(300, 200));
    QVERIFY(!g.cellsAsBlock);
    QVERIFY(!g.cells.empty());
    QVERIFY(g.cells.size() <= size_t(21 * 11)); // 100 / 5 by 50 / 5, and their edges
    for (const QRect& cell : g.cells)
        QVERIFY(cell.intersects(g.sheet.adjusted(0, 0, 1, 1)));
}

void PreviewAndListTest::previewPixels()
{
    PageAttribBlock page = Sheet(100, 50);
    // Across, 5 + 40 + 10 + 40 + 5 fills the 100 wide sheet exactly.
    page.PageSizeWidth = 40;
    page.Cols = 2;
    page.ColsSpace = 10;
    page.LeftDis = 5;
    page.RightDis = 5;
    page.TopDis = 5;
    page.BottomDis = 5;
    CPreviewStatic preview;
    preview.resize(300, 200);
    preview.SetPage(&page);
    preview.CreateBuffer();
    const QImage image = preview.DrawPreview();
    const PreviewGeometry g = computePreviewGeometry(page, QSize(300, 200));
    QCOMPARE(image.pixelColor(5, 5), QColor(128, 128, 123)); // outside the sheet
    QCOMPARE(image.pixelColor(g.sheet.left(), g.sheet.top() + 3), QColor(Qt::black)); // sheet outline
    // The second cell is sampled because the first one's left edge coincides with the printable
    // area's, where the red line could hide the blue.
    QCOMPARE(image.pixelColor(g.cells[1].left(), g.cells[1].top() + 20), QColor(0, 0, 255)); // cell outline
    QCOMPARE(image.pixelColor(g.cells[1].left() + 10, g.cells[1].top() + 20), QColor(Qt::white));
    // The printable area's dotted red line runs along its top.
    int red = 0;
    // Six neighbouring pixels are counted because the line is dotted: any one of them may fall in
    // a gap.
    for (int x = g.printable.left() + 20; x < g.printable.left() + 26; ++x)
        red += image.pixelColor(x, g.printable.top()) == QColor(255, 0, 0);
    QVERIFY(red >= 2);
}

// Selected rows stay blue with green text in every column while another
// widget has the focus; the others are white.
void PreviewAndListTest::selectionColoursWithoutFocus()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* list = new CListCtrlAlwaysShowSelect(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(list);
    layout->addWidget(other);
    list->setColumnCount(2);
    // QTreeWidget selects one row at a time by default, so without this mode selecting row 3 would
    // clear row 1.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QPalette odd = list->palette();
    odd.setColor(QPalette::Base, QColor(200, 200, 0)); // the list's own colours do not matter
    list->setPalette(odd);
    // The texts are blanks so that no glyph can cover the cell centre sampled below, which leaves
    // the background colour to compare.
    for (int row = 0; row < 4; ++row)
        list->addTopLevelItem(new QTreeWidgetItem({ QString("    "), QString("    ") }));
    list->topLevelItem(1)->setSelected(true);
    list->topLevelItem(3)->setSelected(true);
    window.resize(300, 240);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus moves only within an active window, so the test waits for that before handing the
    // focus to the line edit.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QTRY_VERIFY(!list->hasFocus());
    // visualRect() answers in viewport coordinates. Grabbing the whole list instead would shift
    // the samples by the header and frame.
    const QImage image = list->viewport()->grab().toImage();
    for (int row = 0; row < 4; ++row) {
        const bool selected = row == 1 || row == 3;
        for (int column = 0; column < 2; ++column) {
            const QRect cell = list->visualRect(list->model()->index(row, column));
            const QColor colour = image.pixelColor(cell.center());
            QCOMPARE(colour, selected ? QColor(0, 0, 255) : QColor(Qt::white));
        }
    }
}
