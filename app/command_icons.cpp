/*
 * Builds the button pictures, taking each from the icon theme if it has one of the wanted names
 * and painting a symbol text otherwise. UseIconTheme sets the search path, theme and fallback that
 * CommandIcon then looks names up in, so it has to run first. Painted pictures come in a normal
 * and a disabled version, both 40 pixels square.
 */
#include "app/command_icons.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

namespace pellanor {

namespace {

constexpr int kSize = 40;
const QColor kInk(30, 60, 120);
const QColor kDisabledInk(160, 160, 160);

QPixmap DrawSymbol(const QString& symbol, QColor ink)
{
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

// The theme's picture with the badge on a light patch in its lower right
// corner, so that it reads on any picture.
QPixmap WithBadge(const QIcon& themed, const QString& badge, QIcon::Mode mode, QColor ink)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The mode alters the theme's picture; ink colours only the badge.
    themed.paint(&painter, QRect(0, 0, kSize, kSize), Qt::AlignCenter, mode);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    // Two pixels of margin at each side, flush with the lower right corner: a badge measuring 16
    // by 15 gets a patch 20 wide and 15 high at (20, 25).
    const QRectF patch(kSize - metrics.horizontalAdvance(badge) - 4, kSize - metrics.height(),
        metrics.horizontalAdvance(badge) + 4, metrics.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawRoundedRect(patch, 3, 3);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(patch, Qt::AlignCenter, badge);
    return pixmap;
}

} // namespace

void UseIconTheme()
{
    // The folder the packaged theme is installed in, even when the data
    // folders of the session do not name it.
    const QString systemIcons = QStringLiteral("/usr/share/icons");
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(systemIcons) && QDir(systemIcons).exists()) {
        paths.append(systemIcons);
        QIcon::setThemeSearchPaths(paths);
    }
    const QString desktopTheme = QIcon::themeName();
    // After a first call the name is already Adwaita, so a repeated call changes nothing here.
    if (desktopTheme.isEmpty() || desktopTheme == QLatin1String("hicolor"))
        QIcon::setThemeName(QLatin1String(kPackagedIconTheme));
    QIcon::setFallbackThemeName(QLatin1String(kPackagedIconTheme));
}

QIcon CommandIcon(const QString& themeNames, const QString& badge, const QString& symbol)
{
    for (const QString& name : themeNames.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!QIcon::hasThemeIcon(name))
            continue;
        const QIcon themed = QIcon::fromTheme(name);
        if (badge.isEmpty())
            return themed;
        QIcon icon;
        icon.addPixmap(WithBadge(themed, badge, QIcon::Normal, kInk), QIcon::Normal);
        icon.addPixmap(WithBadge(themed, badge, QIcon::Disabled, kDisabledInk), QIcon::Disabled);
        return icon;
    }
    // Reached with no theme names or none found. The badge is not drawn here, so the rotation
    // symbols need their angle in the text, as in "↺90".
    QIcon icon;
    icon.addPixmap(DrawSymbol(symbol, kInk), QIcon::Normal);
    icon.addPixmap(DrawSymbol(symbol, kDisabledInk), QIcon::Disabled);
    return icon;
}

} // namespace pellanor
