#pragma once
// A line of glyph runs drawn again and again at the same spot (the readable
// line of a barcode, label after label) blends the same glyphs into the same
// pixels each time. Qt blends a glyph into each pixel by the glyph's coverage
// there, the pen and the pixel alone: so where the line is drawn again with
// the same painter state over the same pixels as before, the pixels Qt gave
// then are what it would give again, and are put back instead.
#include <QByteArray>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointF>

namespace pellanor::elemiq {

// Draws the runs with their origin at `origin` (painter coordinates),
// giving the very pixels painter.drawGlyphRun gives them. `line` names the
// runs: runs of the same name must be the same while the fonts on offer stay
// the same. Each thread keeps the drawings of the few lines it drew last.
void DrawKeptGlyphs(QPainter& painter, const QByteArray& line, const QList<QGlyphRun>& runs, QPointF origin);

// The image the painter draws on, where what Qt blends into a pixel depends
// on nothing but the painter's transform and hints, what is drawn and the
// pixel: a 32-bit image of its own, nothing clipped or made transparent, a
// plain pen. Null for any other device or state.
QImage* PlainImageOf(QPainter& painter);
// The pixels of line y of such an image.
QRgb* LineAt(QImage& image, int y);

} // namespace pellanor::elemiq
