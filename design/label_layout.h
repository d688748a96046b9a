#pragma once
// The arithmetic of the label view, without a window: the label's size on
// the canvas, fitting it into an area at a zoom, the centred origin, the zoom
// steps, the paper and label areas drawn under the components, and where the
// page pictures sit.
#include "common/records/page_attrib_block.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSizeF>

#include <optional>
#include <vector>

namespace pellanor {

// The size in mm the canvas shows: the whole sheet, or one cell of a sheet of
// several cells that is not laid out cell by cell.
QSizeF LabelSizeMm(const PageAttribBlock& page);

struct LabelFit {
    QRect rect; // (0, 0, width, height), sides truncated
    float pixelsPerMmX;
    float pixelsPerMmY;
};

// Fits a label of labelMm into an area of the given pixels at a zoom:
// height-bound with a 20 pixel margin when the label is narrower than the
// area, else width-bound with a 10 pixel margin. Nothing (the caller keeps
// its rectangle and scales) when the label has no size or the fitted width or
// height would be 0 or less, or not finite.
std::optional<LabelFit> FitLabel(QSizeF labelMm, QSizeF area, float zoom);

// The origin that centres a label rectangle in the client area.
QPoint CenteredOrigin(QPoint scroll, QSize client, QSize label);

inline constexpr float kMinimumZoom = 0.1f;
// The zoom steps: 0.1 added or taken in double precision, stored as a float;
// zooming out stops at 0.1.
float ZoomedIn(float zoom);
float ZoomedOut(float zoom);
// The zoom that shows a rectangle spanning x1 to x2 across the client width;
// nothing for a rectangle without width.
std::optional<float> ZoomForRect(int clientWidth, int x1, int x2);

// One rounded area of the paper, in label pixels; radius is the corner
// ellipse's width and height.
struct PaperArea {
    QRect rect;
    QColor color;
    int radius;
};
inline const QColor kPaperGrey(192, 192, 192);
// The paper and label areas of a page drawn in a label rectangle of
// labelPixels at the given scale, bottom first: wide paper in grey with the
// label in white on it, or the white label, or the white cells of a sheet.
std::vector<PaperArea> PaperAreas(
    const PageAttribBlock& page, QSize labelPixels, float pixelsPerMmX, float pixelsPerMmY);

// Where a page picture layer sits, in mm; repeated layers tile down to
// repeatHeightMm.
struct LayerPlacement {
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool repeated = false;
    int repeatHeightMm = 0;
};
enum BackgroundLayerKind : int {
    LAYER_BACKGROUND = 0,
    LAYER_LEFT_LACE = 1,
    LAYER_RIGHT_LACE = 2,
};
inline constexpr int kBackgroundLayerKinds = 3;
LayerPlacement PlaceLayer(int kind, const PageAttribBlock& page);

} // namespace pellanor
