#include "model/label_drawing.h"

#include "model/label_limits.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellanor {

using namespace elemiq;

namespace {

// Whole millimetres times dotsPerMm: the millimetres are truncated first.
// At least one pixel, and no more than an image may have.
int WholeMillimetrePixels(float millimetres, int dotsPerMm)
{
    constexpr int kMaxPixels = 20000;
    if (!std::isfinite(millimetres) || millimetres < 1.0f)
        return 1;
    const double pixels = std::trunc(std::min(millimetres, 1.0e6f)) * dotsPerMm;
    return static_cast<int>(std::clamp(pixels, 1.0, double(kMaxPixels)));
}

// A page picture is shown when its switch is on, its length is above 0 and
// the label holds its bytes, and the bytes decode.
QImage PagePicture(const CLabelModel& label, PageImageIndex index, std::int32_t shown, std::int32_t size)
{
    const auto& bytes = label.PageImages()[index];
    if (shown == 1 && size > 0)
        return DecodeBoundedPicture(bytes);
    return {};
}

// A lace: the picture as wide as the lace, its height following the
// picture's aspect, repeated from the top of the label down to the label's
// height in whole millimetres, the last copy cut there.
void DrawLace(QPainter& painter, const QImage& picture, float leftMm, float widthMm, float labelHeightMm, int dotsPerMm)
{
    if (picture.isNull() || !(widthMm > 0) || !std::isfinite(leftMm) || !std::isfinite(labelHeightMm))
        return;
    const double width = double(widthMm) * dotsPerMm;
    const double tileHeight = width * picture.height() / picture.width();
    const double bottom = std::trunc(std::clamp(labelHeightMm, 0.0f, 10000.0f)) * dotsPerMm;
    if (!(tileHeight >= 1.0))
        return;
    painter.save();
    painter.setClipRect(QRectF(double(leftMm) * dotsPerMm, 0, width, bottom));
    for (double top = 0; top < bottom; top += tileHeight)
        painter.drawImage(QRectF(double(leftMm) * dotsPerMm, top, width, tileHeight), picture);
    painter.restore();
}

} // namespace

// The fixed image shows one label cell; a sheet of several cells designed
// as one picture is shown whole.
QSize FixedImageSize(const PageAttribBlock& page, int dotsPerMm)
{
    const std::int64_t cells = std::int64_t(std::max(page.Rows, 1)) * std::max(page.Cols, 1);
    const bool wholeSheet = cells >= 2 && page.MultiLabel == 1;
    return { WholeMillimetrePixels(wholeSheet ? page.LabelSizeWidth : page.PageSizeWidth, dotsPerMm),
        WholeMillimetrePixels(wholeSheet ? page.LabelSizeHeight : page.PageSizeHeight, dotsPerMm) };
}

void DrawPageBackground(const CLabelModel& label, QPainter& painter, int dotsPerMm)
{
    const PageAttribBlock& page = label.PageAttrib();
    const QImage background
        = PagePicture(label, PAGE_IMAGE_BACKGROUND, page.HaveBackgroundImage, page.BackgroundImageSize);
    if (!background.isNull()) {
        const QRectF area(page.BkImageLeftMargin * dotsPerMm, page.BkImageTopMargin * dotsPerMm,
            (page.LabelSizeWidth - page.BkImageLeftMargin - page.BkImageRightMargin) * dotsPerMm,
            (page.LabelSizeHeight - page.BkImageTopMargin - page.BkImageBottomMargin) * dotsPerMm);
        if (area.isValid())
            painter.drawImage(area, background);
    }
    DrawLace(painter, PagePicture(label, PAGE_IMAGE_LEFT_LACE, page.HaveLeftLace, page.LeftLaceSize),
        page.LeftLaceMargin, page.LeftLaceWidth, page.LabelSizeHeight, dotsPerMm);
    DrawLace(painter, PagePicture(label, PAGE_IMAGE_RIGHT_LACE, page.HaveRightLace, page.RightLaceSize),
        page.PageSizeWidth - page.RightLaceWidth - page.RightLaceMargin, page.RightLaceWidth, page.LabelSizeHeight,
        dotsPerMm);
}

QImage RenderFixedImage(CLabelModel& label, int dotsPerMm)
{
    QImage image(FixedImageSize(label.PageAttrib(), dotsPerMm), QImage::Format_RGB32);
    image.fill(Qt::white);
    DrawFixedImage(label, image, dotsPerMm);
    return image;
}

void DrawFixedImage(CLabelModel& label, QImage& image, int dotsPerMm)
{
    QPainter painter(&image);
    DrawPageBackground(label, painter, dotsPerMm);
    for (CComponentManager* component : label.Components())
        if (component->Kind() != KIND_RFID && !component->IsPrintVariant())
            QVZ_Print(component->Component(), &painter, float(dotsPerMm), float(dotsPerMm));
}

} // namespace pellanor
