/*
 * Paints the program's pictures at run time with QPainter on a square, transparent QImage. Blank
 * makes the canvas; DrawLabel, DrawBars and DrawPlus are shared parts that the icon functions
 * combine. Positions and sizes are fractions of the side length, so a drawing keeps its
 * proportions at another size. Shapes are laid back to front, since later ones cover earlier ones.
 * The helpers change the painter's pen and brush without restoring them, so what a caller draws
 * next uses theirs unless it sets its own.
 */
#include "app/program_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace pellanor {

namespace {

const QColor kInk(30, 60, 120);
const QColor kPaper(250, 250, 245);
const QColor kAccent(40, 140, 220);

QImage Blank(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without the fill, the parts no shape covers would
    // show garbage instead of transparency.
    image.fill(Qt::transparent);
    return image;
}

// A label on its backing: a rounded sheet with a notch at the top.
void DrawLabel(QPainter& painter, const QRectF& rect)
{
    painter.setPen(QPen(kInk, rect.width() / 24));
    painter.setBrush(kPaper);
    painter.drawRoundedRect(rect, rect.width() / 10, rect.width() / 10);
    painter.setBrush(kInk);
    // The dot is a tenth of the label's width across, centred one and a half diameters below the
    // top edge: a label 60 wide gets a dot 6 across, 9 down.
    const double hole = rect.width() / 10;
    painter.drawEllipse(QPointF(rect.center().x(), rect.top() + hole * 1.5), hole / 2, hole / 2);
}

// Bars of a barcode across the lower part of rect.
void DrawBars(QPainter& painter, const QRectF& rect)
{
    static constexpr int kWidths[] = { 2, 1, 1, 3, 1, 2, 1, 1, 2, 3, 1, 1, 2, 1 };
    double units = 0;
    for (int width : kWidths)
        units += width + 1;
    // The widths add up to 22 and the 14 gaps bring that to 36 units. The last gap counts too, so
    // the bars stop one unit short of the right edge: in a rect 72 wide a unit is 2 and the bars
    // end at 70.
    const double unit = rect.width() / units;
    double x = rect.left();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    for (int width : kWidths) {
        painter.drawRect(QRectF(x, rect.top(), width * unit, rect.height()));
        x += (width + 1) * unit;
    }
}

void DrawPlus(QPainter& painter, QPointF centre, double radius)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 170, 80));
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QPen(Qt::white, radius / 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre - QPointF(radius / 2, 0), centre + QPointF(radius / 2, 0));
    painter.drawLine(centre - QPointF(0, radius / 2), centre + QPointF(0, radius / 2));
}

QImage NewLabel(int size)
{
    QImage image = Blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    DrawLabel(painter, QRectF(s * 0.12, s * 0.08, s * 0.62, s * 0.8));
    DrawBars(painter, QRectF(s * 0.2, s * 0.45, s * 0.46, s * 0.25));
    DrawPlus(painter, QPointF(s * 0.74, s * 0.74), s * 0.17);
    return image;
}

QImage OpenLabel(int size)
{
    QImage image = Blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    painter.setPen(QPen(kInk, s / 40));
    // The folder's back with its tab, a label sticking out, the front flap.
    QPainterPath back;
    back.moveTo(s * 0.08, s * 0.85);
    back.lineTo(s * 0.08, s * 0.2);
    back.lineTo(s * 0.38, s * 0.2);
    back.lineTo(s * 0.45, s * 0.3);
    back.lineTo(s * 0.9, s * 0.3);
    back.lineTo(s * 0.9, s * 0.85);
    back.closeSubpath();
    painter.setBrush(QColor(230, 180, 60));
    painter.drawPath(back);
    // Goes between back and flap: its top at 0.12 s stands out above the folder, and the flap,
    // from 0.45 s down, hides its lower end.
    DrawLabel(painter, QRectF(s * 0.3, s * 0.12, s * 0.4, s * 0.5));
    QPainterPath front;
    front.moveTo(s * 0.08, s * 0.85);
    front.lineTo(s * 0.2, s * 0.45);
    front.lineTo(s * 0.98, s * 0.45);
    front.lineTo(s * 0.9, s * 0.85);
    front.closeSubpath();
    // Needed because DrawLabel left the ink brush set. Its pen stays in use, so the flap's outline
    // is s/60 wide (0.4 s / 24), not the back's s/40.
    painter.setBrush(QColor(245, 200, 80));
    painter.drawPath(front);
    return image;
}

QImage Quit(int size)
{
    QImage image = Blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 60, 50));
    painter.drawEllipse(QPointF(s / 2, s / 2), s * 0.42, s * 0.42);
    // The power sign: an open ring with a bar through its gap.
    painter.setPen(QPen(Qt::white, s * 0.08, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF ring(s * 0.3, s * 0.3, s * 0.4, s * 0.4);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. From
    // 120 degrees over 300 the arc ends at 60, which leaves the gap centred on the top, where the
    // bar goes.
    painter.drawArc(ring, 120 * 16, 300 * 16);
    painter.drawLine(QPointF(s / 2, s * 0.22), QPointF(s / 2, s * 0.5));
    return image;
}

QImage PrintTemplate(int size)
{
    QImage image = Blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    DrawLabel(painter, QRectF(s * 0.15, s * 0.08, s * 0.7, s * 0.84));
    // Fields to fill: dashed boxes.
    painter.setPen(QPen(kAccent, s / 60, Qt::DashLine));
    // Without this the boxes would be filled with the ink DrawLabel left as brush.
    painter.setBrush(Qt::NoBrush);
    for (int row = 0; row < 3; ++row)
        painter.drawRect(QRectF(s * 0.25, s * (0.3 + row * 0.18), s * 0.5, s * 0.11));
    return image;
}

} // namespace

QImage ProgramIcon(int size)
{
    QImage image = Blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAccent);
    painter.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.18, s * 0.18);
    DrawLabel(painter, QRectF(s * 0.2, s * 0.14, s * 0.6, s * 0.72));
    DrawBars(painter, QRectF(s * 0.28, s * 0.42, s * 0.44, s * 0.3));
    return image;
}

QImage WelcomeIcon(int bitmapId)
{
    switch (bitmapId) {
    case 497: return OpenLabel(128);
    case 498: return NewLabel(128);
    case 499: return Quit(128);
    case 501: return PrintTemplate(256);
    default: return {};
    }
}

} // namespace pellanor
