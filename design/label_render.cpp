#include "design/label_render.h"

#include <QPainter>
#include <QPen>

namespace pellanor {

namespace {

void DrawBackdrop(QPainter& painter, const RenderSnapshot& snapshot)
{
    const QRect fill(QPoint(0, 0), snapshot.clientSize);
    switch (snapshot.backdrop) {
    case ViewBackdrop::PrintTemplate: painter.fillRect(fill, QColor(130, 130, 100)); break;
    case ViewBackdrop::CurrentOfMany:
        painter.fillRect(fill, QColor(200, 100, 50));
        painter.fillRect(fill.adjusted(3, 3, -3, -3), QColor(100, 100, 100));
        break;
    case ViewBackdrop::Plain: painter.fillRect(fill, QColor(100, 100, 100)); break;
    }
}

void DrawPaper(QPainter& painter, const RenderSnapshot& snapshot)
{
    painter.setPen(Qt::NoPen);
    for (const PaperArea& area : snapshot.paper) {
        painter.setBrush(area.color);
        if (area.radius > 0)
            painter.drawRoundedRect(area.rect, area.radius / 2.0, area.radius / 2.0);
        else
            painter.drawRect(area.rect);
    }
    painter.setBrush(Qt::NoBrush);
    for (elemiq::ComponentHandle layer : snapshot.layers)
        elemiq::QVZ_Draw(layer, &painter, snapshot.pixelsPerMmX, snapshot.pixelsPerMmY);
}

void DrawGrid(QPainter& painter, const RenderSnapshot& snapshot)
{
    const float scale = snapshot.pixelsPerMmX;
    if (!(scale > 0.0f))
        return;
    const int columns = static_cast<int>(snapshot.labelRect.width() / scale);
    const int rows = static_cast<int>(snapshot.labelRect.height() / scale);
    painter.setPen(QPen(Qt::black, 0));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            painter.drawPoint(static_cast<int>(column * scale), static_cast<int>(row * scale));
    }
}

void DrawOrderNumbers(QPainter& painter, const RenderSnapshot& snapshot)
{
    if (snapshot.orderNumbers.empty())
        return;
    QFont font = painter.font();
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(kOrderNumberColor);
    const QFontMetrics metrics(font);
    for (const OrderNumber& order : snapshot.orderNumbers) {
        // The number's cell starts at the component's top-left corner.
        painter.drawText(order.position + QPoint(0, metrics.ascent()), QString::number(order.number));
    }
}

} // namespace

QImage RenderLabelFrame(const RenderSnapshot& snapshot)
{
    if (snapshot.clientSize.isEmpty())
        return {};
    QImage frame(snapshot.clientSize, QImage::Format_RGB32);
    QPainter painter(&frame);
    DrawBackdrop(painter, snapshot);
    painter.translate(snapshot.labelOffset);
    DrawPaper(painter, snapshot);
    if (snapshot.showGrid)
        DrawGrid(painter, snapshot);
    for (elemiq::ComponentHandle component : snapshot.components)
        elemiq::QVZ_Draw(component, &painter, snapshot.pixelsPerMmX, snapshot.pixelsPerMmY);
    DrawOrderNumbers(painter, snapshot);
    if (snapshot.band) {
        painter.setPen(QPen(kBandColor, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(snapshot.band->normalized());
    }
    painter.end();
    return frame;
}

} // namespace pellanor
