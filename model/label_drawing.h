#pragma once
// Drawing a label without a window: its page pictures and its fixed part.
// The print job draws them under the components of each page; the label
// files and the open-label dialog show the fixed part as a preview.
#include "model/label_model.h"

#include <QImage>
#include <QPainter>

namespace pellanor {

// The label's page pictures at dotsPerMm: the background picture within its
// margins, then the left and right laces repeated down the label.
void DrawPageBackground(const CLabelModel& label, QPainter& painter, int dotsPerMm);
// The fixed part of a label (background picture and every component that is
// not printed as a variable) at dotsPerMm, on white: one label cell,
// trunc(PageSizeWidth) x trunc(PageSizeHeight) millimetres, or the whole
// sheet (LabelSizeWidth x LabelSizeHeight, truncated the same way) when the
// page has several cells and MultiLabel is 1.
QImage RenderFixedImage(CLabelModel& label, int dotsPerMm);
// The size of that image.
QSize FixedImageSize(const PageAttribBlock& page, int dotsPerMm);
// The same drawn onto image, which is white and of that size (it may be a
// place in a larger image).
void DrawFixedImage(CLabelModel& label, QImage& image, int dotsPerMm);

} // namespace pellanor
