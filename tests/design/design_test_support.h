#pragma once
// Helpers of the design surface tests: a shown view of a known client size,
// page records and picture bytes.
#include "design/label_view.h"

#include <QColor>
#include <QImage>

#include <memory>
#include <vector>

namespace design_test {

// A shown view whose client area is exactly clientSize (no scroll bars).
std::unique_ptr<pellanor::CLabelView> MakeView(QSize clientSize = { 800, 600 });
// PNG bytes of a picture of one colour.
std::vector<std::uint8_t> PngBytes(QColor color, QSize size = { 20, 20 });
QColor Pixel(const QImage& image, QPoint point);

} // namespace design_test
