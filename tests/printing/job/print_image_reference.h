#pragma once
// The first, plain implementation of the image reduction: one grey bin per
// pixel in floating point, one pixel at a time into the rows, one byte at a
// time through the row coding. Kept as the measure the fast one must match
// byte for byte.
#include "printing/job/print_image.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace pellanor::reference {

int GreyBin(QRgb pixel);
int OtsuThreshold(const QImage& image);
MonoRows ImageToMonoRows(const QImage& image, OrientationType type, bool inverted);
std::vector<std::uint8_t> EncodeGraph(int bytesPerRow, int rowCount, const std::uint8_t* rows);

} // namespace pellanor::reference
