/*
 * Makes label views that are shown and fully drawn at a set client size, and encodes one-colour
 * pictures as PNG in memory, so the tests need no picture files.
 */
#include "design_test_support.h"

#include <QBuffer>
#include <QTest>

namespace design_test {

std::unique_ptr<pellanor::CLabelView> MakeView(QSize clientSize)
{
    auto view = std::make_unique<pellanor::CLabelView>();
    // Without scroll bars or a frame the viewport fills the widget, so resize sets the client size
    // itself.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFrameShape(QFrame::NoFrame);
    view->resize(clientSize);
    view->show();
    view->SetScrollPosition({ 2500, 1580 });
    view->WaitForFrames();
    return view;
}

std::vector<std::uint8_t> PngBytes(QColor color, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return { bytes.begin(), bytes.end() };
}

QColor Pixel(const QImage& image, QPoint point)
{
    return image.pixelColor(point);
}

} // namespace design_test
