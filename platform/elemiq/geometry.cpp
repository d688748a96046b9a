/*
 * Places, turns and resizes the centred frames that components are laid out with. Frame's two
 * rotations undo each other, and the corners, the bounding box, the line ends and resizing all
 * reach the label through pointAt. Angles count counter-clockwise while y grows downwards, so
 * DirectionOf flips the sign of y to agree with toLabel. No state is kept: results come back as
 * new values.
 */
#include "platform/elemiq/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellanor::elemiq {

QPointF Frame::toLabel(QPointF local) const
{
    // Counter-clockwise as seen with y downwards.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // At 90 degrees the vector (1, 0) becomes (0, -1), which points up on the label.
    return QPointF(local.x() * c + local.y() * s, -local.x() * s + local.y() * c);
}

QPointF Frame::toLocal(QPointF v) const
{
    // The inverse turn, for vectors only: a caller with a point subtracts the centre first.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return QPointF(v.x() * c - v.y() * s, v.x() * s + v.y() * c);
}

std::array<QPointF, 4> Frame::corners() const
{
    const double hw = width / 2;
    const double hh = height / 2;
    return { pointAt({ -hw, -hh }), pointAt({ hw, -hh }), pointAt({ hw, hh }), pointAt({ -hw, hh }) };
}

QRectF Frame::boundingBox() const
{
    // The corners are turned already, so their extremes are the box: 40 x 20 turned by 90 degrees
    // gives 20 x 40.
    const auto points = corners();
    double left = points[0].x(), right = left, top = points[0].y(), bottom = top;
    for (const QPointF& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

Frame Frame::movedBy(double dx, double dy) const
{
    Frame moved = *this;
    moved.cx += dx;
    moved.cy += dy;
    return moved;
}

std::optional<HandleSide> BoxHandleSide(int handleNumber)
{
    // Numbers run clockwise from the top middle; the top-left corner has none.
    switch (handleNumber) {
    case 1: return HandleSide { 0, -1 };
    case 2: return HandleSide { 1, -1 };
    case 3: return HandleSide { 1, 0 };
    case 4: return HandleSide { 1, 1 };
    case 5: return HandleSide { 0, 1 };
    case 6: return HandleSide { -1, 1 };
    case 7: return HandleSide { -1, 0 };
    default: return std::nullopt;
    }
}

std::optional<HandleSide> LineHandleSide(int handleNumber)
{
    switch (handleNumber) {
    case 1: return HandleSide { -1, 0 };
    case 3: return HandleSide { 1, 0 };
    default: return std::nullopt;
    }
}

Frame ResizedKeepingOpposite(const Frame& frame, HandleSide side, double width, double height)
{
    Frame resized = frame;
    resized.width = width;
    resized.height = height;
    // The centre moves by half the growth towards the handle. Widening 40 to 50 by the right
    // handle shifts it 5 along the frame, so the left edge stays at -20. A side of 0 grows evenly
    // both ways.
    const QPointF shift(side.x * (width - frame.width) / 2, side.y * (height - frame.height) / 2);
    const QPointF centre = frame.pointAt(shift);
    resized.cx = centre.x();
    resized.cy = centre.y();
    return resized;
}

double DirectionOf(QPointF from, QPointF to)
{
    return std::atan2(-(to.y() - from.y()), to.x() - from.x());
}

Frame LineFrame(QPointF start, QPointF end, double thickness, double fallbackAngle)
{
    Frame frame;
    frame.cx = (start.x() + end.x()) / 2;
    frame.cy = (start.y() + end.y()) / 2;
    frame.width = std::hypot(end.x() - start.x(), end.y() - start.y());
    frame.height = thickness;
    // A zero length has no direction; atan2 would answer 0 and lose the line's earlier angle.
    frame.angle = frame.width > 0 ? NormalizedAngle(DirectionOf(start, end)) : fallbackAngle;
    return frame;
}

QPointF LineStart(const Frame& frame)
{
    return frame.pointAt({ -frame.width / 2, 0 });
}

QPointF LineEnd(const Frame& frame)
{
    return frame.pointAt({ frame.width / 2, 0 });
}

double NormalizedAngle(double radians)
{
    const double turn = 2 * std::numbers::pi;
    // fmod keeps the sign, so -90 degrees stays -90 and the added turn makes it 270. A tiny
    // negative value can round up to a full turn, which the return maps to 0.
    double a = std::fmod(radians, turn);
    if (a < 0)
        a += turn;
    return a >= turn ? 0 : a + 0.0; // + 0.0 turns -0 into 0, so records compare equal
}

int WholePixels(double pixels)
{
    constexpr double kLimit = 1 << 30;
    return static_cast<int>(std::lround(std::clamp(pixels, -kLimit, kLimit)));
}

double SnappedAngle(double radians, double stepDegrees)
{
    const double step = stepDegrees * std::numbers::pi / 180;
    // The result is not normalized: 355 degrees in steps of 15 gives 360.
    return std::round(radians / step) * step;
}

} // namespace pellanor::elemiq
