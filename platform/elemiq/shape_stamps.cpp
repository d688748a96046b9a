#include "platform/elemiq/shape_stamps.h"

#include "platform/elemiq/glyph_pixels.h"

#include <QImage>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pellanor::elemiq {

namespace {

constexpr std::size_t kMaxKeptShapes = 16;
// More fills than a box or an ellipse has (its inside and its outline) are
// filled through Qt.
constexpr std::size_t kMaxFills = 4;
// Shapes whose stamp would cover more pixels are filled through Qt.
constexpr qint64 kMaxStampPixels = qint64(1) << 20;
// Pixels a stamp keeps clear around the paths' control points: a fill that
// set one of them would have been cut at the stamp's edge.
constexpr int kStampMargin = 2;
// Moves beyond this are not taken for whole pixels.
constexpr double kMaxMove = 1 << 24;

// A point of the paths, or after each path a mark with its fill rule:
// compared exactly, as QPainterPath compares fuzzily.
struct PathPoint {
    double x = 0;
    double y = 0;
    int type = 0;
    bool operator==(const PathPoint&) const = default;
};

// Pixels [x, x + length) of line y that fill number `fill` sets.
struct Run {
    int y = 0;
    int x = 0;
    int length = 0;
    int fill = 0;
};

struct KeptShape {
    std::vector<PathPoint> points;
    double scaleX = 0;
    double scaleY = 0;
    bool tried = false; // a stamp was tried
    bool stamped = false; // and is held below
    QRect bounds; // the stamp's pixels for the shape at a move of 0, 0
    std::vector<Run> runs;
};

void PointsOf(std::span<const ShapeFill> fills, std::vector<PathPoint>* points)
{
    points->clear();
    for (const ShapeFill& fill : fills) {
        for (int i = 0; i < fill.path.elementCount(); ++i) {
            const QPainterPath::Element element = fill.path.elementAt(i);
            points->push_back({ element.x, element.y, static_cast<int>(element.type) });
        }
        points->push_back({ 0, 0, -1 - static_cast<int>(fill.path.fillRule()) });
    }
}

void FillThroughQt(QPainter& painter, std::span<const ShapeFill> fills)
{
    for (const ShapeFill& fill : fills)
        painter.fillPath(fill.path, fill.color);
}

bool IsWholeMove(double move)
{
    return std::abs(move) <= kMaxMove && std::floor(move) == move;
}

// Colours Qt writes into a pixel as they are, whatever was there.
bool AllOpaque(std::span<const ShapeFill> fills)
{
    return std::all_of(fills.begin(), fills.end(),
        [](const ShapeFill& fill) { return fill.color.spec() == QColor::Rgb && fill.color.alpha() == 255; });
}

// Fills the paths through Qt into a clear image, with the stamp's corner
// moved to its top-left, and keeps the pixels each fill left as runs. False
// when the stamp would be too large or a fill reached its edge.
bool MakeStamp(KeptShape& kept, std::span<const ShapeFill> fills)
{
    const QTransform scale = QTransform::fromScale(kept.scaleX, kept.scaleY);
    QRectF reach;
    for (const ShapeFill& fill : fills)
        reach |= scale.mapRect(fill.path.controlPointRect());
    if (!(std::abs(reach.left()) < kMaxMove && std::abs(reach.right()) < kMaxMove && std::abs(reach.top()) < kMaxMove
            && std::abs(reach.bottom()) < kMaxMove))
        return false;
    const QRect bounds = reach.toAlignedRect().adjusted(-kStampMargin, -kStampMargin, kStampMargin, kStampMargin);
    if (qint64(bounds.width()) * bounds.height() > kMaxStampPixels)
        return false;
    QImage stamp(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    if (stamp.isNull())
        return false;
    stamp.fill(0);
    {
        QPainter painter(&stamp);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setTransform(QTransform(kept.scaleX, 0, 0, kept.scaleY, -bounds.left(), -bounds.top()));
        for (std::size_t i = 0; i < fills.size(); ++i)
            painter.fillPath(fills[i].path, QColor(static_cast<int>(i) + 1, 0, 0)); // fill i as red i + 1
    }
    std::vector<Run> runs;
    const int width = stamp.width();
    for (int y = 0; y < stamp.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(stamp.constScanLine(y));
        for (int x = 0; x < width;) {
            const QRgb pixel = line[x];
            int end = x + 1;
            while (end < width && line[end] == pixel)
                ++end;
            if (pixel != 0) {
                if (y == 0 || y == stamp.height() - 1 || x == 0 || end == width)
                    return false;
                runs.push_back({ y + bounds.top(), x + bounds.left(), end - x, qRed(pixel) - 1 });
            }
            x = end;
        }
    }
    kept.bounds = bounds;
    kept.runs = std::move(runs);
    return true;
}

thread_local unsigned long filledFromStamps = 0;

// Qt cuts what it fills at the image's edges, pixel by pixel: so are the runs.
void PutStamp(QImage& image, const KeptShape& kept, QPoint move, std::span<const ShapeFill> fills)
{
    QRgb colors[kMaxFills] = {};
    for (std::size_t i = 0; i < fills.size(); ++i)
        colors[i] = fills[i].color.rgba();
    const int width = image.width();
    const int height = image.height();
    for (const Run& run : kept.runs) {
        const int y = run.y + move.y();
        const int from = std::max(run.x + move.x(), 0);
        const int to = std::min(run.x + move.x() + run.length, width);
        if (y >= 0 && y < height && from < to)
            std::fill(LineAt(image, y) + from, LineAt(image, y) + to, colors[run.fill]);
    }
    ++filledFromStamps;
}

} // namespace

void FillShapesStamped(QPainter& painter, std::span<const ShapeFill> fills)
{
    QImage* image = PlainImageOf(painter);
    const QTransform device = painter.deviceTransform();
    if (!image || painter.testRenderHint(QPainter::Antialiasing) || fills.empty() || fills.size() > kMaxFills
        || device.type() > QTransform::TxScale || !IsWholeMove(device.dx()) || !IsWholeMove(device.dy())
        || !AllOpaque(fills)) {
        FillThroughQt(painter, fills);
        return;
    }
    thread_local std::vector<KeptShape> shapes; // the last filled last
    thread_local std::vector<PathPoint> points;
    PointsOf(fills, &points);
    const auto found = std::find_if(shapes.begin(), shapes.end(), [&](const KeptShape& shape) {
        return shape.scaleX == device.m11() && shape.scaleY == device.m22() && shape.points == points;
    });
    if (found == shapes.end()) {
        // A shape filled once only is not stamped: only its second filling is.
        if (shapes.size() >= kMaxKeptShapes)
            shapes.erase(shapes.begin());
        KeptShape& added = shapes.emplace_back();
        added.points = points;
        added.scaleX = device.m11();
        added.scaleY = device.m22();
        FillThroughQt(painter, fills);
        return;
    }
    std::rotate(found, found + 1, shapes.end());
    KeptShape& kept = shapes.back();
    if (!kept.tried) {
        kept.tried = true;
        kept.stamped = MakeStamp(kept, fills);
    }
    const QPoint move(static_cast<int>(device.dx()), static_cast<int>(device.dy()));
    if (!kept.stamped) {
        FillThroughQt(painter, fills);
        return;
    }
    PutStamp(*image, kept, move, fills);
}

unsigned long ShapesFilledFromStamps()
{
    return filledFromStamps;
}

} // namespace pellanor::elemiq
