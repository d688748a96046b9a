/*
 * Gets pictures to show out of label files. PreviewKindOf sorts a file by its first bytes. The two
 * picture readers then take a tag, a little-endian length and the bytes it counts from a
 * QIODevice, moving its position as they go, and give nullopt at the first failed check.
 * RenderFirstLabel works from a path instead: it parses the whole binary file and draws its first
 * label.
 */
#include "app/open_label/label_preview.h"

#include "model/label_drawing.h"
#include "model/label_file.h"

#include <QtEndian>

#include <algorithm>

namespace {

constexpr qint64 kXmlPictureOffset = 400;
constexpr int kPictureMargin = 10;
// The first label is drawn with its longer side near this many pixels.
constexpr int kFirstLabelPixels = 800;
constexpr int kMaxDotsPerMm = 8;

// A read error (-1) and a short read both differ from count, so either one fails.
bool ReadExactly(QIODevice& file, char* out, qint64 count)
{
    return file.read(out, count) == count;
}

std::optional<quint32> ReadU32(QIODevice& file)
{
    char bytes[4];
    if (!ReadExactly(file, bytes, 4))
        return std::nullopt;
    return qFromLittleEndian<quint32>(bytes);
}

// n bytes that the file still holds from its position, or nullopt.
std::optional<QByteArray> ReadBounded(QIODevice& file, quint32 n)
{
    // Needs a device with a known size and position. The length is checked before the buffer is
    // made, so a corrupt length cannot cause a huge allocation.
    const qint64 remaining = file.size() - file.pos();
    if (qint64(n) > remaining || qint64(n) > kMaxPreviewBytes)
        return std::nullopt;
    QByteArray bytes(qsizetype(n), Qt::Uninitialized);
    if (!ReadExactly(file, bytes.data(), n))
        return std::nullopt;
    return bytes;
}

// The array has five chars because a four-letter literal carries a terminator; only the four
// letters are compared.
bool ReadTag(QIODevice& file, const char (&tag)[5])
{
    char bytes[4];
    return ReadExactly(file, bytes, 4) && std::equal(bytes, bytes + 4, tag);
}

} // namespace

PreviewKind PreviewKindOf(const QByteArray& head)
{
    if (head.startsWith("pvx"))
        return PreviewKind::XmlLabel;
    // The explicit length 4 is needed because the bytes contain zeros, at which a plain C string
    // would end.
    if (head.startsWith("JPEG") || head.startsWith(QByteArray("\x01\x00\x02\x00", 4)))
        return PreviewKind::BinaryLabel;
    return PreviewKind::Other;
}

std::optional<PreviewChunk> ReadPreviewChunk(QIODevice& file)
{
    if (!ReadTag(file, "JPEG"))
        return std::nullopt;
    const std::optional<quint32> length = ReadU32(file);
    const std::optional<quint32> width = ReadU32(file);
    const std::optional<quint32> height = ReadU32(file);
    if (!length || !width || !height)
        return std::nullopt;
    std::optional<QByteArray> jpeg = ReadBounded(file, *length);
    if (!jpeg)
        return std::nullopt;
    return PreviewChunk { qint32(*width), qint32(*height), std::move(*jpeg) };
}

std::optional<QByteArray> ReadXmlLabelPicture(QIODevice& file)
{
    if (!file.seek(kXmlPictureOffset) || !ReadTag(file, "JPEG"))
        return std::nullopt;
    const std::optional<quint32> length = ReadU32(file);
    if (!length)
        return std::nullopt;
    return ReadBounded(file, *length);
}

QRect PictureFitRect(QSize area, QSize picture)
{
    // The area less a margin of 10 on every side, the picture as large as
    // fits in it without changing its shape.
    const qint64 W = std::max(0, area.width() - 2 * kPictureMargin);
    const qint64 H = std::max(0, area.height() - 2 * kPictureMargin);
    const qint64 w = picture.width();
    const qint64 h = picture.height();
    if (w <= 0 || h <= 0)
        return {};
    if (w < h) {
        // Area 220 x 120 leaves W = 200 and H = 100. A 50 x 100 picture becomes 50 wide at x = 10
        // + (200 - 50) / 2 = 85.
        const qint64 width = H * w / h;
        return QRect(int(kPictureMargin + (W - width) / 2), kPictureMargin, int(width), int(H));
    }
    const qint64 height = W * h / w;
    return QRect(kPictureMargin, int(kPictureMargin + (H - height) / 2), int(W), int(height));
}

QImage RenderFirstLabel(const QString& path)
{
    const std::optional<std::vector<std::uint8_t>> bytes = pellanor::ReadLabelFileBytes(path);
    if (!bytes)
        return {};
    // Default options: the file's own printer values, no database connected.
    pellanor::OpenedLabelFile opened = pellanor::ReadBinaryLabelFile(*bytes);
    if (pellanor::WholeLabelCount(opened) == 0)
        return {};
    pellanor::CLabelModel& label = *opened.labels.front();
    const pellanor::PageAttribBlock& page = label.PageAttrib();
    const float longer = std::max(page.LabelSizeWidth, page.LabelSizeHeight);
    // Written as a negation so that a NaN width is refused along with zero and negative sizes.
    if (!(longer > 0))
        return {};
    // A 200 mm label gets 800 / 200 = 4 dots per mm. A 40 mm one would get 20 and is held to 8,
    // and a 1000 mm one would round down to 0 and is raised to 1.
    const int dotsPerMm = std::clamp(int(kFirstLabelPixels / longer), 1, kMaxDotsPerMm);
    return pellanor::RenderFixedImage(label, dotsPerMm);
}
