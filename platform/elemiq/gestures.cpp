// Hit tests and gestures: picking, handles, moving, stretching, turning and
// the frame fields set directly.
#include "platform/elemiq/elemiq.h"

#include "platform/elemiq/engine_internal.h"
#include "platform/elemiq/render.h"
#include "platform/elemiq/text_layout.h"

#include <numbers>

namespace pellanor::elemiq {

namespace {

QPointF LabelPointMm(const Component& c, int x, int y)
{
    // The scales are pixels per millimetre, one for each axis.
    return QPointF(x / static_cast<double>(c.scaleX), y / static_cast<double>(c.scaleY));
}

QRectF BoundingBoxMm(const Component& c)
{
    // Taken from the shown frame, so the box follows a gesture before it is committed.
    return c.shown.boundingBox();
}

// The frame of a line whose moving end follows the pointer; kept at 45-degree
// steps when asked.
Frame LineWithEnd(QPointF fixed, QPointF moving, bool fixedIsStart, double thickness, double fallbackAngle, bool keep)
{
    // With both points equal there is no direction to snap, so the line is left at zero length.
    if (keep && moving != fixed) {
        const double direction = SnappedAngle(DirectionOf(fixed, moving), 45);
        const QPointF unit(std::cos(direction), -std::sin(direction));
        const QPointF offset = moving - fixed;
        // The pointer is projected onto the snapped direction, so the end stays level with it.
        // From (0, 0) to (10, -8) is about 39 degrees, snapped to 45; the length is about 12.73
        // and the end lands on (9, -9).
        const double length = std::max(0.0, offset.x() * unit.x() + offset.y() * unit.y());
        moving = fixed + unit * length;
    }
    // The points are passed in start-to-end order whichever end moves, or the line's angle would
    // flip by half a turn.
    return fixedIsStart ? LineFrame(fixed, moving, thickness, fallbackAngle)
                        : LineFrame(moving, fixed, thickness, fallbackAngle);
}

bool KeepsProportions(const Component& c)
{
    // Circles and pictures with LockXY set keep their proportions even when the caller does not
    // ask for it.
    if (const auto* ellipse = std::get_if<EllipseAttribBlock>(&c.record))
        return ellipse->Circle != 0;
    if (const auto* picture = std::get_if<PictureAttribBlock>(&c.record))
        return picture->LockXY != 0;
    return false;
}

void StretchFrame(Component& c, int handleNumber, QPointF press, QPointF pointer, bool keep)
{
    // Work starts from the committed frame and the whole way from press to pointer, so repeated
    // calls in one drag do not add up. Only the shown state and pending change here;
    // QVZ_MoveFinish writes the record. A handle number the kind does not offer changes nothing.
    const Frame base = FrameOfRecord(c);
    const QPointF delta = pointer - press;
    if (c.kind == KIND_LINE) {
        const auto side = LineHandleSide(handleNumber);
        if (!side)
            return;
        const bool movingStart = side->x < 0;
        // The end opposite the grabbed one is the fixed point: handle 1 drags the start, handle 3
        // the end.
        const QPointF fixed = movingStart ? LineEnd(base) : LineStart(base);
        const QPointF moving = (movingStart ? LineStart(base) : LineEnd(base)) + delta;
        c.shown = LineWithEnd(fixed, moving, !movingStart, base.height, base.angle, keep);
        c.pending = true;
        return;
    }
    if (handleNumber == kRotationHandle) {
        const QPointF centre(base.cx, base.cy);
        // A point on the centre has no direction to measure a turn by.
        if (pointer == centre || press == centre)
            return;
        // The frame turns by the change of direction since the press, so it does not jump when the
        // handle is grabbed off its middle. From 10 degrees, a press at 90 and a pointer at 112
        // give 32, or 30 with snapping.
        double angle = base.angle + DirectionOf(centre, pointer) - DirectionOf(centre, press);
        if (keep)
            angle = SnappedAngle(angle, 15);
        c.shown = base;
        c.shown.angle = NormalizedAngle(angle);
        c.pending = true;
        return;
    }
    const auto side = BoxHandleSide(handleNumber);
    if (!side)
        return;
    // The drag is turned into the frame's own axes, so a handle of a turned frame still pulls
    // along its width or height.
    const QPointF local = base.toLocal(delta);
    // These are divisors for the ratios below, so a frame of no width or height is raised to the
    // minimum first.
    const double baseWidth = std::max<double>(base.width, kMinimumSizeMm);
    const double baseHeight = std::max<double>(base.height, kMinimumSizeMm);
    // The side's sign makes pulling outwards grow the frame: the left handle of a 40 mm frame
    // dragged 5 mm left gives 40 + (-1)(-5) = 45. A side of 0 leaves that size alone.
    double width = base.width + side->x * local.x();
    double height = base.height + side->y * local.y();
    if (auto* text = std::get_if<TextAttribBlock>(&c.record)) {
        // A text is stretched by its font size, not freely. An edge handle uses its own axis, a
        // corner the larger ratio: 40 x 10 pulled to 50 x 11 gives 1.25, so 12 points become 15.
        const double ratio = side->x == 0 ? height / baseHeight
            : side->y == 0                ? width / baseWidth
                                          : std::max(width / baseWidth, height / baseHeight);
        // Dragging past the opposite side makes the ratio negative, and the clamp then leaves 1
        // point. The record keeps its size until the gesture is finished.
        c.shownFontSize = std::clamp(text->FontSize * ratio, kMinFontPoints, kMaxFontPoints);
        // The frame is measured from the layout at the new size, so it fits the text rather than
        // the pointer.
        const QSizeF size = TextFrameSize(c.layout, c.shownFontSize);
        width = size.width();
        height = size.height();
    } else {
        // Other kinds stop at the minimum size instead of turning inside out.
        width = std::max<double>(width, kMinimumSizeMm);
        height = std::max<double>(height, kMinimumSizeMm);
        // Only corner handles keep proportions; an edge handle still changes one size. The larger
        // factor wins: 40 x 20 pulled to 50 x 22 becomes 50 x 25.
        if ((keep || KeepsProportions(c)) && side->x != 0 && side->y != 0) {
            const double factor = std::max(width / baseWidth, height / baseHeight);
            width = baseWidth * factor;
            height = baseHeight * factor;
        }
    }
    c.shown = ResizedKeepingOpposite(base, *side, width, height);
    c.pending = true;
}

} // namespace

int QVZ_PointInSelf(ComponentHandle handle, int x, int y)
{
    return Query(handle, 0, [&](const Component& c) {
        const Frame& f = c.shown;
        // The point is brought into the frame's own axes about its centre, so a turned frame is
        // tested as its own rectangle and not by its bounding box.
        const QPointF local = f.toLocal(LabelPointMm(c, x, y) - QPointF(f.cx, f.cy));
        // The smaller scale has the larger pixel in millimetres, so the tolerance is at least the
        // wanted pixels on both axes. At 4 and 8 pixels per millimetre a pixel counts as 0.25 mm.
        const double pixelMm = 1.0 / std::min(c.scaleX, c.scaleY);
        const double tolerance = kHitTolerancePixels * pixelMm;
        // A thin line stays easy to hit: 0.2 mm thick at 10 pixels per millimetre, it answers
        // within 0.3 mm of its axis instead of 0.1.
        const double halfHeight
            = c.kind == KIND_LINE ? std::max(f.height / 2, kLineHitPixels * pixelMm) : f.height / 2 + tolerance;
        return std::abs(local.x()) <= f.width / 2 + tolerance && std::abs(local.y()) <= halfHeight ? 1 : 0;
    });
}

int QVZ_PointInFocus(ComponentHandle handle, int x, int y)
{
    return Query(handle, kNoHandle, [&](const Component& c) {
        // Handles can be hit only while the component is selected.
        if (c.selection == 0)
            return kNoHandle;
        // Where handles of a small frame overlap, the first in this order wins.
        for (int number : kHandleNumbers) {
            const auto side = HandleSideOf(c, number);
            if (!side)
                continue;
            const QPointF mm = HandlePointMm(c, *side);
            const double hx = WholePixels(mm.x() * c.scaleX);
            const double hy = WholePixels(mm.y() * c.scaleY);
            if (std::abs(x - hx) <= kHandleHalfSize && std::abs(y - hy) <= kHandleHalfSize)
                return number;
        }
        return kNoHandle;
    });
}

std::optional<QPointF> QVZ_GetHandlePosition(ComponentHandle handle, int handleNumber)
{
    return Query(handle, std::optional<QPointF>(), [&](const Component& c) -> std::optional<QPointF> {
        // Unlike the hit test, this does not ask for a selection, and the position is not rounded
        // to whole pixels.
        const auto side = HandleSideOf(c, handleNumber);
        if (!side)
            return std::nullopt;
        const QPointF mm = HandlePointMm(c, *side);
        return QPointF(mm.x() * c.scaleX, mm.y() * c.scaleY);
    });
}

int QVZ_SelfInRect(ComponentHandle handle, const QRect& rect)
{
    return Query(handle, 0, [&](const Component& c) {
        // The rectangle may have been dragged up or to the left, so its edges are put in order
        // first.
        const double left = std::min(rect.left(), rect.right());
        const double right = std::max(rect.left(), rect.right());
        const double top = std::min(rect.top(), rect.bottom());
        const double bottom = std::max(rect.top(), rect.bottom());
        const QRectF box = BoundingBoxMm(c);
        // The whole bounding box has to lie inside; a component that only crosses the rectangle's
        // edge does not count.
        const bool inside = box.left() * c.scaleX >= left && box.right() * c.scaleX <= right
            && box.top() * c.scaleY >= top && box.bottom() * c.scaleY <= bottom;
        return inside ? 1 : 0;
    });
}

QRect QVZ_GetCrisisRect(ComponentHandle handle)
{
    return Query(handle, QRect(), [](const Component& c) {
        const QRectF box = BoundingBoxMm(c);
        // Rotation leaves float noise; an edge within a thousandth of a pixel
        // of a whole pixel is on it.
        // A far-off frame is cut at the edge of the int range.
        const auto snap = [](double v) { return std::abs(v - std::round(v)) < 1e-3 ? std::round(v) : v; };
        // Edges round outwards so the rectangle covers partly touched pixels. Without the snap, an
        // edge at 120.0004 would go up to 121.
        const auto low = [&](double v) { return WholePixels(std::floor(snap(v))); };
        const auto high = [&](double v) { return WholePixels(std::ceil(snap(v))); };
        // QRect's right and bottom are the last pixels inside, hence the -1: edges at 10 and 20
        // give 10 to 19, a width of 10.
        return QRect(QPoint(low(box.left() * c.scaleX), low(box.top() * c.scaleY)),
            QPoint(high(box.right() * c.scaleX) - 1, high(box.bottom() * c.scaleY) - 1));
    });
}

QRectF QVZ_GetCrisisRectMm(ComponentHandle handle)
{
    return Query(handle, QRectF(), [](const Component& c) { return BoundingBoxMm(c); });
}

void QVZ_MoveTo(ComponentHandle handle, float x, float y)
{
    if (!Finite(x) || !Finite(y))
        return;
    x = WithinReach(x);
    y = WithinReach(y);
    Edit(handle, [&](Component& c) {
        const Frame frame = FrameOfRecord(c);
        // The point moved to (x, y) is a line's start, and for other kinds the top-left corner as
        // it is before the frame is turned about its centre.
        const QPointF topLeft
            = c.kind == KIND_LINE ? LineStart(frame) : QPointF(frame.cx - frame.width / 2, frame.cy - frame.height / 2);
        CommitAndShow(c, frame.movedBy(x - topLeft.x(), y - topLeft.y()));
    });
}

void QVZ_Moving(ComponentHandle handle, float dx, float dy)
{
    if (!Finite(dx) || !Finite(dy))
        return;
    Edit(handle, [&](Component& c) {
        // Going back to the record first makes dx and dy the distance since the gesture began:
        // calls with 3 and then 5 end at 5 mm, not 8.
        ShowRecord(c);
        c.shown = c.shown.movedBy(dx, dy);
        c.pending = true;
    });
}

void QVZ_MoveFinish(ComponentHandle handle)
{
    Edit(handle, [](Component& c) {
        // Without an open gesture there is nothing to commit.
        if (!c.pending)
            return;
        if (auto* text = std::get_if<TextAttribBlock>(&c.record)) {
            const Frame shown = c.shown;
            // The size and the frame go into the record before the layout, because Relayout keeps
            // the top-left corner of the frame it finds.
            SetTextFontSize(*text, c.shownFontSize);
            CommitFrame(c, shown);
            Relayout(c);
            return;
        }
        auto* codebar = std::get_if<CodebarAttribBlock>(&c.record);
        // The tolerance absorbs the rounding between the record's float and the shown double, so a
        // plain move leaves the module width alone. Without a symbol there are no columns to
        // divide by.
        if (codebar && c.barcode && std::abs(c.shown.width - codebar->Common.Width) > 1e-4) {
            // Stretching a barcode changes its module width; the frame then
            // follows the symbol again.
            const Frame shown = c.shown;
            // 50 mm over 100 columns gives modules of 0.5 mm.
            codebar->BarWidth = static_cast<float>(shown.width / c.barcode->columns);
            CommitFrame(c, shown);
            FitBarcodeFrame(c);
            return;
        }
        CommitAndShow(c, c.shown);
    });
}

void QVZ_Stretch(
    ComponentHandle handle, int handleNumber, float pressX, float pressY, float x, float y, int keepProportions)
{
    if (!Finite(pressX) || !Finite(pressY) || !Finite(x) || !Finite(y))
        return;
    Edit(handle, [&](Component& c) {
        // Each call starts again from the committed state, so the press point must stay the same
        // throughout a drag.
        ShowRecord(c);
        StretchFrame(c, handleNumber, QPointF(pressX, pressY), QPointF(x, y), keepProportions != 0);
    });
}

void QVZ_SetNextPoint(ComponentHandle handle, float x, float y, int keepProportions)
{
    if (!Finite(x) || !Finite(y))
        return;
    Edit(handle, [&](Component& c) {
        const Frame frame = FrameOfRecord(c);
        if (c.kind == KIND_LINE) {
            // A line keeps its start and only its end follows the point; this is committed at
            // once, with no gesture to finish.
            CommitAndShow(
                c, LineWithEnd(LineStart(frame), QPointF(x, y), true, frame.height, frame.angle, keepProportions != 0));
            return;
        }
        if (c.kind != KIND_BOX && c.kind != KIND_ELLIPSE)
            return;
        double dx = x - c.firstPoint.x();
        double dy = y - c.firstPoint.y();
        if (keepProportions) {
            // The larger distance is used for both axes and each keeps its sign: (-30, 20) becomes
            // (-30, 30).
            const double side = std::max(std::abs(dx), std::abs(dy));
            dx = dx < 0 ? -side : side;
            dy = dy < 0 ? -side : side;
        }
        // A fresh frame has angle 0, so an earlier turn is not carried over.
        Frame next;
        next.width = std::max<double>(std::abs(dx), kMinimumSizeMm);
        next.height = std::max<double>(std::abs(dy), kMinimumSizeMm);
        // The smaller coordinate is the left edge whichever way the point lies: from 50 with dx
        // -30 the edge is 20 and the centre 35.
        next.cx = std::min(c.firstPoint.x(), c.firstPoint.x() + dx) + next.width / 2;
        next.cy = std::min(c.firstPoint.y(), c.firstPoint.y() + dy) + next.height / 2;
        CommitAndShow(c, next);
    });
}

void QVZ_ShiftVert(ComponentHandle handle, float mm)
{
    if (!Finite(mm))
        return;
    // The shift goes along x, positive to the right, and starts from the committed frame.
    Edit(handle, [&](Component& c) { CommitAndShow(c, FrameOfRecord(c).movedBy(mm, 0)); });
}

void QVZ_ShiftHori(ComponentHandle handle, float mm)
{
    if (!Finite(mm))
        return;
    // The shift goes along y, positive downwards.
    Edit(handle, [&](Component& c) { CommitAndShow(c, FrameOfRecord(c).movedBy(0, mm)); });
}

float QVZ_GetComponentAngle(ComponentHandle handle)
{
    return Query(handle, 0.0f, [](const Component& c) {
        // Rounded to a thousandth of a degree, so an angle set as 30 degrees
        // in radians reads back as 30 and not 29.99998.
        const double degrees = HeadOf(c.record).Angle * 180.0 / std::numbers::pi;
        return static_cast<float>(std::round(degrees * 1000) / 1000);
    });
}

void QVZ_SetComponentAngle(ComponentHandle handle, float radians)
{
    if (!Finite(radians))
        return;
    Edit(handle, [&](Component& c) {
        Frame frame = FrameOfRecord(c);
        // The centre stays where it is, so the frame turns in place.
        frame.angle = radians;
        CommitAndShow(c, frame);
    });
}

float QVZ_GetComponentLeft(ComponentHandle handle)
{
    // The record's value, which a gesture leaves unchanged until it is finished.
    return Query(handle, 0.0f, [](const Component& c) { return HeadOf(c.record).Left; });
}

float QVZ_GetComponentTop(ComponentHandle handle)
{
    return Query(handle, 0.0f, [](const Component& c) { return HeadOf(c.record).Top; });
}

namespace {

// Left, top, width or height set directly (background pictures); a line
// keeps its start point for a new length and moves whole for a new corner.
enum class FrameField { Left, Top, Width, Height };

void SetFrameField(ComponentHandle handle, FrameField field, float mm)
{
    if (!Finite(mm))
        return;
    mm = WithinReach(mm);
    Edit(handle, [&](Component& c) {
        if (c.kind == KIND_TEXT && (field == FrameField::Width || field == FrameField::Height))
            return; // a text's frame follows its content
        Frame frame = FrameOfRecord(c);
        // A negative size becomes 0.
        const double size = std::max(0.0f, mm);
        if (c.kind == KIND_LINE) {
            const QPointF start = LineStart(frame);
            switch (field) {
            case FrameField::Left: frame = frame.movedBy(mm - start.x(), 0); break;
            case FrameField::Top: frame = frame.movedBy(0, mm - start.y()); break;
            case FrameField::Width:
                // Naming the right side as the handle keeps the left one, the line's start, in
                // place while the length changes.
                frame = ResizedKeepingOpposite(frame, HandleSide { 1, 0 }, size, frame.height);
                break;
            // The thickness grows evenly about the axis, so both ends of the line stay put.
            case FrameField::Height: frame.height = size; break;
            }
            CommitAndShow(c, frame);
            return;
        }
        CommonHead& head = HeadOf(c.record);
        switch (field) {
        case FrameField::Left: head.Left = mm; break;
        case FrameField::Top: head.Top = mm; break;
        case FrameField::Width: head.Width = static_cast<float>(size); break;
        case FrameField::Height: head.Height = static_cast<float>(size); break;
        }
        // The frame is built again from the edited record, so the shown state takes up the new
        // field.
        CommitAndShow(c, FrameOfRecord(c));
    });
}

} // namespace

void QVZ_SetLeft(ComponentHandle handle, float mm)
{
    SetFrameField(handle, FrameField::Left, mm);
}
void QVZ_SetTop(ComponentHandle handle, float mm)
{
    SetFrameField(handle, FrameField::Top, mm);
}
// For a line this sets the length and QVZ_SetHeight the thickness; texts ignore both.
void QVZ_SetWidth(ComponentHandle handle, float mm)
{
    SetFrameField(handle, FrameField::Width, mm);
}
void QVZ_SetHeight(ComponentHandle handle, float mm)
{
    SetFrameField(handle, FrameField::Height, mm);
}

} // namespace pellanor::elemiq
