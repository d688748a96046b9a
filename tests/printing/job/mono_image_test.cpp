// The fast image reduction against the plain one kept in the test tree:
// every colour's grey bin, and the rows, threshold and row coding of many
// images (sizes off the 8, 16 and 32 dot steps, every orientation, the image
// formats callers hand in) must come out byte for byte the same.
#include "printing/job/dot_turns.h"
#include "printing/job/mono_image.h"
#include "printing/job/print_image.h"
#include "tests/printing/job/print_image_reference.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace pellanor {
namespace {

constexpr OrientationType kOrientations[]
    = { ORIENT_AS_DRAWN, ORIENT_QUARTER_CLOCKWISE, ORIENT_HALF_TURN, ORIENT_QUARTER_ANTICLOCKWISE };

// The portable reader, and the vector one where this processor has it.
std::vector<PixelReader> Readers()
{
    std::vector<PixelReader> readers { PixelReader::Portable };
    if (FastestPixelReader() != PixelReader::Portable)
        readers.push_back(FastestPixelReader());
    return readers;
}

std::string NameOf(PixelReader reader)
{
    return reader == PixelReader::Avx2 ? "AVX2 reader" : "portable reader";
}

// Colours whose double-precision grey falls just below a whole number: the
// bins most easily got wrong. A few of them, found with the reference.
std::vector<QRgb> ColoursJustBelowAWholeGrey()
{
    std::vector<QRgb> found;
    for (int grey = 0; grey < 256; ++grey) {
        if (reference::GreyBin(qRgb(grey, grey, grey)) != grey)
            found.push_back(qRgb(grey, grey, grey));
    }
    for (int blue = 0; blue < 256 && found.size() < 60; blue += 7) {
        for (int red = 0; red < 256; ++red) {
            for (int green = 0; green < 256; ++green) {
                const int k = 114 * blue + 587 * green + 299 * red;
                if (k % 1000 == 0 && reference::GreyBin(qRgb(red, green, blue)) != k / 1000) {
                    found.push_back(qRgb(red, green, blue));
                    break;
                }
            }
        }
    }
    return found;
}

TEST(MonoImage, EveryColourHasTheReferenceGreyBin)
{
    std::vector<QRgb> line(256 * 256);
    std::vector<std::uint8_t> expected(line.size());
    std::vector<std::uint8_t> bins(line.size());
    for (const PixelReader reader : Readers()) {
        SCOPED_TRACE(NameOf(reader));
        GreyHistogram histogram {};
        GreyHistogram expectedHistogram {};
        int mismatches = 0;
        for (int red = 0; red < 256; ++red) {
            for (int i = 0; i < 256 * 256; ++i)
                line[static_cast<std::size_t>(i)] = qRgba(red, i >> 8, i & 0xFF, i % 3 == 0 ? 0 : 255);
            // A count off the steps of 8 and 16 reads a last short group too.
            const int count = red % 2 == 0 ? static_cast<int>(line.size()) : static_cast<int>(line.size()) - 5;
            GreyBinsOfLine(line.data(), count, bins.data(), histogram, reader);
            for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
                const int expectedBin = reference::GreyBin(line[i]);
                ++expectedHistogram[static_cast<std::size_t>(expectedBin)];
                mismatches += bins[i] != expectedBin;
                if (i % 97 == 0)
                    mismatches += GreyBinOfPixel(line[i]) != expectedBin;
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(histogram, expectedHistogram);
    }
}

enum class Content { Noise, Label, Greys, NeutralGreys, OneGrey, Columns };

// Images of the kinds labels are made of: long white runs, black blocks and
// bars, grey edges of drawn text, coloured and nearly-whole greys.
QImage MakeImage(int width, int height, Content content, std::mt19937& random)
{
    static const std::vector<QRgb> awkward = ColoursJustBelowAWholeGrey();
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> pick(0, awkward.size() - 1);
    switch (content) {
    case Content::Noise:
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int kind = byte(random) % 5;
                const QRgb pixel = kind == 0 ? qRgb(0, 0, 0)
                    : kind == 1              ? qRgb(byte(random), byte(random), byte(random))
                    : kind == 2              ? awkward[pick(random)]
                                             : qRgb(255, 255, 255);
                image.setPixel(x, y, pixel);
            }
        }
        break;
    case Content::Label: {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 3));
        painter.drawRect(2, 2, width - 5, height - 5);
        painter.drawEllipse(QRectF(width * 0.1, height * 0.1, width * 0.5, height * 0.4));
        for (int bar = 0; bar * 6 < width; ++bar)
            painter.fillRect(QRectF(bar * 6, height * 0.6, 1 + bar % 4, height * 0.3), Qt::black);
        painter.fillRect(QRectF(width * 0.7, height * 0.1, width * 0.2, height * 0.2), awkward[pick(random)]);
        break;
    }
    case Content::Greys:
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x * 7 % 256, x * 7 % 256, (x * 7 + y) % 256));
        break;
    case Content::NeutralGreys:
        // Every level of grey with red, green and blue alike, as the edges
        // of drawn text are, among white and black.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int level = (x * 13 + y * 7) % 256;
                const int kind = (x + y * 3) % 5;
                image.setPixel(x, y,
                    kind == 0       ? qRgb(255, 255, 255)
                        : kind == 1 ? qRgb(0, 0, 0)
                                    : qRgb(level, level, level));
            }
        }
        break;
    case Content::OneGrey: image.fill(awkward[pick(random)]); break;
    case Content::Columns: {
        // Runs of equal lines, as bars and frames give, with every kind of
        // colour in them; now and then a line of its own.
        std::vector<QRgb> columns(static_cast<std::size_t>(width));
        for (int y = 0; y < height; ++y) {
            if (y % 7 == 0 || y % 11 == 3) {
                for (QRgb& pixel : columns) {
                    const int kind = byte(random) % 4;
                    pixel = kind == 0 ? qRgb(0, 0, 0)
                        : kind == 1   ? awkward[pick(random)]
                        : kind == 2   ? qRgb(byte(random), byte(random), byte(random))
                                      : qRgb(255, 255, 255);
                }
            }
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, columns[static_cast<std::size_t>(x)]);
        }
        break;
    }
    }
    return image;
}

void ExpectSameAsReference(const QImage& image)
{
    EXPECT_EQ(OtsuThreshold(image), reference::OtsuThreshold(image));
    for (const OrientationType type : kOrientations) {
        for (const bool inverted : { false, true }) {
            SCOPED_TRACE("type " + std::to_string(type) + (inverted ? " inverted" : ""));
            const MonoRows rows = ImageToMonoRows(image, type, inverted);
            const MonoRows expected = reference::ImageToMonoRows(image, type, inverted);
            EXPECT_EQ(rows.widthDots, expected.widthDots);
            EXPECT_EQ(rows.rowCount, expected.rowCount);
            EXPECT_EQ(rows.bytesPerRow, expected.bytesPerRow);
            EXPECT_EQ(rows.bytes, expected.bytes);
            if (!inverted) {
                EXPECT_EQ(EncodeGraph(rows.bytesPerRow, rows.rowCount, rows.bytes.data()),
                    reference::EncodeGraph(expected.bytesPerRow, expected.rowCount, expected.bytes.data()));
            }
        }
    }
    // The whole GRAPH command, which codes the rows as drawn in place.
    if (image.width() / 8 <= kGraphMaxBytesPerRow && image.height() / 8 <= kGraphMaxBytesPerRow) {
        for (const OrientationType type : kOrientations) {
            SCOPED_TRACE("command, type " + std::to_string(type));
            const MonoRows expected = reference::ImageToMonoRows(image, type, false);
            const std::vector<std::uint8_t> coded
                = reference::EncodeGraph(expected.bytesPerRow, expected.rowCount, expected.bytes.data());
            const QByteArray command = QByteArray("GRAPH 0,0,") + QByteArray::number(expected.widthDots) + ','
                + QByteArray::number(expected.rowCount) + ',' + QByteArray::number(coded.size()) + ','
                + QByteArray(reinterpret_cast<const char*>(coded.data()), static_cast<qsizetype>(coded.size()));
            EXPECT_EQ(EncodeImageCommand(image, type, { .compressed = true }), command);
        }
    }
    // Each way of reading the pixels on its own: the same histogram and dots.
    const QImage rgb32 = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_RGB32);
    GreyHistogram expectedHistogram {};
    for (int y = 0; y < rgb32.height(); ++y)
        for (int x = 0; x < rgb32.width(); ++x)
            ++expectedHistogram[static_cast<std::size_t>(reference::GreyBin(rgb32.pixel(x, y)))];
    const int threshold = reference::OtsuThreshold(image);
    for (const PixelReader reader : Readers()) {
        SCOPED_TRACE(NameOf(reader));
        GreyDots greys = ReadGreyDots(rgb32, reader);
        EXPECT_EQ(greys.histogram, expectedHistogram);
        for (const OrientationType type : kOrientations) {
            SCOPED_TRACE("type " + std::to_string(type));
            EXPECT_EQ(PackDots(greys, threshold == 0 ? 113 : threshold, type, 0).bytes,
                reference::ImageToMonoRows(image, type, false).bytes);
        }
        // The quarter turns as processors without vector instructions take them.
        for (const bool clockwise : { true, false }) {
            SCOPED_TRACE(clockwise ? "plain quarter turn clockwise" : "plain quarter turn anticlockwise");
            const MonoRows expected = reference::ImageToMonoRows(
                image, clockwise ? ORIENT_QUARTER_CLOCKWISE : ORIENT_QUARTER_ANTICLOCKWISE, true);
            MonoRows rows = expected;
            std::fill(rows.bytes.begin(), rows.bytes.end(), 0x5A);
            TurnQuarterPlain(greys, clockwise, 0xFF, rows);
            EXPECT_EQ(rows.bytes, expected.bytes);
        }
    }
}

TEST(MonoImage, RowsMatchTheReferenceForEverySizeAndOrientation)
{
    std::mt19937 random(23);
    struct Size {
        int width, height;
    };
    const Size sizes[] = { { 1, 1 }, { 7, 9 }, { 8, 8 }, { 9, 16 }, { 15, 17 }, { 16, 16 }, { 17, 33 }, { 31, 5 },
        { 32, 32 }, { 33, 64 }, { 47, 120 }, { 100, 3 }, { 129, 130 }, { 900, 5 }, { 576, 608 } };
    for (const Size size : sizes) {
        for (const Content content : { Content::Noise, Content::Label, Content::Greys, Content::NeutralGreys,
                 Content::OneGrey, Content::Columns }) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " content "
                + std::to_string(static_cast<int>(content)));
            ExpectSameAsReference(MakeImage(size.width, size.height, content, random));
        }
    }
}

TEST(MonoImage, RowsMatchTheReferenceForEveryImageFormat)
{
    std::mt19937 random(29);
    const QImage label = MakeImage(75, 41, Content::Label, random);
    const QImage noise = MakeImage(75, 41, Content::Noise, random);
    const QImage columns = MakeImage(75, 41, Content::Columns, random);
    for (const QImage::Format format :
        { QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888,
            QImage::Format_Grayscale8, QImage::Format_Indexed8, QImage::Format_Mono, QImage::Format_RGB16 }) {
        SCOPED_TRACE("format " + std::to_string(static_cast<int>(format)));
        ExpectSameAsReference(label.convertToFormat(format));
        ExpectSameAsReference(noise.convertToFormat(format));
        ExpectSameAsReference(columns.convertToFormat(format));
    }
    // Alpha is not looked at, so transparent pixels go by their colour.
    QImage translucent = noise.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < translucent.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(translucent.scanLine(y));
        for (int x = 0; x < translucent.width(); ++x)
            line[x] = (line[x] & 0xFFFFFF) | static_cast<QRgb>((x * 37 + y) % 256) << 24;
    }
    ExpectSameAsReference(translucent);
    // Lines with spare bytes at their end, as an image over a caller's memory has.
    std::vector<uchar> memory(static_cast<std::size_t>(41 * (75 * 4 + 20)));
    QImage padded(memory.data(), 75, 41, 75 * 4 + 20, QImage::Format_RGB32);
    for (int y = 0; y < 41; ++y)
        std::memcpy(padded.scanLine(y), noise.constScanLine(y), 75 * 4);
    ExpectSameAsReference(padded);
}

// Equal lines are read once: a line that differs from the one above in a
// single pixel (anywhere: in a whole group of 32, in the last short group,
// the very last pixel) must still be read as its own.
TEST(MonoImage, LinesDifferingInOnePixelAreReadAsTheirOwn)
{
    for (const int width : { 9, 33, 47, 64, 100 }) {
        for (const int x : { 0, 7, 31, 32, 40, 63, 99 }) {
            if (x >= width)
                continue;
            SCOPED_TRACE("width " + std::to_string(width) + ", pixel " + std::to_string(x));
            // Runs of equal lines, each run's first line with a black pixel
            // or a grey one at x, then a line with the pixel back to white.
            QImage image(width, 12, QImage::Format_RGB32);
            image.fill(Qt::white);
            for (int y = 0; y < image.height(); ++y) {
                image.setPixel(0, y, y < 6 ? qRgb(0, 0, 0) : qRgb(90, 90, 90));
                if (y % 3 == 1)
                    image.setPixel(x, y, y < 6 ? qRgb(0, 0, 0) : qRgb(128, 128, 128));
            }
            ExpectSameAsReference(image);
        }
    }
}

TEST(MonoImage, RowCodingMatchesTheReference)
{
    std::mt19937 random(31);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const int bytesPerRow : { 0, 1, 7, 8, 9, 63, 64, 65, 72, 100, 511, 512, 600 }) {
        for (const int changesIn : { 1, 8, 200 }) { // about one byte in this many changes from row to row
            SCOPED_TRACE(std::to_string(bytesPerRow) + " bytes a row, changes 1 in " + std::to_string(changesIn));
            const int rowCount = 40;
            std::vector<std::uint8_t> rows(static_cast<std::size_t>(bytesPerRow * rowCount));
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const bool change = byte(random) % changesIn == 0;
                const std::uint8_t above = i >= static_cast<std::size_t>(bytesPerRow) ? rows[i - bytesPerRow] : 0;
                rows[i] = change ? static_cast<std::uint8_t>(byte(random)) : above;
            }
            EXPECT_EQ(EncodeGraph(bytesPerRow, rowCount, rows.data()),
                reference::EncodeGraph(bytesPerRow, rowCount, rows.data()));
        }
    }
    EXPECT_TRUE(EncodeGraph(8, 0, nullptr).empty());
    EXPECT_TRUE(EncodeGraph(-1, 3, nullptr).empty());
}

} // namespace
} // namespace pellanor
