/*
 * Works out the geometry for showing a label, without storing anything between calls. The page
 * record gives a size in millimetres, FitLabel turns such a size into pixels and a scale, and
 * PaperAreas uses pixels and scale to list the rectangles to paint. Sizes that cannot be laid out
 * give an empty result instead of an unusable scale.
 */
#include "design/label_layout.h"

#include <cmath>

namespace pellanor {

QSizeF LabelSizeMm(const PageAttribBlock& page)
{
    // On a sheet of several labels that is not shown as a whole, one cell counts as the label: 2
    // rows, 3 columns and MultiLabel 0 give the PageSize pair.
    if (page.Rows * page.Cols > 1 && page.MultiLabel != 1)
        return { page.PageSizeWidth, page.PageSizeHeight };
    return { page.LabelSizeWidth, page.LabelSizeHeight };
}

std::optional<LabelFit> FitLabel(QSizeF labelMm, QSizeF area, float zoom)
{
    const float w = static_cast<float>(labelMm.width());
    const float h = static_cast<float>(labelMm.height());
    if (!(w > 0.0f) || !(h > 0.0f) || !std::isfinite(w * h))
        return std::nullopt;
    const float areaWidth = static_cast<float>(area.width());
    const float areaHeight = static_cast<float>(area.height());
    const float labelAspect = w / h;
    float width = 0.0f;
    float height = 0.0f;
    // The side that runs out of room first sets the scale. A 100 x 50 mm label in 800 x 600 pixels
    // has aspect 2 against 1.33, so the width becomes 790 and the height 395, or 7.9 pixels per mm
    // both ways at zoom 1. An area height of 0 skips the division and takes the width branch.
    if (areaHeight > 0.0f && labelAspect < areaWidth / areaHeight) {
        height = areaHeight - 20.0f;
        width = labelAspect * height;
    } else {
        width = areaWidth - 10.0f;
        height = width / labelAspect;
    }
    width *= zoom;
    height *= zoom;
    // A scale of 0 or less would reach the mouse arithmetic, the rulers and
    // the engine; such an area keeps the last layout.
    if (!(width >= 1.0f) || !(height >= 1.0f) || !std::isfinite(width) || !std::isfinite(height) || width > 1.0e7f
        || height > 1.0e7f)
        return std::nullopt;
    LabelFit fit;
    fit.pixelsPerMmX = width / w;
    fit.pixelsPerMmY = height / h;
    fit.rect = QRect(0, 0, static_cast<int>(width), static_cast<int>(height));
    return fit;
}

QPoint CenteredOrigin(QPoint scroll, QSize client, QSize label)
{
    return { scroll.x() + (client.width() - label.width()) / 2, scroll.y() + (client.height() - label.height()) / 2 };
}

float ZoomedIn(float zoom)
{
    return static_cast<float>(static_cast<double>(zoom) + 0.1);
}

float ZoomedOut(float zoom)
{
    const float result = static_cast<float>(static_cast<double>(zoom) - 0.1);
    return result < kMinimumZoom ? kMinimumZoom : result;
}

std::optional<float> ZoomForRect(int clientWidth, int x1, int x2)
{
    const int span = std::abs(x2 - x1);
    if (span == 0 || clientWidth <= 0)
        return std::nullopt;
    // Only the width counts, and the corners may come in either order: 100 to 300 in an 800 pixel
    // client gives zoom 4.
    return static_cast<float>(clientWidth) / static_cast<float>(span);
}

std::vector<PaperArea> PaperAreas(
    const PageAttribBlock& page, QSize labelPixels, float pixelsPerMmX, float pixelsPerMmY)
{
    const int w = labelPixels.width();
    const int h = labelPixels.height();
    const int radius = static_cast<int>(page.Radius * 2.0f * pixelsPerMmX);
    std::vector<PaperArea> areas;
    if (page.PageSizeWidthPI > 108.0f && page.PageDir == 0 && page.LabelSizeWidth > 0.0f) {
        // With w 400, a label of 100 mm and paper of 120 mm, the paper is 480 pixels wide and the
        // label starts at 40. Grey comes first so that painting in list order keeps the white
        // label on top.
        const int paperWidth = static_cast<int>(w * page.PageSizeWidthPI / page.LabelSizeWidth);
        areas.push_back({ QRect(0, 0, paperWidth, h), kPaperGrey, radius });
        areas.push_back({ QRect((paperWidth - w) / 2, 0, w, h), Qt::white, radius });
        return areas;
    }
    if (page.PageSizeHeightPI > 108.0f && page.PageDir == 1 && page.LabelSizeHeight > 0.0f) {
        const int paperHeight = static_cast<int>(h * page.PageSizeHeightPI / page.LabelSizeHeight);
        areas.push_back({ QRect(0, 0, w, paperHeight), kPaperGrey, radius });
        areas.push_back({ QRect(0, (paperHeight - h) / 2, w, h), Qt::white, radius });
        return areas;
    }
    const int rows = page.MultiLabel == 1 ? std::max(page.Rows, 1) : 1;
    const int cols = page.MultiLabel == 1 ? std::max(page.Cols, 1) : 1;
    // Sheets come from files: no more cells than pixels to draw them in.
    if (rows * static_cast<long long>(cols) > static_cast<long long>(std::max(w, 1)) * std::max(h, 1))
        return { { QRect(0, 0, w, h), Qt::white, radius } };
    // What the cells leave over is shared among the gaps: 3 columns of 30 mm on 100 mm at 4 pixels
    // per mm give (100 - 90) * 4 / 2 = 20 pixels. With w 400 each cell is then (400 - 40) / 3 =
    // 120 wide. A single column skips the division by 0.
    const int colGap = cols > 1
        ? static_cast<int>((page.LabelSizeWidth - cols * page.PageSizeWidth) * pixelsPerMmX / (cols - 1))
        : 0;
    const int rowGap = rows > 1
        ? static_cast<int>((page.LabelSizeHeight - rows * page.PageSizeHeight) * pixelsPerMmY / (rows - 1))
        : 0;
    const int cellWidth = (w - (cols - 1) * colGap) / cols;
    const int cellHeight = (h - (rows - 1) * rowGap) / rows;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col)
            areas.push_back({ QRect(col * (cellWidth + colGap), row * (cellHeight + rowGap), cellWidth, cellHeight),
                Qt::white, radius });
    }
    return areas;
}

LayerPlacement PlaceLayer(int kind, const PageAttribBlock& page)
{
    LayerPlacement placement;
    switch (kind) {
    case LAYER_BACKGROUND:
        placement.left = page.BkImageLeftMargin;
        placement.top = page.BkImageTopMargin;
        placement.width = page.LabelSizeWidth - page.BkImageLeftMargin - page.BkImageRightMargin;
        placement.height = page.LabelSizeHeight - page.BkImageTopMargin - page.BkImageBottomMargin;
        break;
    case LAYER_LEFT_LACE:
        placement.left = page.LeftLaceMargin;
        placement.width = page.LeftLaceWidth;
        placement.repeated = true;
        break;
    case LAYER_RIGHT_LACE:
        // Measured back from the right edge: a page width of 100 with a lace of 10 and a margin of
        // 5 puts its left side at 85.
        placement.left = page.PageSizeWidth - page.RightLaceWidth - page.RightLaceMargin;
        placement.width = page.RightLaceWidth;
        placement.repeated = true;
        break;
    default: break;
    }
    if (placement.repeated)
        placement.repeatHeightMm = static_cast<int>(page.LabelSizeHeight);
    return placement;
}

} // namespace pellanor
