/*
 * Derives the label cell size and the dot density from a page record and fills in the record of a
 * new label. The constructor sets the sheet and the counts first, then has the cell size computed
 * from them.
 */
#include "common/records/page_attrib_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pellanor {

namespace {

constexpr int kDefaultDpi = 203;

// One cell along one direction of the sheet.
float CellLength(float sheet, float leadingMargin, float trailingMargin, std::int32_t count, float space)
{
    // The clamped count serves as divisor and gives the number of gaps, one fewer than the cells.
    // A 100 mm sheet with 2 mm margins and two cells 4 mm apart gives (100 - 2 - 2 - 4) / 2 = 46
    // mm.
    const std::int32_t cells = std::max<std::int32_t>(count, 1);
    return (sheet - leadingMargin - trailingMargin - static_cast<float>(cells - 1) * space) / static_cast<float>(cells);
}

} // namespace

void CalcPageSize(PageAttribBlock& page)
{
    page.PageSizeWidth = CellLength(page.LabelSizeWidth, page.LeftDis, page.RightDis, page.Cols, page.ColsSpace);
    page.PageSizeHeight = CellLength(page.LabelSizeHeight, page.TopDis, page.BottomDis, page.Rows, page.RowsSpace);
}

int PageDotsPerMm(const PageAttribBlock& page)
{
    const int dpi = page.DPI > 0 ? page.DPI : kDefaultDpi;
    // 203 / 25.4 is about 7.99 and gives 8; 300 gives 12 and 600 gives 24.
    return static_cast<int>(std::ceil(dpi / 25.4));
}

CPage::CPage()
{
    std::memset(&m_attrib, 0, sizeof m_attrib);
    m_attrib.LabelSizeWidth = 72.0f;
    m_attrib.LabelSizeHeight = 76.0f;
    m_attrib.DPI = kDefaultDpi;
    m_attrib.PageType = 1;
    m_attrib.Speed = 2;
    m_attrib.Density = 8;
    m_attrib.Rows = 1;
    m_attrib.Cols = 1;
    m_attrib.PageDir = 1;
    // Must come after the sheet size and counts are set. With zero margins and one cell, the
    // result equals the sheet, 72 x 76.
    CalcPageSize();
}

} // namespace pellanor
