// Pictures: image bytes, decoding and tiling.
#include "platform/elemiq/elemiq.h"

#include "platform/elemiq/engine_internal.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <memory>
#include <utility>

namespace pellanor::elemiq {

namespace {

constexpr std::int64_t kDecodedBytesPerPixel = 4;

std::int64_t DecodedBytesOf(QSize size)
{
    if (!size.isValid() || size.isEmpty())
        return -1;
    return std::int64_t(size.width()) * size.height() * kDecodedBytesPerPixel;
}

enum class ReadDepth { Header, Decode };

// Answers what the bytes take decoded (see MeasurePicture), from the header
// alone or by decoding them into *image (when given). *image stays null when
// they take more than a picture may.
std::int64_t ReadPicture(std::span<const std::uint8_t> bytes, ReadDepth depth, QImage* image = nullptr)
{
    if (bytes.empty())
        return -1;
    QByteArray data
        = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(static_cast<int>(kMaxPictureDecodedBytes >> 20));
    const std::int64_t announced = DecodedBytesOf(reader.size());
    if (depth == ReadDepth::Header || announced > kMaxPictureDecodedBytes)
        return announced;
    QImage decoded = reader.read();
    const std::int64_t taken = decoded.isNull() ? -1 : DecodedBytesOf(decoded.size());
    if (image && taken <= kMaxPictureDecodedBytes)
        *image = std::move(decoded);
    return taken;
}

} // namespace

std::int64_t AnnouncedPictureBytes(std::span<const std::uint8_t> bytes)
{
    return ReadPicture(bytes, ReadDepth::Header);
}

std::int64_t MeasurePicture(std::span<const std::uint8_t> bytes, QImage* decoded)
{
    return ReadPicture(bytes, ReadDepth::Decode, decoded);
}

QImage DecodeBoundedPicture(std::span<const std::uint8_t> bytes)
{
    QImage image;
    (void)ReadPicture(bytes, ReadDepth::Decode, &image);
    return image;
}

void QVZ_SetPicture(ComponentHandle handle, const PictureBuffer* buffer)
{
    QByteArray bytes;
    if (buffer && buffer->Size > 0 && buffer->Data)
        bytes = QByteArray(reinterpret_cast<const char*>(buffer->Data), buffer->Size);
    Edit(handle, [&](Component& c) {
        auto* picture = std::get_if<PictureAttribBlock>(&c.record);
        if (!picture)
            return;
        picture->PictureSize = static_cast<std::int32_t>(bytes.size());
        // The same bytes again (a record pushed twice) keep their decoded image.
        if (bytes == c.imageBytes)
            return;
        c.imageBytes = std::move(bytes); // never shared with the calling thread
        c.image.reset();
    });
}

void QVZ_PreparePicture(ComponentHandle handle, QImage decoded)
{
    Edit(handle, [&decoded](Component& c) {
        auto* picture = std::get_if<PictureAttribBlock>(&c.record);
        if (!picture)
            return;
        // An image already decoded from the bytes (they have not changed
        // since) is not decoded again; the record is set from it all the same.
        if (!c.image) {
            const QImage image = !decoded.isNull()
                ? std::move(decoded)
                : DecodeBoundedPicture(std::span(
                    reinterpret_cast<const std::uint8_t*>(c.imageBytes.constData()), std::size_t(c.imageBytes.size())));
            if (image.isNull())
                return;
            c.imageDepth = image.depth();
            c.image = std::make_shared<const QImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
        const QImage& image = *c.image;
        // The first image a picture gets sets its frame's aspect; an image
        // that replaces another keeps the frame the user made.
        const bool firstImage = picture->OrginalWidth <= 0 || picture->OrginalHeight <= 0;
        picture->OrginalWidth = image.width();
        picture->OrginalHeight = image.height();
        picture->BitsPerPixel = c.imageDepth;
        if (firstImage && !picture->Repeat && image.width() > 0) {
            picture->Common.Height = picture->Common.Width * image.height() / image.width();
            CommitAndShow(c, FrameOfRecord(c));
        }
    });
}

void QVZ_SetRepeat(ComponentHandle handle, int repeat, int across, int heightMm)
{
    Edit(handle, [&](Component& c) {
        auto* picture = std::get_if<PictureAttribBlock>(&c.record);
        if (!picture)
            return;
        picture->Repeat = repeat ? 1 : 0;
        picture->RepeatWidth = across;
        picture->RepeatHeight = heightMm;
        if (picture->Repeat)
            picture->Common.Height
                = std::max(kMinimumSizeMm, WithinReach(static_cast<float>(heightMm) - picture->Common.Top));
        CommitAndShow(c, FrameOfRecord(c));
    });
}

} // namespace pellanor::elemiq
