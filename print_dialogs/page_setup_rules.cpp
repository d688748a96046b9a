/*
 * Computes the cell layout of a sheet, judges the result, and converts sizes and resolutions to
 * and from their list entries. RecalculateLayout rewrites the record it is given; the rest only
 * return answers and keep no state but a constant preset list. Cols and Rows must be at least 1,
 * as ClampCellCount ensures, because the layout divides by them.
 */
#include "print_dialogs/page_setup_rules.h"

#include <algorithm>

namespace pellanor {

namespace {
// The divisor of a gap between count cells: count - 1, at least 1.
float GapDivisor(int count)
{
    // One cell has no gap beside it, so the divisor stays at 1 to avoid dividing by zero.
    return count <= 1 ? 1.0f : static_cast<float>(count - 1);
}
} // namespace

void RecalculateLayout(PageAttribBlock& page, bool autoSize, bool autoGap, int change)
{
    const float cols = static_cast<float>(page.Cols);
    const float rows = static_cast<float>(page.Rows);
    // A single cell takes all the room inside the margins, whatever autoSize and autoGap say; the
    // gaps keep their values.
    if (page.Cols == 1 && page.Rows == 1) {
        page.PageSizeWidth = page.LabelSizeWidth - page.LeftDis - page.RightDis;
        page.PageSizeHeight = page.LabelSizeHeight - page.TopDis - page.BottomDis;
        return;
    }
    // A new count starts without gaps and always resizes the cells: 100 mm with margins of 2 and 3
    // columns gives (100 - 4) / 3 = 32 mm.
    if (change == LAYOUT_ROWS || change == LAYOUT_COLS) {
        page.ColsSpace = 0;
        page.RowsSpace = 0;
    }
    if (autoSize || change == LAYOUT_ROWS || change == LAYOUT_COLS) {
        page.PageSizeWidth = (page.LabelSizeWidth - page.LeftDis - page.RightDis - (cols - 1) * page.ColsSpace) / cols;
        page.PageSizeHeight
            = (page.LabelSizeHeight - page.TopDis - page.BottomDis - (rows - 1) * page.RowsSpace) / rows;
    } else if (autoGap) {
        // With 100 mm, margins of 2 and 3 columns of 30 mm, the gap is (100 - 4 - 90) / 2 = 3 mm.
        // Cells too wide for the sheet give a negative gap.
        page.ColsSpace
            = (page.LabelSizeWidth - page.LeftDis - page.RightDis - cols * page.PageSizeWidth) / GapDivisor(page.Cols);
        page.RowsSpace = (page.LabelSizeHeight - page.TopDis - page.BottomDis - rows * page.PageSizeHeight)
            / GapDivisor(page.Rows);
    } else {
        page.RightDis = page.LabelSizeWidth - page.LeftDis - cols * page.PageSizeWidth - (cols - 1) * page.ColsSpace;
        page.BottomDis = page.LabelSizeHeight - page.TopDis - rows * page.PageSizeHeight - (rows - 1) * page.RowsSpace;
    }
}

int ClampCellCount(int count)
{
    return std::clamp(count, kMinCells, kMaxCells);
}

bool HasEmptyCell(const PageAttribBlock& page)
{
    // The negated comparison also counts a NaN size as empty, which a plain <= 0 would let
    // through.
    return !(page.PageSizeWidth > 0) || !(page.PageSizeHeight > 0);
}

const QStringList& PaperPresets()
{
    static const QStringList presets = {
        QStringLiteral("32×20"),
        QStringLiteral("50×30"),
        QStringLiteral("60×37"),
        QStringLiteral("60×40"),
        QStringLiteral("60×60"),
        QStringLiteral("70×50"),
        QStringLiteral("76×76"),
        QStringLiteral("80×80"),
        QStringLiteral("90×50"),
        QStringLiteral("100×50"),
        QStringLiteral("100×70"),
        QStringLiteral("100×100"),
        QStringLiteral("104×100"),
        QStringLiteral("104×150"),
    };
    return presets;
}

int PaperPresetIndex(int width, int height)
{
    // The order of the sides matters: 60 and 40 give index 3, while 40 and 60 give -1.
    return static_cast<int>(PaperPresets().indexOf(QStringLiteral("%1×%2").arg(width).arg(height)));
}

bool SplitPaperPreset(const QString& text, QString& width, QString& height)
{
    const qsizetype cross = text.indexOf(QChar(0x00D7));
    if (cross < 0)
        return false;
    width = text.left(cross);
    height = text.mid(cross + 1);
    return true;
}

int DpiIndex(int dpi)
{
    // The nearest entry is meant to win, so 203 gives entry 0, which DpiOfIndex turns into 200,
    // not back into 203.
    if (dpi < 245)
        return 0;
    return dpi < 345 ? 1 : 2;
}

int DpiOfIndex(int index)
{
    static constexpr int dpis[] = { 200, 300, 600 };
    return dpis[std::clamp(index, 0, 2)];
}

bool PaperWiderThanHead(const PageAttribBlock& page)
{
    // Exactly 115 mm passes. A PageDir other than 0 or 1 never warns.
    if (page.PageDir == 0)
        return page.PageSizeWidthPI > kWidestPaper;
    if (page.PageDir == 1)
        return page.PageSizeHeightPI > kWidestPaper;
    return false;
}

} // namespace pellanor
