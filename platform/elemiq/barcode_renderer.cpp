#include "platform/elemiq/barcode_renderer.h"

#include <QByteArray>

#include <algorithm>

namespace pellanor::elemiq {

void RenderBarcode(QPainter& painter, const CodebarAttribBlock& record, const QString& content, QSizeF frameMm)
{
    const double module = record.BarWidth > 0.05f ? record.BarWidth : 0.25;
    const QByteArray bits = content.isEmpty() ? QByteArrayLiteral("\xA5") : content.toUtf8();
    const int modules = std::max(1, static_cast<int>(frameMm.width() / module));
    for (int i = 0; i < modules; ++i) {
        const auto byte = static_cast<unsigned char>(bits.at((i / 8) % bits.size()));
        // Start and end with a bar so the placeholder shows its extent.
        const bool bar = i == 0 || i == modules - 1 || ((byte >> (i % 8)) & 1);
        if (bar)
            painter.fillRect(QRectF(i * module, 0, module, frameMm.height()), Qt::black);
    }
}

} // namespace pellanor::elemiq
