/*
 * Draws one label component at a time, from its shown frame and typed record, onto a screen or
 * printer painter. RenderComponent first moves the painter into the frame's own millimetres, then
 * hands over to the drawing function for the component's kind, which works from 0, 0 to the
 * frame's size and needs to know nothing of position or angle. Boxes and ellipses share one path
 * that turns fill and outline into filled shapes. The selection's frame and handles are drawn
 * apart from this, directly in pixels. ScreenPixels must stay in step with both: anything drawn
 * further out than before has to be added to the bounds it works out.
 */
#include "platform/elemiq/render.h"

#include "platform/elemiq/barcode_renderer.h"
#include "platform/elemiq/elemiq.h"
#include "platform/elemiq/shape_stamps.h"
#include "platform/elemiq/text_layout.h"

#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellanor::elemiq {

namespace {

// Reads red from the lowest byte, green from the next and blue from the third, and ignores the top
// byte: 0x00FF8000 gives red 0, green 128, blue 255. kNoColor has no special meaning here, so
// fills and backgrounds are tested for it before the call.
QColor ColorOf(std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

double Degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

// Turned by a quarter or three quarters of a turn.
bool IsOddQuarterTurn(double radians)
{
    // Half a turn gives 2 and is refused, three quarters give 3 and are accepted. The remainder
    // equals 1 only for quarters that are not negative, as -1 % 2 is -1 in C++.
    const double quarters = NormalizedAngle(radians) / (std::numbers::pi / 2);
    return std::abs(quarters - std::round(quarters)) < 1e-6 && std::lround(quarters) % 2 == 1;
}

// Sets the painter to frame coordinates in millimetres (top-left of the
// unrotated frame at 0, 0) and answers the frame's size. With snapping, the
// frame's edges and size fall on whole pixels, so shapes print exactly.
QSizeF EnterFrame(QPainter& painter, const Frame& frame, double sx, double sy, bool snap)
{
    double cx = frame.cx, cy = frame.cy, width = frame.width, height = frame.height;
    if (snap) {
        // Turned a quarter, the frame's width lies along the device's y: the
        // edges are put on whole pixels where they land.
        const bool upright = IsOddQuarterTurn(frame.angle);
        // With sx 8 and sy 12, a frame 10 mm wide covers 80 pixels when unturned but 120 when
        // turned a quarter, because its width then runs down the device.
        const double widthScale = upright ? sy : sx;
        const double heightScale = upright ? sx : sy;
        // At least one pixel, so that a very thin frame, such as a line of 0.05 mm at 8 pixels per
        // millimetre, does not round away to nothing.
        const double widthPx = std::max(1.0, std::round(width * widthScale));
        const double heightPx = std::max(1.0, std::round(height * heightScale));
        const double acrossPx = upright ? heightPx : widthPx;
        const double downPx = upright ? widthPx : heightPx;
        // The edge is rounded and not the centre, since an odd number of pixels needs its centre
        // on a half. With the centre at 50.3 and 5 pixels across, the left edge goes from 47.8 to
        // 48 and the centre becomes 50.5.
        const double leftPx = std::round(cx * sx - acrossPx / 2);
        const double topPx = std::round(cy * sy - downPx / 2);
        // Back to millimetres, so that the scaling below lands on the whole pixels just chosen.
        width = widthPx / widthScale;
        height = heightPx / heightScale;
        cx = (leftPx + acrossPx / 2) / sx;
        cy = (topPx + downPx / 2) / sy;
    }
    // Points pass through these steps in reverse: first moved so that the frame's centre is the
    // origin, then turned, then placed on the label, and scaled last. Turning before scaling keeps
    // the frame's corners square in millimetres even when sx and sy differ.
    painter.scale(sx, sy);
    painter.translate(cx, cy);
    // QPainter takes degrees and turns clockwise for positive ones, so a positive frame angle
    // shows counter-clockwise.
    painter.rotate(-Degrees(frame.angle));
    painter.translate(-width / 2, -height / 2);
    return QSizeF(width, height);
}

// The width of a pen in millimetres, made whole pixels along each axis.
QSizeF PenSize(double thicknessMm, double sx, double sy)
{
    // One pixel count from the mean of both scales, at least 1, is divided by each scale in turn.
    // For 0.3 mm at 8 by 12 pixels per millimetre that is 3 pixels: 0.375 mm across and 0.25 mm
    // down.
    const double pixels = std::max(1.0, std::round(thicknessMm * (sx + sy) / 2));
    return QSizeF(pixels / sx, pixels / sy);
}

enum class Outline { Rectangle, Ellipse };

// Qt cuts curves into lines in the path's own units before it maps them to
// the device; in millimetres that makes an ellipse thousands of sub-pixel
// lines. The screen fills the paths mapped to pixels first, where a curve
// takes a few dozen. Printed pixels are made as they always were, each shape
// of a size cut and filled by Qt once (shape_stamps.h).
void FillShapes(QPainter& painter, std::span<const ShapeFill> fills, Target target)
{
    if (target == Target::Printer) {
        FillShapesStamped(painter, fills);
        return;
    }
    // Has to be read before resetTransform clears it; the paths are then mapped by hand and filled
    // in device pixels.
    const QTransform toDevice = painter.combinedTransform();
    painter.save();
    painter.resetTransform();
    for (const ShapeFill& fill : fills)
        painter.fillPath(toDevice.map(fill.path), fill.color);
    painter.restore();
}

// A rectangle mapped to the device, when its edges fall on whole pixels
// there (within rounding): filling it as a path sets the very pixels that
// filling this rectangle sets.
std::optional<QRect> WholePixelRect(const QTransform& toDevice, const QRectF& rect)
{
    // QTransform's types are ordered, so this refuses rotation, shear and projection. A turned
    // rectangle would otherwise be replaced by its upright bounding box.
    if (toDevice.type() > QTransform::TxScale)
        return std::nullopt;
    const QRectF mapped = toDevice.mapRect(rect);
    int edges[4];
    const double exact[4] = { mapped.left(), mapped.top(), mapped.right(), mapped.bottom() };
    for (int i = 0; i < 4; ++i) {
        const double whole = std::round(exact[i]);
        // Written as a negated comparison so that NaN is refused as well. The limit of 1e9 keeps
        // the cast to int in range.
        if (!(std::abs(exact[i] - whole) < 1e-6) || std::abs(whole) > 1e9)
            return std::nullopt;
        edges[i] = static_cast<int>(whole);
    }
    // QRect takes its second corner as the last pixel inside, hence the -1: edges at 2 and 10
    // cover pixels 2 to 9.
    return QRect(QPoint(edges[0], edges[1]), QPoint(edges[2] - 1, edges[3] - 1));
}

// A square-cornered box on the screen whose edges fall on whole pixels: its
// outline is four rectangles and its inside one, filled without paths.
bool RenderBoxByRects(QPainter& painter, const QRectF& outer, const QRectF& inner, bool hasPen, std::int32_t lineColor,
    std::int32_t fillColor)
{
    // Both rectangles are worked out before anything is painted, so a false result leaves the
    // painter untouched and the caller can draw the same box with paths. An inner rectangle that
    // is not valid means the pen takes up the whole box.
    const QTransform toDevice = painter.combinedTransform();
    const std::optional<QRect> o = WholePixelRect(toDevice, outer);
    const std::optional<QRect> i = inner.isValid() ? WholePixelRect(toDevice, inner) : std::nullopt;
    if (!o || (inner.isValid() && !i))
        return false;
    painter.save();
    painter.resetTransform();
    // Without a pen the inner rectangle equals the outer one, so the fill still covers the whole
    // box.
    if (fillColor != kNoColor)
        painter.fillRect(i ? *i : *o, ColorOf(fillColor));
    if (hasPen) {
        const QColor color = ColorOf(lineColor);
        if (!i) {
            painter.fillRect(*o, color);
        } else {
            // The top and bottom strips take the full width, the side strips only the rows between
            // them, so no pixel is painted twice. With outer pixels 0 to 9 and inner 2 to 7, the
            // strips are rows 0-1, rows 8-9, and columns 0-1 and 8-9 of rows 2 to 7.
            painter.fillRect(QRect(QPoint(o->left(), o->top()), QPoint(o->right(), i->top() - 1)), color);
            painter.fillRect(QRect(QPoint(o->left(), i->bottom() + 1), QPoint(o->right(), o->bottom())), color);
            painter.fillRect(QRect(QPoint(o->left(), i->top()), QPoint(i->left() - 1, i->bottom())), color);
            painter.fillRect(QRect(QPoint(i->right() + 1, i->top()), QPoint(o->right(), i->bottom())), color);
        }
    }
    painter.restore();
    return true;
}

// The pen lies wholly inside the outer rectangle, so a thicker outline narrows the filled inside
// and never enlarges the shape. The outline is not stroked but filled, as the area between the
// outer and the inner shape.
void RenderOutlinedShape(QPainter& painter, QRectF outer, Outline outline, double radius, double thickness,
    std::int32_t lineColor, std::int32_t fillColor, double sx, double sy, Target target)
{
    const QSizeF pen = thickness > 0 ? PenSize(thickness, sx, sy) : QSizeF(0, 0);
    const QRectF inner = outer.adjusted(pen.width(), pen.height(), -pen.width(), -pen.height());
    if (target == Target::Screen && outline == Outline::Rectangle && radius <= 0
        && RenderBoxByRects(painter, outer, inner, thickness > 0, lineColor, fillColor))
        return;
    auto addShape = [&](QPainterPath& path, const QRectF& rect, double r) {
        if (outline == Outline::Ellipse)
            path.addEllipse(rect);
        else if (r > 0)
            path.addRoundedRect(rect, r, r);
        else
            path.addRect(rect);
    };
    // Room for at most the inside and the outline, in painting order. With neither, count stays 0
    // and nothing is filled.
    ShapeFill fills[2];
    std::size_t count = 0;
    if (fillColor != kNoColor) {
        // The inner corner radius shrinks by the pen so that the outline keeps its width around
        // the corner: radius 3 with a pen of 1 gives 2. Once the pen is as wide as the radius, the
        // inner corners are square.
        addShape(fills[count].path, inner.isValid() ? inner : outer, std::max(0.0, radius - pen.width()));
        fills[count++].color = ColorOf(fillColor);
    }
    if (thickness > 0) {
        QPainterPath& ring = fills[count].path;
        // Under the odd-even rule the area inside both shapes counts twice and stays open. When
        // the pen leaves no inside, the second shape is left out and the ring becomes a solid
        // shape.
        ring.setFillRule(Qt::OddEvenFill);
        addShape(ring, outer, radius);
        if (inner.isValid())
            addShape(ring, inner, std::max(0.0, radius - pen.width()));
        fills[count++].color = ColorOf(lineColor);
    }
    FillShapes(painter, std::span(fills, count), target);
}

// The frame is the line itself: its width is the length and its height the thickness. A solid line
// is filled as a rectangle, so it gets exactly the snapped pixels of the frame.
void RenderLine(QPainter& painter, const LineAttribBlock& record, QSizeF size)
{
    const QColor color = ColorOf(record.LineColor);
    if (record.VisualLine == LINE_SOLID) {
        painter.fillRect(QRectF(QPointF(0, 0), size), color);
        return;
    }
    // Flat caps keep the dashes from reaching past the frame's ends. Qt measures dash patterns in
    // pen widths, so a thicker line also has longer dashes and gaps.
    QPen pen(color, size.height(), Qt::SolidLine, Qt::FlatCap);
    switch (record.VisualLine) {
    case LINE_DOT: pen.setStyle(Qt::DotLine); break;
    case LINE_DASH_DOT: pen.setStyle(Qt::DashDotLine); break;
    // Styles not named above are drawn dashed too.
    default: pen.setStyle(Qt::DashLine); break;
    }
    painter.setPen(pen);
    // The pen spreads half its width to either side, so the line runs along the middle to fill the
    // frame's height.
    painter.drawLine(QPointF(0, size.height() / 2), QPointF(size.width(), size.height() / 2));
}

void RenderText(QPainter& painter, const Component& component, QSizeF size, Target target)
{
    const auto& record = std::get<TextAttribBlock>(component.record);
    const TextLayout& layout = component.layout;
    // Millimetres per layout unit. The layout is measured with the font at kTextReferencePixels
    // and only scaled here, so line widths and positions keep their proportions at every size and
    // resolution.
    const double unit = EmMillimetres(component.shownFontSize) / kTextReferencePixels;
    if (unit <= 0)
        return;
    // The background is filled before the painter is scaled, because size is in millimetres and
    // everything after the scaling is in layout units.
    const bool inverse = record.Style.Inverse != 0;
    if (inverse)
        painter.fillRect(QRectF(QPointF(0, 0), size), ColorOf(record.Common.FrontColor));
    else if (record.Common.BackgroundColor != kNoColor)
        painter.fillRect(QRectF(QPointF(0, 0), size), ColorOf(record.Common.BackgroundColor));

    painter.scale(unit, unit);
    // Together these map x to layout.width - x: in a layout 200 wide, a point at 50 lands at 150,
    // so the mirrored text stays within the same width.
    if (record.Style.Mirror) {
        painter.translate(layout.width, 0);
        painter.scale(-1, 1);
    }
    QColor textColor = ColorOf(record.Common.FrontColor);
    // Inverse text swaps the two colours; with no background colour to swap in, the letters are
    // white.
    if (inverse)
        textColor = record.Common.BackgroundColor != kNoColor ? ColorOf(record.Common.BackgroundColor) : Qt::white;
    painter.setPen(textColor);
    const QFont font = ReferenceFont(record);
    painter.setFont(font);
    // The share of a line's spare width that goes to its left. A line of 120 in a layout of 200
    // starts at 0, 40 or 80 for left, centre or right.
    const double alignShare = record.Style.HoriAlign == TEXT_ALIGN_CENTER ? 0.5
        : record.Style.HoriAlign == TEXT_ALIGN_RIGHT                      ? 1.0
                                                                          : 0.0;
    for (qsizetype i = 0; i < layout.lines.size(); ++i) {
        const double x = (layout.width - layout.lineWidths.value(i)) * alignShare;
        // The y of the baseline, not of the line's top, which is why the first line starts at the
        // ascent.
        const double y = static_cast<double>(i) * layout.lineSpacing + layout.ascent;
        // Printed texts are drawn as they always were.
        if (target == Target::Screen)
            DrawTextLine(painter, font, layout.lines.at(i), QPointF(x, y));
        else
            painter.drawText(QPointF(x, y), layout.lines.at(i));
    }
}

void RenderPicture(QPainter& painter, const Component& component, QSizeF size, Target target)
{
    const auto& record = std::get<PictureAttribBlock>(component.record);
    const QRectF frame(QPointF(0, 0), size);
    if (!component.image || component.image->isNull()) {
        // Nothing to print; on the screen a crossed frame marks the place.
        if (target == Target::Screen) {
            // A pen of width 0 is cosmetic in Qt: one pixel wide whatever the millimetre scaling.
            painter.setPen(QPen(Qt::gray, 0));
            painter.drawRect(frame);
            painter.drawLine(frame.topLeft(), frame.bottomRight());
            painter.drawLine(frame.topRight(), frame.bottomLeft());
        }
        return;
    }
    const bool mirrored = record.HoriMirror || record.VertMirror;
    const QImage flipped
        = mirrored ? component.image->mirrored(record.HoriMirror != 0, record.VertMirror != 0) : QImage();
    // The reference avoids a copy when nothing is mirrored; flipped has to stay in scope for as
    // long as image is used.
    const QImage& image = mirrored ? flipped : *component.image;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!record.Repeat) {
        painter.drawImage(frame, image);
        return;
    }
    // A tile is as wide as the frame and keeps the image's proportions: an image of 400 x 100 in a
    // frame 20 mm wide gives tiles 5 mm high.
    double tileHeight = size.width() * image.height() / std::max(1, image.width());
    if (!(tileHeight > 0))
        return;
    // Only the tiles that reach the device are drawn, and none thinner than
    // one of its pixels, however long the repeat or thin the image.
    const QTransform toDevice = painter.combinedTransform();
    // The length on the device of one millimetre down the frame, the direction in which the tiles
    // stack; taking both parts keeps it right for turned frames.
    const double pixelsPerMm = std::hypot(toDevice.m21(), toDevice.m22());
    if (!(pixelsPerMm > 0) || !painter.device())
        return;
    tileHeight = std::max(tileHeight, 1.0 / pixelsPerMm);
    const QRectF device(0, 0, painter.device()->width(), painter.device()->height());
    // The device's area brought back into frame millimetres. For a slanted frame this is a
    // bounding rectangle, so a few tiles beyond the edge may be included.
    const QRectF visible = toDevice.inverted().mapRect(device) & frame;
    if (visible.isEmpty())
        return;
    // Cuts off the part of the last tile that hangs over: in a frame 12 mm high, tiles of 5 mm
    // start at 0, 5 and 10, and the third is cut at 12. RenderComponent's restore takes the clip
    // away again.
    painter.setClipRect(frame, Qt::IntersectClip);
    const double first = std::floor(visible.top() / tileHeight);
    const double last = std::ceil(visible.bottom() / tileHeight);
    for (double tile = first; tile < last; ++tile)
        painter.drawImage(QRectF(0, tile * tileHeight, size.width(), tileHeight), image);
}

void RenderRfid(QPainter& painter, const Component& component, QSizeF size)
{
    const auto& record = std::get<RfidAttribBlock>(component.record);
    const QRectF frame(QPointF(0, 0), size);
    painter.setPen(QPen(Qt::darkGray, 0, Qt::DashLine));
    painter.drawRect(frame);
    QString label = QStringLiteral("RFID");
    if (record.ShowContent && !component.content.isEmpty())
        label += QStringLiteral(": ") + component.content;
    const QFont font = ReferenceFont(QString());
    // Sizes the label to 60% of the frame's height. A long label is not shrunk to the width but
    // cut by the clip below.
    const double unit = size.height() * 0.6 / kTextReferencePixels;
    if (unit <= 0)
        return;
    painter.save();
    painter.setClipRect(frame, Qt::IntersectClip);
    painter.scale(unit, unit);
    painter.setFont(font);
    painter.setPen(Qt::darkGray);
    // Dividing by unit expresses the whole frame in the scaled units, so that the label is centred
    // in it.
    painter.drawText(QRectF(0, 0, size.width() / unit, size.height() / unit), Qt::AlignCenter, label);
    painter.restore();
}

} // namespace

// Line and box handles are looked up separately, so one number may mean different places. An empty
// result means that the component has no such handle.
std::optional<HandleSide> HandleSideOf(const Component& component, int handleNumber)
{
    return component.kind == KIND_LINE ? LineHandleSide(handleNumber) : BoxHandleSide(handleNumber);
}

// The side holds signed shares of half the frame, measured from its centre: x = 1, y = 0 on a
// frame 40 mm wide is 20 mm from the centre along the width. pointAt then applies the frame's
// angle and position.
QPointF HandlePointMm(const Component& component, HandleSide side)
{
    const Frame& f = component.shown;
    return f.pointAt(QPointF(side.x * f.width / 2, side.y * f.height / 2));
}

// Save and restore enclose all changes to the painter, so the drawing functions may leave
// transforms, pens and clips behind.
void RenderComponent(QPainter& painter, const Component& component, double sx, double sy, Target target)
{
    if (component.kind == KIND_RFID && target == Target::Printer)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Text keeps its exact frame, as snapping would shift it by parts of a pixel; the other kinds
    // need whole-pixel edges to come out even.
    const bool snap = component.kind != KIND_TEXT;
    const QSizeF size = EnterFrame(painter, component.shown, sx, sy, snap);
    switch (component.kind) {
    case KIND_TEXT: RenderText(painter, component, size, target); break;
    case KIND_CODEBAR:
        // A barcode left empty (a blank field for this record) prints nothing;
        // the screen still marks its place.
        if (target == Target::Printer && component.content.isEmpty())
            break;
        RenderBarcode(painter, std::get<CodebarAttribBlock>(component.record), component.barcode.get(), size, sx, sy,
            target == Target::Printer);
        break;
    case KIND_LINE: RenderLine(painter, std::get<LineAttribBlock>(component.record), size); break;
    case KIND_BOX: {
        const auto& r = std::get<BoxAttribBlock>(component.record);
        RenderOutlinedShape(painter, QRectF(QPointF(0, 0), size), Outline::Rectangle, r.Radius, r.Thickness,
            r.LineColor, r.FillColor, sx, sy, target);
        break;
    }
    case KIND_ELLIPSE: {
        const auto& r = std::get<EllipseAttribBlock>(component.record);
        QRectF outer(QPointF(0, 0), size);
        if (r.Circle) {
            // The largest circle that fits, centred: in a frame of 30 x 20 the diameter is 20 and
            // the circle starts 5 from the left.
            const double d = std::min(size.width(), size.height());
            outer = QRectF((size.width() - d) / 2, (size.height() - d) / 2, d, d);
        }
        RenderOutlinedShape(painter, outer, Outline::Ellipse, 0, r.Thickness, r.LineColor, r.FillColor, sx, sy, target);
        break;
    }
    case KIND_PICTURE: RenderPicture(painter, component, size, target); break;
    case KIND_RFID: RenderRfid(painter, component, size); break;
    default: break;
    }
    painter.restore();
}

// Expects a painter in label pixels and converts millimetres itself, so the handles keep the same
// size in pixels at every zoom and stay upright on a turned component.
void RenderSelection(QPainter& painter, const Component& component, double sx, double sy)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const auto toPixels = [&](QPointF mm) { return QPointF(mm.x() * sx, mm.y() * sy); };
    const QColor frameColor(0, 120, 215);
    const QColor handleColor = component.selection == 1 ? QColor(220, 0, 0) : frameColor;
    // A line is marked by its handles alone.
    if (component.kind != KIND_LINE) {
        const auto corners = component.shown.corners();
        QPolygonF outline;
        for (const QPointF& corner : corners)
            outline << toPixels(corner);
        painter.setPen(QPen(frameColor, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(outline);
    }
    for (int number : kHandleNumbers) {
        const auto side = HandleSideOf(component, number);
        if (!side)
            continue;
        const QPointF centre = toPixels(HandlePointMm(component, *side));
        const QPoint c(WholePixels(centre.x()), WholePixels(centre.y()));
        const QRect square(c.x() - kHandleHalfSize, c.y() - kHandleHalfSize, 2 * kHandleHalfSize, 2 * kHandleHalfSize);
        painter.setPen(QPen(handleColor, 0));
        // On a line this number is an ordinary handle and is drawn as a square like the others.
        if (number == kRotationHandle && component.kind != KIND_LINE) {
            painter.setBrush(QColor(0, 170, 0));
            painter.drawEllipse(square);
        } else {
            painter.setBrush(Qt::white);
            painter.drawRect(square);
        }
    }
    painter.restore();
}

// Gathers what may be drawn as one rectangle along the unturned frame, widens it by the glyphs'
// reach, then turns its corners and takes the box around them. The result may be too large but
// must not be too small.
QRect ScreenPixels(const Component& component, double sx, double sy)
{
    const Frame& frame = component.shown;
    // What is drawn, in millimetres along the frame from its top-left corner,
    // and how far drawn glyphs may reach past their advances and lines.
    QRectF drawn(0, 0, frame.width, frame.height);
    double glyphReachMm = 0;
    if (component.kind == KIND_TEXT) {
        glyphReachMm = EmMillimetres(component.shownFontSize);
    } else if (component.kind == KIND_CODEBAR && component.barcode) {
        // The readable line may be wider than the symbol and sit anywhere
        // its offsets put it.
        const auto& record = std::get<CodebarAttribBlock>(component.record);
        // Laid out again with the height rounded to pixels, as EnterFrame's snapping does for an
        // upright frame.
        const BarcodeLayout layout
            = LayOutBarcode(record, *component.barcode, std::round(frame.height * sy), sx, sy, false);
        const auto toMm = [&](const QRectF& pixels) {
            return QRectF(pixels.x() / sx, pixels.y() / sy, pixels.width() / sx, pixels.height() / sy);
        };
        drawn |= toMm(layout.symbol);
        if (!layout.text.isEmpty()) {
            drawn |= toMm(layout.text);
            glyphReachMm = layout.fontPixels / sy;
        }
    }
    drawn.adjust(-glyphReachMm, -glyphReachMm, glyphReachMm, glyphReachMm);
    // The drawn area is measured from the frame's top-left corner but pointAt expects offsets from
    // its centre.
    const QPointF fromCentre(-frame.width / 2, -frame.height / 2);
    QPolygonF corners;
    for (const QPointF& corner : { drawn.topLeft(), drawn.topRight(), drawn.bottomRight(), drawn.bottomLeft() }) {
        const QPointF mm = frame.pointAt(corner + fromCentre);
        corners << QPointF(mm.x() * sx, mm.y() * sy);
    }
    // Frames put on whole pixels, pens and the selection's handles; no
    // rectangle reaches beyond what a device can have.
    const int slack = kHandleHalfSize + 3;
    constexpr int kReach = 1 << 28;
    // Clamped before the cast, because converting a double outside int's range is undefined. At 2
    // to the power 28, the width between both limits and the added slack still fit an int.
    const auto whole = [](double pixels) { return static_cast<int>(std::clamp(pixels, -1.0 * kReach, 1.0 * kReach)); };
    const QRectF box = corners.boundingRect();
    // The sum is not finite as soon as one edge is infinite or NaN; the answer is then the largest
    // rectangle, which errs towards covering too much.
    if (!std::isfinite(box.left() + box.top() + box.right() + box.bottom()))
        return QRect(QPoint(-kReach, -kReach), QPoint(kReach, kReach));
    return QRect(QPoint(whole(std::floor(box.left())) - slack, whole(std::floor(box.top())) - slack),
        QPoint(whole(std::ceil(box.right())) + slack, whole(std::ceil(box.bottom())) + slack));
}

} // namespace pellanor::elemiq
