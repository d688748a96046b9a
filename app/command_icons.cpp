#include "app/command_icons.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

namespace pellanor {

namespace {

QPixmap DrawSymbol(const QString& symbol, QColor ink)
{
    constexpr int kSize = 40;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(symbol == QLatin1String("B"));
    font.setItalic(symbol == QLatin1String("I"));
    font.setUnderline(symbol == QLatin1String("U"));
    // Longer symbols get a smaller size so that they fit the button.
    font.setPixelSize(symbol.size() <= 1 ? 26 : symbol.size() <= 3 ? 16 : 12);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, symbol);
    return pixmap;
}

} // namespace

QIcon CommandIcon(const QString& symbol)
{
    QIcon icon;
    icon.addPixmap(DrawSymbol(symbol, QColor(30, 60, 120)), QIcon::Normal);
    icon.addPixmap(DrawSymbol(symbol, QColor(160, 160, 160)), QIcon::Disabled);
    return icon;
}

} // namespace pellanor
