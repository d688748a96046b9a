#pragma once
// The geometry of a component as the engine works with it: a frame of
// width x height millimetres centred on (cx, cy), turned counter-clockwise
// (as seen, y downwards) by angle radians about its centre. A line is the
// frame of its length x thickness along its direction.
#include <QPointF>
#include <QRectF>

#include <array>
#include <optional>

namespace pellanor::elemiq {

struct Frame {
    double cx = 0;
    double cy = 0;
    double width = 0;
    double height = 0;
    double angle = 0; // radians

    // A vector in frame coordinates (x along the frame, y down it) turned
    // onto the label, and back.
    QPointF toLabel(QPointF local) const;
    QPointF toLocal(QPointF labelVector) const;
    // A point of the frame, in frame coordinates relative to the centre.
    QPointF pointAt(QPointF local) const { return QPointF(cx, cy) + toLabel(local); }
    std::array<QPointF, 4> corners() const; // top-left, top-right, bottom-right, bottom-left
    QRectF boundingBox() const;
    Frame movedBy(double dx, double dy) const;
};

// Where a handle sits on the frame, as a fraction of the half sizes: x -1
// left, 0 middle, +1 right; y -1 top, 0 middle, +1 bottom.
struct HandleSide {
    int x;
    int y;
};

// The handles a kind offers, in the numbering of the engine's header.
std::optional<HandleSide> BoxHandleSide(int handleNumber);
std::optional<HandleSide> LineHandleSide(int handleNumber);

// A frame resized to width x height with the side opposite the handle kept
// in place.
Frame ResizedKeepingOpposite(const Frame& frame, HandleSide side, double width, double height);

// Counter-clockwise direction of the vector from a to b, as seen.
double DirectionOf(QPointF from, QPointF to);

// A line's frame between two points; a zero-length line keeps fallbackAngle.
Frame LineFrame(QPointF start, QPointF end, double thickness, double fallbackAngle);
QPointF LineStart(const Frame& frame);
QPointF LineEnd(const Frame& frame);

double NormalizedAngle(double radians); // into [0, 2 pi)
// A coordinate rounded to whole pixels; a far-off one (a huge frame at a high
// zoom) stays at the edge of the int range instead of overflowing it.
int WholePixels(double pixels);
double SnappedAngle(double radians, double stepDegrees);

} // namespace pellanor::elemiq
