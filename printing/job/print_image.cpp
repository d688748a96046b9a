#include "printing/job/print_image.h"

#include "printing/job/mono_image.h"
#include "printing/job/mono_image_avx2.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#if defined(PELLANOR_AVX2_READER)
#include <immintrin.h>
#endif

namespace pellanor {

PrinterPlacement PlaceForPrinter(OrientationType type, QRectF frameMm, float angleRadians, QSizeF labelMm)
{
    const QPointF centre = TurnPoint(type, frameMm.center(), labelMm.width(), labelMm.height());
    const double own = std::isfinite(angleRadians) ? angleRadians * 180.0 / std::numbers::pi : 0.0;
    const int ownDegrees = static_cast<int>(std::lround(std::fmod(own, 360.0)));
    PrinterPlacement placement;
    placement.xMm = static_cast<float>(centre.x() - frameMm.width() / 2.0);
    placement.yMm = static_cast<float>(centre.y() - frameMm.height() / 2.0);
    placement.degrees = ((ownDegrees - OrientationAngle(type)) % 360 + 360) % 360;
    return placement;
}

namespace {

// Without a threshold (an image of one grey), greys below this are black.
constexpr int kSingleGreyLimit = 114;

QImage AsRgb32(const QImage& image)
{
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
        return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

bool TurnsQuarter(OrientationType type)
{
    return type == ORIENT_QUARTER_CLOCKWISE || type == ORIENT_QUARTER_ANTICLOCKWISE;
}

void AppendText(QByteArray& out, const std::string& text)
{
    out.append(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ImageCommandText(const char* word, int a, int b, int c, int d, int e)
{
    return std::string(word) + ' ' + std::to_string(a) + ',' + std::to_string(b) + ',' + std::to_string(c) + ','
        + std::to_string(d) + ',' + std::to_string(e) + ',';
}

} // namespace

OrientationType PrintOrientationType(const PageAttribBlock& page)
{
    const bool landscape = page.PageDir != 0;
    const bool turned = page.Rotate180 != 0;
    if (landscape)
        return turned ? ORIENT_HALF_TURN : ORIENT_AS_DRAWN;
    return turned ? ORIENT_QUARTER_ANTICLOCKWISE : ORIENT_QUARTER_CLOCKWISE;
}

int OrientationAngle(OrientationType type)
{
    return 90 * static_cast<int>(type);
}

QPointF TurnPoint(OrientationType type, QPointF point, double widthMm, double heightMm)
{
    switch (type) {
    case ORIENT_QUARTER_CLOCKWISE: return { heightMm - point.y(), point.x() };
    case ORIENT_HALF_TURN: return { widthMm - point.x(), heightMm - point.y() };
    case ORIENT_QUARTER_ANTICLOCKWISE: return { point.y(), widthMm - point.x() };
    case ORIENT_AS_DRAWN:
    default: return point;
    }
}

namespace {

int OtsuOfHistogram(const GreyHistogram& histogram)
{
    double total = 0;
    for (const std::uint32_t count : histogram)
        total += static_cast<double>(count);
    double weightedTotal = 0;
    for (int i = 0; i < 256; ++i)
        weightedTotal += static_cast<double>(i) * static_cast<double>(histogram[static_cast<std::size_t>(i)]);

    int best = 0;
    double bestVariance = -1;
    double lowerCount = 0;
    double lowerWeighted = 0;
    for (int t = 0; t < 256; ++t) {
        lowerCount += static_cast<double>(histogram[static_cast<std::size_t>(t)]);
        lowerWeighted += static_cast<double>(t) * static_cast<double>(histogram[static_cast<std::size_t>(t)]);
        const double rest = total - lowerCount;
        if (rest == 0)
            break;
        if (lowerCount == 0)
            continue;
        const double w0 = lowerCount / total;
        const double w1 = 1 - w0;
        const double mean0 = lowerWeighted / lowerCount;
        const double mean1 = (weightedTotal - lowerWeighted) / rest;
        const double variance = w0 * w1 * (mean0 - mean1) * (mean0 - mean1);
        if (variance > bestVariance) {
            bestVariance = variance;
            best = t;
        }
    }
    return best;
}

} // namespace

int OtsuThreshold(const QImage& source)
{
    return OtsuOfHistogram(ReadGreyDots(AsRgb32(source)).histogram);
}

namespace {

// Otsu's lower class, the greys up to and including the threshold, is
// black; so a dot is judged by its grey, whatever its colour.
int LastBlackGrey(const GreyHistogram& histogram)
{
    const int threshold = OtsuOfHistogram(histogram);
    return threshold == 0 ? kSingleGreyLimit - 1 : threshold;
}

} // namespace

MonoRows ImageToMonoRows(const QImage& source, OrientationType type, bool inverted)
{
    GreyDots greys = ReadGreyDots(AsRgb32(source));
    return PackDots(greys, LastBlackGrey(greys.histogram), type, inverted ? 0xFF : 0x00);
}

namespace {

// The bytes of one group of the row coding (up to 8, the rest zero), each
// combined with the same bytes of the row before.
std::uint64_t GroupChange(const std::uint8_t* current, const std::uint8_t* previous, int count)
{
    std::uint64_t now = 0;
    std::uint64_t before = 0;
    if (count == 8) {
        std::memcpy(&now, current, 8);
        if (previous)
            std::memcpy(&before, previous, 8);
    } else {
        std::memcpy(&now, current, static_cast<std::size_t>(count));
        if (previous)
            std::memcpy(&before, previous, static_cast<std::size_t>(count));
    }
    return now ^ before;
}

// The bytes of a word in memory order, the first in bits 0 to 7.
std::uint64_t InMemoryOrder(std::uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i)
            swapped |= (word >> (8 * i) & 0xFF) << (56 - 8 * i);
        return swapped;
    }
    return word;
}

// The flags of a group's bytes: bit 7 of each byte set where it is not zero.
std::uint64_t NonZeroBytes(std::uint64_t bytes)
{
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    return (((bytes & kLow7) + kLow7) | bytes) & ~kLow7;
}

// How one changed group is written: its byte of flags (bit 7 for its first
// byte), then its non-zero bytes in order; returns the end. Up to seven
// bytes past the end may be written.
struct PlainGroups {
    static std::uint8_t* Write(std::uint64_t change, std::uint8_t* out)
    {
        const std::uint64_t bytes = InMemoryOrder(change);
        const std::uint64_t nonZero = NonZeroBytes(bytes);
        // Moves bit 8i to bit 63 - i, each to its own place: the flags are the top byte.
        *out++ = static_cast<std::uint8_t>((nonZero >> 7) * 0x8040201008040201ULL >> 56);
        // Every byte written and the end moved on only past the non-zero
        // ones: how many there are varies too much to branch on.
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
        for (int i = 0; i < 8; ++i) {
            *out = static_cast<std::uint8_t>(bytes >> (8 * i));
            out += nonZero >> (8 * i + 7) & 1;
        }
        return out;
    }
};

#if defined(PELLANOR_AVX2_READER)

// The same with one byte shuffle, where the processor has AVX2.
struct ShuffledGroups {
    PELLANOR_WITH_AVX2 static std::uint8_t* Write(std::uint64_t change, std::uint8_t* out)
    {
        const std::uint64_t nonZero = NonZeroBytes(change);
        *out++ = static_cast<std::uint8_t>((nonZero >> 7) * 0x8040201008040201ULL >> 56);
        // Moves bit 8i to bit 56 + i: byte i's flag to bit i of the top byte.
        const auto lanes = static_cast<unsigned>((nonZero >> 7) * 0x0102040810204080ULL >> 56);
        const __m128i shuffle = _mm_cvtsi64_si128(static_cast<long long>(avx2::kSetLanesFirst[lanes]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
            _mm_shuffle_epi8(_mm_cvtsi64_si128(static_cast<long long>(change)), shuffle));
        return out + std::popcount(lanes);
    }
};

#endif

// What is known of a row against the row before: its dots are the same;
// the pixels they come from differ (the dots mostly do too); or nothing.
enum class RowAbove { Unknown, Same, PixelsDiffer };

// One row's coding from its first byte on; returns the end. A row the same
// as the one before changes no group, whether or not it is compared first.
template <typename Groups>
std::uint8_t* WriteRow(
    const std::uint8_t* current, const std::uint8_t* previous, RowAbove above, int bytesPerRow, std::uint8_t* out)
{
    std::uint8_t* level1 = out++;
    *level1 = 0;
    if (above == RowAbove::Same)
        return out;
    if (above == RowAbove::Unknown && previous && bytesPerRow > 0
        && std::memcmp(current, previous, static_cast<std::size_t>(bytesPerRow)) == 0)
        return out;
    const int groups = (bytesPerRow + 7) / 8;
    const int blocks = (bytesPerRow + 63) / 64;
    for (int block = 0; block < blocks; ++block) {
        std::uint8_t* level2 = nullptr;
        const int lastGroup = std::min(groups, 8 * block + 8);
        for (int group = 8 * block; group < lastGroup; ++group) {
            const int first = 8 * group;
            const std::uint64_t change
                = GroupChange(current + first, previous ? previous + first : nullptr, std::min(8, bytesPerRow - first));
            if (change == 0)
                continue;
            if (!level2) {
                *level1 |= static_cast<std::uint8_t>(0x80 >> block);
                level2 = out++;
                *level2 = 0;
            }
            *level2 |= static_cast<std::uint8_t>(0x80 >> (group % 8));
            out = Groups::Write(change, out);
        }
    }
    return out;
}

// The row coding of rows `stride` bytes apart into `out`; returns the end.
// sameAsAbove, where given, tells for each row (one byte a row) whether the
// pixels it comes from are those of the row before (1) or not (0).
template <typename Groups>
std::uint8_t* WriteRows(int bytesPerRow, int rowCount, const std::uint8_t* rows, std::size_t stride,
    const std::uint8_t* sameAsAbove, std::uint8_t* out)
{
    const std::uint8_t* previous = nullptr;
    for (int row = 0; row < rowCount; ++row) {
        const std::uint8_t* current = rows + static_cast<std::size_t>(row) * stride;
        const RowAbove above = !sameAsAbove ? RowAbove::Unknown
            : sameAsAbove[row] != 0         ? RowAbove::Same
                                            : RowAbove::PixelsDiffer;
        out = WriteRow<Groups>(current, previous, above, bytesPerRow, out);
        previous = current;
    }
    return out;
}

#if defined(PELLANOR_AVX2_READER)

// All of it compiled for AVX2, the groups' shuffle inlined.
__attribute__((flatten)) PELLANOR_WITH_AVX2 std::uint8_t* WriteRowsShuffled(int bytesPerRow, int rowCount,
    const std::uint8_t* rows, std::size_t stride, const std::uint8_t* sameAsAbove, std::uint8_t* out)
{
    return WriteRows<ShuffledGroups>(bytesPerRow, rowCount, rows, stride, sameAsAbove, out);
}

#endif

} // namespace

namespace {

// The row coding of rows `stride` bytes apart; sameAsAbove as for WriteRows.
std::vector<std::uint8_t> EncodeGraphLines(int bytesPerRow, int rowCount, const std::uint8_t* rows, std::size_t stride,
    const std::uint8_t* sameAsAbove = nullptr)
{
    if (bytesPerRow < 0 || rowCount <= 0)
        return {};
    // The longest a row can take: flags on every level and every byte; and
    // room for a group to be written past the end of a short last group.
    const std::size_t longestRow
        = static_cast<std::size_t>(1 + (bytesPerRow + 63) / 64 + (bytesPerRow + 7) / 8 + bytesPerRow);
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[longestRow * static_cast<std::size_t>(rowCount) + 8]);
    std::uint8_t* end = nullptr;
#if defined(PELLANOR_AVX2_READER)
    if (avx2::Available())
        end = WriteRowsShuffled(bytesPerRow, rowCount, rows, stride, sameAsAbove, buffer.get());
#endif
    if (!end)
        end = WriteRows<PlainGroups>(bytesPerRow, rowCount, rows, stride, sameAsAbove, buffer.get());
    return std::vector<std::uint8_t>(buffer.get(), end);
}

// The oriented image's rows in the row coding of GRAPH.
struct CodedRows {
    int widthDots = 0;
    int rowCount = 0;
    std::vector<std::uint8_t> bytes;
};

CodedRows CodeRows(const QImage& image, OrientationType type)
{
    if (type == ORIENT_AS_DRAWN) {
        // The first pass leaves the rows as drawn in place: they are coded
        // from there, not copied into rows of their own.
        GreyDots greys = ReadGreyDots(AsRgb32(image));
        SettleDots(greys, LastBlackGrey(greys.histogram));
        return { greys.width, greys.height,
            EncodeGraphLines(
                greys.width / 8, greys.height, greys.dots.data(), greys.stride, greys.sameAsAbove.data()) };
    }
    const MonoRows rows = ImageToMonoRows(image, type, false);
    return { rows.widthDots, rows.rowCount, EncodeGraph(rows.bytesPerRow, rows.rowCount, rows.bytes.data()) };
}

} // namespace

std::vector<std::uint8_t> EncodeGraph(int bytesPerRow, int rowCount, const std::uint8_t* rows)
{
    return EncodeGraphLines(bytesPerRow, rowCount, rows, static_cast<std::size_t>(std::max(bytesPerRow, 0)));
}

QByteArray EncodeImageCommand(const QImage& image, OrientationType type, const ImageCommandOptions& options)
{
    const bool fitsRowCoding = (TurnsQuarter(type) ? image.height() : image.width()) / 8 <= kGraphMaxBytesPerRow;
    QByteArray piece;
    if (options.compressed && fitsRowCoding) {
        const CodedRows coded = CodeRows(image, type);
        AppendText(piece,
            ImageCommandText(options.pageMode ? "GRAPHEX" : "GRAPH", 0, 0, coded.widthDots, coded.rowCount,
                static_cast<int>(coded.bytes.size())));
        piece.append(reinterpret_cast<const char*>(coded.bytes.data()), static_cast<qsizetype>(coded.bytes.size()));
        if (options.lineEndAfterGraph)
            piece.append("\r\n");
        return piece;
    }
    const MonoRows rows = ImageToMonoRows(image, type, true);
    AppendText(
        piece, ImageCommandText(options.pageMode ? "BITMAPEX" : "BITMAP", 0, 0, rows.bytesPerRow, rows.rowCount, 0));
    piece.append(reinterpret_cast<const char*>(rows.bytes.data()), static_cast<qsizetype>(rows.bytes.size()));
    piece.append("\r\n");
    return piece;
}

QByteArray EncodePrintImage(const QImage& image, const PrintSettingsBlock& settings, PageAttribBlock& page)
{
    const OrientationType type = PrintOrientationType(page);
    page.PrintDir = type;
    ImageCommandOptions options;
    options.compressed = settings.compressed == 1;
    options.pageMode = settings.printMode == 1;
    return EncodeImageCommand(image, type, options);
}

} // namespace pellanor
