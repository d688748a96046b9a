#pragma once
// A label holds many boxes and ellipses of one size, and Qt sets the same
// pixels for the same path wherever a move by whole pixels puts it: it cuts
// the path's curves into lines in the path's own units and only then maps
// them to the device. So a shape filled at a whole-pixel move is filled by
// Qt once into a stamp, runs of pixels, and later copies come from the
// stamp. Each thread keeps the stamps of the few shapes it filled last.
#include <QColor>
#include <QPainter>
#include <QPainterPath>

#include <span>

namespace pellanor::elemiq {

struct ShapeFill {
    QPainterPath path;
    QColor color;
};

// Fills each path in turn, as painter.fillPath(path, color) does, and sets
// the very pixels that does. Stamps are used on a plain 32-bit image without
// smoothing, clipping or transparency, for opaque colours, where the painter
// maps by a scale and a whole-pixel move; a shape is stamped when it is
// filled a second time.
void FillShapesStamped(QPainter& painter, std::span<const ShapeFill> fills);

// How many shapes this thread has filled from stamps (for tests).
unsigned long ShapesFilledFromStamps();

} // namespace pellanor::elemiq
