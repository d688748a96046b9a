#include "tests/printing/job/print_image_reference.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace pellanor::reference {

namespace {

// Without a threshold (an image of one grey), greys below this are black.
constexpr int kSingleGreyLimit = 114;

// The grey bin of a pixel, as the threshold's histogram counts it.
int GreyBinOf(QRgb pixel)
{
    const double grey = 0.114 * qBlue(pixel) + 0.587 * qGreen(pixel) + 0.299 * qRed(pixel);
    return static_cast<int>(std::clamp(grey, 0.0, 255.0));
}

QImage AsRgb32(const QImage& image)
{
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
        return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

// Where oriented row `row` starts in the image (as a pixel index y * W + x)
// and how far one dot along that row moves.
struct RowWalk {
    std::ptrdiff_t start;
    std::ptrdiff_t step;
};

RowWalk WalkOfRow(OrientationType type, int row, int width, int height)
{
    const std::ptrdiff_t w = width;
    const std::ptrdiff_t h = height;
    switch (type) {
    case ORIENT_QUARTER_CLOCKWISE: return { (h - 1) * w + row, -w };
    case ORIENT_HALF_TURN: return { (h - 1 - row) * w + (w - 1), -1 };
    case ORIENT_QUARTER_ANTICLOCKWISE: return { w - 1 - row, w };
    case ORIENT_AS_DRAWN:
    default: return { row * w, 1 };
    }
}

bool TurnsQuarter(OrientationType type)
{
    return type == ORIENT_QUARTER_CLOCKWISE || type == ORIENT_QUARTER_ANTICLOCKWISE;
}

// The grey bin of every pixel, in image order. Labels are mostly one colour,
// so the last pixel's bin is kept for the next.
std::vector<std::uint8_t> GreyBins(const QImage& image)
{
    const int width = image.width();
    const int height = image.height();
    std::vector<std::uint8_t> bins(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    QRgb lastPixel = qRgb(255, 255, 255);
    std::uint8_t lastBin = static_cast<std::uint8_t>(GreyBinOf(lastPixel));
    std::uint8_t* out = bins.data();
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if ((line[x] & 0xFFFFFF) != (lastPixel & 0xFFFFFF)) {
                lastPixel = line[x];
                lastBin = static_cast<std::uint8_t>(GreyBinOf(lastPixel));
            }
            *out++ = lastBin;
        }
    }
    return bins;
}

int OtsuOfBins(const std::vector<std::uint8_t>& bins)
{
    // Four partial counts, so that runs of one bin do not wait on each other.
    std::array<std::array<std::uint64_t, 256>, 4> partial {};
    const std::size_t whole = bins.size() / 4 * 4;
    for (std::size_t i = 0; i < whole; i += 4) {
        ++partial[0][bins[i]];
        ++partial[1][bins[i + 1]];
        ++partial[2][bins[i + 2]];
        ++partial[3][bins[i + 3]];
    }
    for (std::size_t i = whole; i < bins.size(); ++i)
        ++partial[0][bins[i]];
    std::array<std::uint64_t, 256> histogram {};
    for (std::size_t bin = 0; bin < 256; ++bin)
        histogram[bin] = partial[0][bin] + partial[1][bin] + partial[2][bin] + partial[3][bin];
    const double total = static_cast<double>(bins.size());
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

int GreyBin(QRgb pixel)
{
    return GreyBinOf(pixel);
}

int OtsuThreshold(const QImage& source)
{
    return OtsuOfBins(GreyBins(AsRgb32(source)));
}

MonoRows ImageToMonoRows(const QImage& source, OrientationType type, bool inverted)
{
    const QImage image = AsRgb32(source);
    const int width = image.width();
    const int height = image.height();
    std::vector<std::uint8_t> black = GreyBins(image);
    const int threshold = OtsuOfBins(black);
    // Otsu's lower class, the greys up to and including the threshold, is
    // black; so a dot is judged by its grey, whatever its colour.
    const int lastBlackGrey = threshold == 0 ? kSingleGreyLimit - 1 : threshold;
    // From here on one byte per pixel, 1 for black, in image order.
    for (std::uint8_t& dot : black)
        dot = dot <= lastBlackGrey ? 1 : 0;

    MonoRows rows;
    rows.widthDots = TurnsQuarter(type) ? height : width;
    rows.rowCount = TurnsQuarter(type) ? width : height;
    rows.bytesPerRow = rows.widthDots / 8;
    rows.bytes.resize(static_cast<std::size_t>(rows.bytesPerRow) * static_cast<std::size_t>(rows.rowCount));
    const std::uint8_t flip = inverted ? 0xFF : 0x00;
    std::uint8_t* out = rows.bytes.data();
    for (int row = 0; row < rows.rowCount; ++row) {
        const RowWalk walk = WalkOfRow(type, row, width, height);
        const std::uint8_t* dot = black.data() + walk.start;
        for (int byte = 0; byte < rows.bytesPerRow; ++byte) {
            std::uint8_t value = 0;
            for (int bit = 0; bit < 8; ++bit) {
                value = static_cast<std::uint8_t>(value << 1 | *dot);
                dot += walk.step;
            }
            *out++ = value ^ flip;
        }
    }
    return rows;
}

std::vector<std::uint8_t> EncodeGraph(int bytesPerRow, int rowCount, const std::uint8_t* rows)
{
    std::vector<std::uint8_t> coded;
    if (bytesPerRow < 0 || rowCount <= 0)
        return coded;
    coded.reserve(static_cast<std::size_t>(rowCount));
    std::vector<std::uint8_t> change(static_cast<std::size_t>(bytesPerRow));
    const std::uint8_t* previous = nullptr;
    for (int row = 0; row < rowCount; ++row) {
        const std::uint8_t* current = rows + static_cast<std::size_t>(row) * static_cast<std::size_t>(bytesPerRow);
        for (int i = 0; i < bytesPerRow; ++i)
            change[static_cast<std::size_t>(i)] = previous ? current[i] ^ previous[i] : current[i];
        previous = current;

        // One pass: a level-2 place is opened at the first non-zero byte of a
        // block, a level-3 place at the first non-zero byte of a group.
        const std::size_t level1 = coded.size();
        coded.push_back(0);
        std::size_t level2 = 0;
        std::size_t level3 = 0;
        int openBlock = -1;
        int openGroup = -1;
        for (int i = 0; i < bytesPerRow; ++i) {
            const std::uint8_t value = change[static_cast<std::size_t>(i)];
            if (value == 0)
                continue;
            const int block = i / 64;
            const int group = i / 8; // across the row
            if (block != openBlock) {
                openBlock = block;
                coded[level1] |= static_cast<std::uint8_t>(0x80 >> block);
                level2 = coded.size();
                coded.push_back(0);
            }
            if (group != openGroup) {
                openGroup = group;
                coded[level2] |= static_cast<std::uint8_t>(0x80 >> (group % 8));
                level3 = coded.size();
                coded.push_back(0);
            }
            coded[level3] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
            coded.push_back(value);
        }
    }
    return coded;
}

} // namespace pellanor::reference
