// Image encoding: threshold, orientations, packing, BITMAP and the GRAPH
// row coding, checked against the printer-language decoder and against
// QImage's own turns.
#include "printing/job/print_image.h"
#include "tests/support/printer_language/printer_language.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace pellanor {
namespace {

namespace pl = printer_language;

// QImage's constructor leaves the pixels uninitialised, so the fill is what gives the tests a
// known background.
QImage WhiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// About three dots in ten turn black and the rest stay white. With just these two greys,
// thresholding must give back each dot exactly. The generator is taken by reference, so successive
// calls continue one sequence and yield different pictures.
QImage RandomImage(int width, int height, std::mt19937& random)
{
    QImage image = WhiteImage(width, height);
    std::bernoulli_distribution black(0.3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (black(random))
                image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

// The image as the printer should see it, turned by Qt.
QImage Oriented(const QImage& image, OrientationType type)
{
    return image.transformed(QTransform().rotate(OrientationAngle(type)));
}

// Uses EXPECT rather than ASSERT because gtest's fatal checks can't be used in a function that
// returns a value. When the piece doesn't decode to exactly one image, the caller gets an empty
// image and the test goes on to report its own mismatches.
pl::Image DecodeOne(const QByteArray& piece)
{
    const pl::Stream stream = pl::Decode(piece.toStdString());
    EXPECT_TRUE(stream.Complete()) << stream.error;
    EXPECT_EQ(stream.items.size(), 1u);
    if (stream.items.size() != 1 || stream.items[0].kind != pl::Item::Kind::Image)
        return {};
    return stream.items[0].image;
}

void ExpectSameDots(const pl::Image& decoded, const QImage& expected)
{
    // These two checks must be fatal: they keep the pixel reads below inside the expected image.
    // The width is compared in whole bytes, so a picture 37 dots wide is compared over 4 bytes, 32
    // dots, and the last 5 columns are ignored.
    ASSERT_EQ(decoded.rowCount, expected.height());
    ASSERT_EQ(decoded.bytesPerRow, expected.width() / 8);
    // Counted and checked once, so that a wrong turn gives one failure with a total instead of one
    // for each dot.
    int mismatches = 0;
    for (int y = 0; y < decoded.rowCount; ++y)
        for (int x = 0; x < decoded.bytesPerRow * 8; ++x)
            mismatches += decoded.Black(x, y) != (qGray(expected.pixel(x, y)) < 128);
    EXPECT_EQ(mismatches, 0);
}

TEST(PrintImage, OrientationTypeFromPageDirAndRotation)
{
    struct Case {
        int pageDir, rotate180;
        OrientationType type;
    };
    // The last case, 2 and 5, pins down that values other than 0 and 1 are accepted and here give
    // the same half turn as 1 and 1.
    for (const Case c :
        { Case { 1, 0, ORIENT_AS_DRAWN }, Case { 0, 0, ORIENT_QUARTER_CLOCKWISE }, Case { 1, 1, ORIENT_HALF_TURN },
            Case { 0, 1, ORIENT_QUARTER_ANTICLOCKWISE }, Case { 2, 5, ORIENT_HALF_TURN } }) {
        PageAttribBlock page = CPage().Attrib();
        page.PageDir = c.pageDir;
        page.Rotate180 = c.rotate180;
        EXPECT_EQ(PrintOrientationType(page), c.type);
    }
}

TEST(PrintImage, WhiteLabelAsGraph)
{
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    settings.compressed = 1;
    PageAttribBlock page = CPage().Attrib();
    const QImage white = WhiteImage(576, 608);

    const QByteArray landscape = EncodePrintImage(white, settings, page);
    EXPECT_EQ(page.PrintDir, 0);
    // The header holds the width in dots, the row count and the coded length. A white first row
    // has no change to record, and neither does a white row after a white one, so each of the 608
    // rows costs a single zero byte.
    EXPECT_EQ(landscape, QByteArray("GRAPH 0,0,576,608,608,") + QByteArray(608, '\0'));

    // PageDir 0 turns the picture a quarter, so width and height swap: 608 dots make 76 bytes a
    // row, and 576 rows make 576 coded bytes. The encoder also writes PrintDir back into the page,
    // which is why the page isn't const.
    page.PageDir = 0;
    const QByteArray portrait = EncodePrintImage(white, settings, page);
    EXPECT_EQ(page.PrintDir, 1);
    EXPECT_EQ(portrait, QByteArray("GRAPH 0,0,608,576,576,") + QByteArray(576, '\0'));
    EXPECT_EQ(DecodeOne(portrait).bytesPerRow, 76);
}

TEST(PrintImage, GraphRowCodingExamples)
{
    std::vector<std::uint8_t> rows(72 * 3, 0);
    rows[72 + 70] = 0x80; // row 1: only byte 70, after a white row
    rows[144 + 70] = 0x80; // row 2 equals row 1
    const std::vector<std::uint8_t> coded = EncodeGraph(72, 3, rows.data());
    // Row 0 is one zero byte. In row 1, byte 70 lies in the second block of 64 (0x40), in that
    // block's first group of 8 (0x80), at place 6 of the group (0x02), followed by the data byte
    // 0x80. Row 2 has no change from row 1, so it is one zero byte again.
    EXPECT_EQ(coded, (std::vector<std::uint8_t> { 0x00, 0x40, 0x80, 0x02, 0x80, 0x00 }));

    // An unchanged row costs one byte even when it is not white.
    std::vector<std::uint8_t> busy(2 * 100);
    for (std::size_t i = 0; i < 100; ++i)
        busy[i] = busy[100 + i] = static_cast<std::uint8_t>(i * 2 + 1); // never 0
    const std::vector<std::uint8_t> busyCoded = EncodeGraph(100, 2, busy.data());
    EXPECT_EQ(busyCoded.back(), 0);
    // Two blocks, 13 groups, 100 data bytes in the first row.
    EXPECT_EQ(busyCoded.size(), 1u + 2u + 13u + 100u + 1u);
    EXPECT_EQ(pl::DecodeGraphRows(100, 2, busyCoded), busy);
}

TEST(PrintImage, LeftOverDotsOfARowAreDropped)
{
    // 75 mm at 12 dots per mm: 900 dots, 112 bytes a row, 4 dots dropped.
    QImage image = WhiteImage(900, 5);
    for (int y = 0; y < 5; ++y)
        image.setPixel(899, y, qRgb(0, 0, 0));
    // The black column at x = 899 falls among the 4 dropped dots, so every packed byte must be
    // zero.
    const pl::Image plain = DecodeOne(EncodeImageCommand(image, ORIENT_AS_DRAWN, {}));
    EXPECT_EQ(plain.word, "BITMAP");
    EXPECT_EQ(plain.bytesPerRow, 112);
    EXPECT_EQ(plain.rows, std::vector<std::uint8_t>(112 * 5, 0));
    const pl::Image coded = DecodeOne(EncodeImageCommand(image, ORIENT_AS_DRAWN, { .compressed = true }));
    // The GRAPH header still states all 900 dots, although the rows carry only 896 of them.
    EXPECT_EQ(coded.widthDots, 900);
    EXPECT_EQ(coded.rows, plain.rows);
}

TEST(PrintImage, Threshold)
{
    struct Case {
        const char* name;
        QRgb dark, light;
        int darkShare; // in percent
        bool darkIsBlack, lightIsBlack;
    };
    const std::vector<Case> cases = {
        { "pure black image", qRgb(0, 0, 0), qRgb(0, 0, 0), 100, true, true },
        { "pure white image", qRgb(255, 255, 255), qRgb(255, 255, 255), 100, false, false },
        { "single grey 115 is above the fixed limit", qRgb(115, 115, 115), qRgb(115, 115, 115), 100, false, false },
        { "single grey 113 is below", qRgb(113, 113, 113), qRgb(113, 113, 113), 100, true, true },
        { "grey 92 on white keeps its dots", qRgb(92, 92, 92), qRgb(255, 255, 255), 20, true, false },
        { "dark blue on white keeps its dots", qRgb(0, 0, 160), qRgb(255, 255, 255), 20, true, false },
        { "red on white", qRgb(255, 0, 0), qRgb(255, 255, 255), 20, true, false },
        { "black on white", qRgb(0, 0, 0), qRgb(255, 255, 255), 20, true, false },
        { "grey box on white keeps its dots", qRgb(128, 128, 128), qRgb(255, 255, 255), 20, true, false },
        { "light grey on white", qRgb(200, 200, 200), qRgb(250, 250, 250), 50, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = WhiteImage(40, 10);
        image.fill(c.light);
        // A share of 20 percent darkens the 8 leftmost of 40 columns, exactly the first byte of
        // each row. The top bit of the first byte is therefore a dark dot, and the lowest bit of
        // the last byte a light one unless the share is 100.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 40 * c.darkShare / 100; ++x)
                image.setPixel(x, y, c.dark);
        const MonoRows rows = ImageToMonoRows(image, ORIENT_AS_DRAWN, false);
        EXPECT_EQ((rows.bytes.front() & 0x80) != 0, c.darkIsBlack);
        EXPECT_EQ((rows.bytes.back() & 0x01) != 0, c.darkShare == 100 ? c.darkIsBlack : c.lightIsBlack);
    }
    QImage single = WhiteImage(4, 4);
    single.fill(qRgb(90, 90, 90));
    // An image of one grey can't be split into two classes, so the threshold stays 0 and the fixed
    // limit decides, as in the 113 and 115 cases above.
    EXPECT_EQ(OtsuThreshold(single), 0);
    QImage two = WhiteImage(4, 4);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 4; ++y)
            two.setPixel(x, y, qRgb(50, 50, 50));
    EXPECT_EQ(OtsuThreshold(two), 50); // the first of the equal best candidates
}

TEST(PrintImage, EncodeDecodeGivesBackTheOrientedImage)
{
    std::mt19937 random(11);
    struct Size {
        int width, height;
    };
    // 64x40 fills whole bytes both ways, 37x51 leaves dots over both ways, and 600x17 has 75 bytes
    // a row, reaching the second block of 64. 8x1 turned a quarter is one dot wide: 8 rows of no
    // bytes, where only the sizes are compared.
    for (const Size size : { Size { 64, 40 }, Size { 37, 51 }, Size { 8, 1 }, Size { 600, 17 } }) {
        const QImage image = RandomImage(size.width, size.height, random);
        for (const OrientationType type :
            { ORIENT_AS_DRAWN, ORIENT_QUARTER_CLOCKWISE, ORIENT_HALF_TURN, ORIENT_QUARTER_ANTICLOCKWISE }) {
            for (const bool compressed : { false, true }) {
                SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " type "
                    + std::to_string(type) + (compressed ? " GRAPH" : " BITMAP"));
                const pl::Image decoded = DecodeOne(EncodeImageCommand(image, type, { .compressed = compressed }));
                EXPECT_EQ(decoded.word, compressed ? "GRAPH" : "BITMAP");
                ExpectSameDots(decoded, Oriented(image, type));
            }
        }
    }
}

TEST(PrintImage, RowsTooWideForTheRowCodingGoAsBitmap)
{
    std::mt19937 random(5);
    const QImage image = RandomImage(4104, 3, random); // 513 bytes a row
    // The row coding marks blocks of 64 bytes in one byte, so it reaches 8 * 64 = 512 bytes. At
    // 513 the request for compression is overruled, and page mode selects the BITMAPEX word.
    const pl::Image decoded
        = DecodeOne(EncodeImageCommand(image, ORIENT_AS_DRAWN, { .compressed = true, .pageMode = true }));
    EXPECT_EQ(decoded.word, "BITMAPEX");
    ExpectSameDots(decoded, image);
    // 4096 dots still fit.
    EXPECT_EQ(DecodeOne(EncodeImageCommand(RandomImage(4096, 2, random), ORIENT_AS_DRAWN, { .compressed = true })).word,
        "GRAPH");
}

TEST(PrintImage, DecoderRefusesDamagedImages)
{
    // BITMAP gives its width in bytes, so 4 by 4 needs 16 bytes and 15 are short. GRAPH gives
    // dots: 16 dots are 2 bytes, yet the coded marks 80 80 01 point at byte 7. Five rows need at
    // least five coded bytes, one each. The zero bytes are built by count because a string made
    // from a literal would end at the first one, and "AB" stands apart so that it isn't read as
    // part of the hex escape.
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "data short", std::string("BITMAP 0,0,4,4,0,") + std::string(15, '\xFF') },
        { "no line end", std::string("BITMAP 0,0,1,1,0,") + "\xFF" + "AB" },
        { "numbers", "GRAPH 0,0,8,1,," },
        { "huge number", "BITMAP 0,0,9999999999,1,0," },
        { "more rows than bytes", std::string("GRAPH 0,0,8,5,1,") + std::string(1, '\0') },
        { "byte beyond the row", std::string("GRAPH 0,0,16,1,4,") + "\x80\x80\x01\x05" },
        { "coded length too long", std::string("GRAPH 0,0,8,1,2,") + std::string(2, '\0') },
        { "row too wide", std::string("GRAPH 0,0,4104,1,1,") + std::string(1, '\0') },
        { "line without end", "SIZE 72 mm,76 mm" },
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(pl::Decode(bytes).Complete());
    }
}

} // namespace
} // namespace pellanor
