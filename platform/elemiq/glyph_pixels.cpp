#include "platform/elemiq/glyph_pixels.h"

#include "platform/elemiq/text_layout.h"

#include <QImage>
#include <QPaintEngine>
#include <QRawFont>
#include <QRect>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pellanor::elemiq {

QImage* PlainImageOf(QPainter& painter)
{
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || painter.hasClipping()
        || !painter.paintEngine()->systemClip().isEmpty() || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || painter.pen().brush().style() != Qt::SolidPattern)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
            && format != QImage::Format_ARGB32_Premultiplied)
        || !image->isDetached())
        return nullptr;
    return image;
}

QRgb* LineAt(QImage& image, int y)
{
    return reinterpret_cast<QRgb*>(image.bits() + y * image.bytesPerLine());
}

namespace {

// Pixels around the glyphs' outlines the drawing is checked to leave alone:
// smoothing reaches one pixel past an outline, the rounding of a glyph's
// position another.
constexpr int kMarginPixels = 3;
// Lines whose drawing covers more pixels are always drawn through Qt.
constexpr int kMaxAreaPixels = 1 << 16;
constexpr std::size_t kMaxKeptLines = 8;

// What decides the pixels Qt blends the runs into, besides the runs and the
// pixels under them.
struct State {
    QTransform device; // compared exactly
    double originX = 0, originY = 0; // the runs' origin; a QPointF would compare fuzzily
    QImage::Format format = QImage::Format_Invalid;
    QPainter::RenderHints hints;
    quint64 pen = 0; // its colour
    bool operator==(const State&) const = default;
};

struct KeptDrawing {
    QByteArray line;
    State state;
    bool tried = false; // the drawing at this state was looked at
    bool kept = false; // and is held below
    QRect area; // device pixels the drawing may change, within the image
    std::vector<QRgb> before; // the area's pixels before the drawing
    QRect changed; // the pixels within the area the drawing changed
    std::vector<QRgb> after; // those pixels after it
};

// Where the runs' glyphs lie, in the runs' coordinates.
QRectF InkBounds(const QList<QGlyphRun>& runs)
{
    QRectF ink;
    for (const QGlyphRun& run : runs) {
        ink |= run.boundingRect();
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            ink |= font.boundingRect(glyphs[i]).translated(positions[i]);
    }
    return ink;
}

std::vector<QRgb> Copy(QImage& image, const QRect& area)
{
    std::vector<QRgb> pixels;
    pixels.reserve(static_cast<std::size_t>(area.width()) * area.height());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* line = LineAt(image, y) + area.left();
        pixels.insert(pixels.end(), line, line + area.width());
    }
    return pixels;
}

bool Holds(QImage& image, const QRect& area, const std::vector<QRgb>& pixels)
{
    const std::size_t bytes = static_cast<std::size_t>(area.width()) * sizeof(QRgb);
    const QRgb* expected = pixels.data();
    for (int y = area.top(); y <= area.bottom(); ++y, expected += area.width()) {
        if (std::memcmp(LineAt(image, y) + area.left(), expected, bytes) != 0)
            return false;
    }
    return true;
}

// The smallest rectangle holding every pixel of the area that differs from
// `before`; empty when none does.
QRect ChangedWithin(QImage& image, const QRect& area, const std::vector<QRgb>& before)
{
    QRect changed;
    const QRgb* old = before.data();
    for (int y = area.top(); y <= area.bottom(); ++y, old += area.width()) {
        const QRgb* line = LineAt(image, y) + area.left();
        int first = 0;
        while (first < area.width() && line[first] == old[first])
            ++first;
        if (first == area.width())
            continue;
        int last = area.width() - 1;
        while (line[last] == old[last])
            --last;
        changed |= QRect(area.left() + first, y, last - first + 1, 1);
    }
    return changed;
}

// Whether the changed pixels keep off the area's sides that lie within the
// image (`wanted` is the area before the image's edges cut it): then the
// drawing stayed inside the area.
bool StaysInside(const QRect& changed, const QRect& area, const QRect& wanted)
{
    return changed.isEmpty()
        || ((area.left() != wanted.left() || changed.left() > area.left())
            && (area.right() != wanted.right() || changed.right() < area.right())
            && (area.top() != wanted.top() || changed.top() > area.top())
            && (area.bottom() != wanted.bottom() || changed.bottom() < area.bottom()));
}

void DrawThroughQt(QPainter& painter, const QList<QGlyphRun>& runs, QPointF origin)
{
    for (const QGlyphRun& run : runs)
        painter.drawGlyphRun(origin, run);
}

// Draws the runs through Qt, having a look at what that changes: when it
// stays within the pixels around their glyphs, keeps those pixels as they
// were before and after.
void DrawAndKeep(KeptDrawing& kept, QImage& image, QPainter& painter, const QList<QGlyphRun>& runs, QPointF origin)
{
    kept.tried = true;
    // Glyph outlines lie within their metrics, up to a rounding at the
    // runs' own scale.
    const double unit = std::sqrt(std::abs(kept.state.device.determinant()));
    const int margin = kMarginPixels + static_cast<int>(std::ceil(2 * unit));
    const QRect wanted = kept.state.device.mapRect(InkBounds(runs).translated(origin))
                             .toAlignedRect()
                             .adjusted(-margin, -margin, margin, margin);
    // Qt draws nothing outside the image.
    const QRect area = wanted & image.rect();
    if (area.isEmpty() || static_cast<qint64>(area.width()) * area.height() > kMaxAreaPixels) {
        DrawThroughQt(painter, runs, origin);
        return;
    }
    std::vector<QRgb> before = Copy(image, area);
    DrawThroughQt(painter, runs, origin);
    const QRect changed = ChangedWithin(image, area, before);
    if (!StaysInside(changed, area, wanted))
        return;
    kept.area = area;
    kept.before = std::move(before);
    kept.changed = changed;
    kept.after = Copy(image, changed);
    kept.kept = true;
}

void PutBack(QImage& image, const KeptDrawing& kept)
{
    const QRect& changed = kept.changed;
    const std::size_t bytes = static_cast<std::size_t>(changed.width()) * sizeof(QRgb);
    const QRgb* pixels = kept.after.data();
    for (int y = changed.top(); y <= changed.bottom(); ++y, pixels += changed.width())
        std::memcpy(LineAt(image, y) + changed.left(), pixels, bytes);
}

} // namespace

void DrawKeptGlyphs(QPainter& painter, const QByteArray& line, const QList<QGlyphRun>& runs, QPointF origin)
{
    QImage* image = PlainImageOf(painter);
    if (!image) {
        DrawThroughQt(painter, runs, origin);
        return;
    }
    // The last drawn last; all dropped when the fonts on offer change.
    thread_local std::vector<KeptDrawing> drawings;
    thread_local unsigned keptAt = 0;
    if (const unsigned changes = FontChanges(); changes != keptAt) {
        drawings.clear();
        keptAt = changes;
    }
    const State state { painter.deviceTransform(), origin.x(), origin.y(), image->format(), painter.renderHints(),
        painter.pen().color().rgba64() };
    const auto found = std::find_if(
        drawings.begin(), drawings.end(), [&](const KeptDrawing& drawing) { return drawing.line == line; });
    if (found == drawings.end() || !(found->state == state)) {
        // A line drawn once only (a new serial number on every label) is
        // not looked at: only its drawing again at the same state is.
        if (found != drawings.end())
            drawings.erase(found);
        else if (drawings.size() >= kMaxKeptLines)
            drawings.erase(drawings.begin());
        KeptDrawing& added = drawings.emplace_back();
        added.line = line;
        added.state = state;
        DrawThroughQt(painter, runs, origin);
        return;
    }
    std::rotate(found, found + 1, drawings.end());
    KeptDrawing& kept = drawings.back();
    if (kept.kept && Holds(*image, kept.area, kept.before))
        PutBack(*image, kept);
    else if (kept.tried)
        DrawThroughQt(painter, runs, origin);
    else
        DrawAndKeep(kept, *image, painter, runs, origin);
}

} // namespace pellanor::elemiq
