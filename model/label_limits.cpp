#include "model/label_limits.h"

#include "model/managers.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace pellanor {

namespace {

constexpr std::int64_t kDecodedBytesPerPixel = 4;

std::int64_t DecodedBytesOf(QImageReader& reader)
{
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return -1;
    return std::int64_t(size.width()) * size.height() * kDecodedBytesPerPixel;
}

} // namespace

std::int64_t PictureDecodedBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return -1;
    QByteArray data
        = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return DecodedBytesOf(reader);
}

QImage DecodeBoundedPicture(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return {};
    QByteArray data
        = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const std::int64_t decoded = DecodedBytesOf(reader);
    if (decoded < 0 || decoded > kMaxPictureDecodedBytes)
        return {};
    return reader.read();
}

void PictureBudget::Admit(CPictureManager& picture)
{
    // Bytes whose size cannot be read are left to the decoder, which finds
    // them missing (and bounds what it allocates on its own).
    const std::int64_t decoded = picture.DecodedBytes();
    if (decoded <= 0)
        return;
    if (decoded > kMaxPictureDecodedBytes || decoded > kMaxLabelPictureDecodedBytes - m_used) {
        picture.HideImage();
        ++m_hidden;
        return;
    }
    m_used += decoded;
}

} // namespace pellanor
