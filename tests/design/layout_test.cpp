// The label view's arithmetic as tables: fitting, zoom steps, paper areas and
// where page pictures sit.
#include "design/label_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pellanor;

namespace {

// Arguments go label size, cell size, rows and columns, then the MultiLabel flag. Each field not
// passed here stays zero from the {} initialiser, so a test has to set the paper sizes, margins
// and radius it depends on.
PageAttribBlock Sheet(float labelW, float labelH, float cellW, float cellH, int rows, int cols, int individual)
{
    PageAttribBlock page {};
    page.LabelSizeWidth = labelW;
    page.LabelSizeHeight = labelH;
    page.PageSizeWidth = cellW;
    page.PageSizeHeight = cellH;
    page.Rows = rows;
    page.Cols = cols;
    page.MultiLabel = individual;
    page.DPI = 203;
    return page;
}

struct FitCase {
    const char* name;
    PageAttribBlock page;
    QSizeF area;
    float zoom;
    std::optional<QRect> rect; // nothing: the label cannot be fitted
    float scaleX;
    float scaleY;
};

TEST(LabelLayout, FitsTheLabelIntoTheArea)
{
    // The fit keeps 10 pixels of the width and 20 of the height free, then takes the smaller
    // scale. For 72 x 76 mm in 800 x 600 that is min(790 / 72, 580 / 76) = 7.6316, so the width is
    // 549.47, cut to 549. Zoom multiplies the result: 7.9 at 0.5 gives 3.95. A 5 x 5 area has
    // nothing left after the margins and gives no fit, as do zero and NaN sizes.
    const FitCase cases[] = {
        { "height-bound", Sheet(72, 76, 72, 76, 1, 1, 0), { 800, 600 }, 1.0f, QRect(0, 0, 549, 580), 7.6316f, 7.6316f },
        { "width-bound", Sheet(100, 20, 100, 20, 1, 1, 0), { 800, 600 }, 1.0f, QRect(0, 0, 790, 158), 7.9f, 7.9f },
        { "zoomed", Sheet(100, 20, 100, 20, 1, 1, 0), { 800, 600 }, 0.5f, QRect(0, 0, 395, 79), 3.95f, 3.95f },
        // One cell of a sheet laid out as a whole: the canvas shows the cell.
        { "sheet, one cell", Sheet(100, 60, 30, 25, 2, 3, 0), { 800, 600 }, 1.0f, QRect(0, 0, 696, 580), 23.2f, 23.2f },
        { "sheet, every cell", Sheet(100, 60, 30, 25, 2, 3, 1), { 800, 600 }, 1.0f, QRect(0, 0, 790, 474), 7.9f, 7.9f },
        { "label size 0", Sheet(0, 0, 0, 0, 1, 1, 0), { 800, 600 }, 1.0f, std::nullopt, 0, 0 },
        { "label width 0", Sheet(0, 50, 0, 50, 1, 1, 0), { 800, 600 }, 1.0f, std::nullopt, 0, 0 },
        { "client 0 x 0", Sheet(72, 76, 72, 76, 1, 1, 0), { 0, 0 }, 1.0f, std::nullopt, 0, 0 },
        { "client 5 x 5", Sheet(72, 76, 72, 76, 1, 1, 0), { 5, 5 }, 1.0f, std::nullopt, 0, 0 },
        { "NaN label", Sheet(std::numeric_limits<float>::quiet_NaN(), 76, 72, 76, 1, 1, 0), { 800, 600 }, 1.0f,
            std::nullopt, 0, 0 },
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // LabelSizeMm picks what is fitted: the 30 x 25 cell when MultiLabel is 0 on a 2 x 3
        // sheet, the 100 x 60 sheet when it is 1.
        const std::optional<LabelFit> fit = FitLabel(LabelSizeMm(c.page), c.area, c.zoom);
        // Must be an ASSERT: the code below dereferences both optionals, so a mismatch has to end
        // the test here.
        ASSERT_EQ(fit.has_value(), c.rect.has_value());
        if (!fit)
            continue;
        EXPECT_EQ(fit->rect, *c.rect);
        EXPECT_NEAR(fit->pixelsPerMmX, c.scaleX, 0.001f);
        EXPECT_NEAR(fit->pixelsPerMmY, c.scaleY, 0.001f);
    }
}

TEST(LabelLayout, CentresTheLabelFromTheScrollPosition)
{
    // Half the free space is added to the scroll position, in whole pixels: (800 - 549) / 2 = 125
    // and (600 - 580) / 2 = 10.
    EXPECT_EQ(CenteredOrigin({ 2500, 1580 }, { 800, 600 }, { 549, 580 }), QPoint(2500 + 125, 1580 + 10));
    // A label wider than the area gets a negative origin, (100 - 300) / 2 = -100, so it overhangs
    // equally on both sides instead of sticking to the left edge.
    EXPECT_EQ(CenteredOrigin({ 0, 0 }, { 100, 100 }, { 300, 50 }), QPoint(-100, 25));
}

TEST(LabelLayout, ZoomSteps)
{
    // A step is 0.1 and the floor is 0.1: 0.15 would go to 0.05 and is held at 0.1. Zooming in
    // afterwards starts from the floor, giving 0.2, so the clamped steps are not remembered.
    EXPECT_FLOAT_EQ(ZoomedOut(0.15f), 0.1f);
    EXPECT_FLOAT_EQ(ZoomedOut(ZoomedOut(0.15f)), 0.1f);
    EXPECT_FLOAT_EQ(ZoomedIn(ZoomedOut(ZoomedOut(0.15f))), 0.2f);
    // Compared exactly: the step is expected to be taken in double and only then narrowed to
    // float.
    EXPECT_EQ(ZoomedIn(1.0f), static_cast<float>(1.0 + 0.1));
    EXPECT_EQ(ZoomedOut(1.0f), static_cast<float>(1.0 - 0.1));

    struct RectCase {
        int client, x1, x2;
        std::optional<float> zoom;
    };
    // The zoom is the client width over the dragged width, 1000 / 100 = 10, whichever corner came
    // first. A band without width or a client of width 0 gives no zoom, which avoids a division by
    // zero and a zoom of 0.
    const RectCase rects[] = {
        { 1000, 200, 300, 10.0f },
        { 1000, 300, 200, 10.0f },
        { 1000, 250, 250, std::nullopt },
        { 0, 0, 100, std::nullopt },
    };
    for (const RectCase& c : rects) {
        SCOPED_TRACE(c.x1);
        EXPECT_EQ(ZoomForRect(c.client, c.x1, c.x2), c.zoom);
    }
}

TEST(LabelLayout, PaperAreas)
{
    // Six white cells: gaps of 10 mm across two gaps and 10 mm down one.
    PageAttribBlock sheet = Sheet(100, 60, 30, 25, 2, 3, 1);
    std::vector<PaperArea> cells = PaperAreas(sheet, { 790, 474 }, 7.9f, 7.9f);
    ASSERT_EQ(cells.size(), 6u);
    // The gaps are cut to whole pixels first, 5 mm * 7.9 = 39.5 to 39 and 10 mm to 79, and the
    // cells share what remains: 712 / 3 = 237 wide and 395 / 2 = 197 high. Changing the order of
    // rounding would shift the later cells.
    const int colGap = 39, rowGap = 79, cellW = (790 - 2 * colGap) / 3, cellH = (474 - rowGap) / 2;
    EXPECT_EQ(cells[0].rect, QRect(0, 0, cellW, cellH));
    // The last cell is the bottom right one, at x = 2 * (237 + 39) = 552 and y = 197 + 79 = 276.
    EXPECT_EQ(cells[5].rect, QRect(2 * (cellW + colGap), cellH + rowGap, cellW, cellH));
    for (const PaperArea& cell : cells)
        EXPECT_EQ(cell.color, QColor(Qt::white));

    // The same sheet shown one cell at a time: one white area.
    sheet.MultiLabel = 0;
    cells = PaperAreas(sheet, { 696, 580 }, 23.2f, 23.2f);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].rect, QRect(0, 0, 696, 580));

    // Wide paper across: grey paper, the label centred on it; rounded corners.
    PageAttribBlock wide = Sheet(100, 50, 100, 50, 1, 1, 0);
    // The paper is 120 mm * 4 = 480 pixels wide and the label 400, which leaves 40 on either side.
    // The grey paper comes first in the list and the label second.
    wide.PageSizeWidthPI = 120;
    wide.PageDir = 0;
    wide.Radius = 2;
    const std::vector<PaperArea> paper = PaperAreas(wide, { 400, 200 }, 4.0f, 4.0f);
    ASSERT_EQ(paper.size(), 2u);
    EXPECT_EQ(paper[0].rect, QRect(0, 0, 480, 200));
    EXPECT_EQ(paper[0].color, kPaperGrey);
    EXPECT_EQ(paper[1].rect, QRect(40, 0, 400, 200));
    // 2 mm at 4 pixels per mm is 8 pixels; the area carries twice that.
    EXPECT_EQ(paper[1].radius, 16);

    // Wide paper down, only when the page runs that way.
    wide.PageDir = 1;
    // PageSizeHeightPI is still 0 here, and the wider paper across no longer counts once PageDir
    // is 1, so only the label's own area is left.
    EXPECT_EQ(PaperAreas(wide, { 400, 200 }, 4.0f, 4.0f).size(), 1u);
    wide.PageSizeHeightPI = 150;
    const std::vector<PaperArea> down = PaperAreas(wide, { 400, 200 }, 4.0f, 4.0f);
    ASSERT_EQ(down.size(), 2u);
    // 150 mm * 4 = 600 pixels high, so the 200 pixel label starts at (600 - 200) / 2 = 200.
    EXPECT_EQ(down[0].rect, QRect(0, 0, 400, 600));
    EXPECT_EQ(down[1].rect, QRect(0, 200, 400, 200));
}

TEST(LabelLayout, PagePicturePlacement)
{
    PageAttribBlock page = Sheet(72, 76, 72, 76, 1, 1, 0);
    // Every margin has a different value, so a mix-up of two sides changes a result in the table.
    page.BkImageLeftMargin = 2;
    page.BkImageRightMargin = 3;
    page.BkImageTopMargin = 4;
    page.BkImageBottomMargin = 5;
    page.LeftLaceMargin = 1.5f;
    page.LeftLaceWidth = 4;
    page.RightLaceWidth = 5;
    page.RightLaceMargin = 1;
    struct Case {
        int kind;
        float left, top, width, height;
        bool repeated;
        int repeatHeight;
    };
    // The background fills what the margins leave: 72 - 2 - 3 = 67 wide and 76 - 4 - 5 = 67 high.
    // A lace has height 0 and repeats down the 76 mm of the label instead. The right lace is
    // placed from the right side, 72 - 5 - 1 = 66.
    const Case cases[] = {
        { LAYER_BACKGROUND, 2, 4, 67, 67, false, 0 },
        { LAYER_LEFT_LACE, 1.5f, 0, 4, 0, true, 76 },
        { LAYER_RIGHT_LACE, 66, 0, 5, 0, true, 76 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const LayerPlacement placement = PlaceLayer(c.kind, page);
        EXPECT_FLOAT_EQ(placement.left, c.left);
        EXPECT_FLOAT_EQ(placement.top, c.top);
        EXPECT_FLOAT_EQ(placement.width, c.width);
        EXPECT_FLOAT_EQ(placement.height, c.height);
        EXPECT_EQ(placement.repeated, c.repeated);
        EXPECT_EQ(placement.repeatHeightMm, c.repeatHeight);
    }
}

} // namespace
