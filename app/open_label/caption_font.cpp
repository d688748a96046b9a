/*
 * Lowers the pixel size from the requested height until the whole line fits, stopping at 6.
 */
#include "app/open_label/caption_font.h"

#include <QFontMetrics>

QFont CaptionFont(int cellHeight)
{
    QFont font(QStringLiteral("Arial"));
    int pixels = cellHeight;
    font.setPixelSize(pixels);
    while (pixels > 6 && QFontMetrics(font).height() > cellHeight)
        font.setPixelSize(--pixels);
    return font;
}
