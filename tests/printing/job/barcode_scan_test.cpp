// Barcodes drawn into a label survive the job: drawn with libzint, encoded
// as the printer gets them (turned, BITMAP or GRAPH), decoded from the job
// bytes and read by zxing-cpp.
#include "printing/job/print_job.h"
#include "tests/printing/job/fake_label.h"
#include "tests/support/printer_language/printer_language.h"

// Has to come before the ZXing header, which reads it. ReadDots relies on it to return text() as a
// std::string.
#define ZX_USE_UTF8 1 // text() as UTF-8
#include <ZXing/ReadBarcode.h>
#include <zint.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pellanor {
namespace {

namespace pl = printer_language;

// A symbol as libzint draws it: one image pixel per module dot.
QImage ZintImage(int symbology, const std::string& content)
{
    // The symbol owns its bitmap and frees it on leaving the function, so the pixels are copied
    // into the QImage below.
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    symbol->symbology = symbology;
    symbol->scale = 1.0f;
    symbol->height = 30.0f;
    // Codes below ZINT_ERROR are warnings and still leave a usable bitmap. From ZINT_ERROR up a
    // null image is returned, which the test stops on before building a job.
    if (ZBarcode_Encode_and_Buffer(
            symbol.get(), reinterpret_cast<const unsigned char*>(content.data()), static_cast<int>(content.size()), 0)
        >= ZINT_ERROR)
        return {};
    QImage image(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB32);
    for (int y = 0; y < symbol->bitmap_height; ++y)
        for (int x = 0; x < symbol->bitmap_width; ++x) {
            // The bitmap holds three bytes per pixel in rows without padding. In a symbol 100
            // pixels wide, pixel x = 5, y = 2 starts at 3 * (2 * 100 + 5) = 615.
            const unsigned char* rgb = symbol->bitmap + 3 * (y * symbol->bitmap_width + x);
            image.setPixel(x, y, qRgb(rgb[0], rgb[1], rgb[2]));
        }
    return image;
}

class BarcodeLabel : public testing::FakeLabel {
public:
    QImage symbol;
    // The base class draws first and the symbol goes on top. At 8 dots per mm it starts at dot 32,
    // so a symbol 100 pixels wide covers columns 32 to 231.
    void DrawForPrint(QPainter& painter, const PrintDrawRequest& request) override
    {
        FakeLabel::DrawForPrint(painter, request);
        // Two dots a module, 4 mm from the corner.
        painter.drawImage(
            QRect(4 * request.dotsPerMm, 4 * request.dotsPerMm, symbol.width() * 2, symbol.height() * 2), symbol);
    }
};

// The decoded dots as a grey image with a white border, for the reader.
std::string ReadDots(const pl::Image& image)
{
    // Readers need a light margin around a symbol, and the decoded dots may reach the edge of the
    // image.
    constexpr int kBorder = 16;
    const int width = image.bytesPerRow * 8 + 2 * kBorder;
    const int height = image.rowCount + 2 * kBorder;
    // Starts all white, so the loop writes just the black dots and the border needs no drawing.
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 255);
    for (int y = 0; y < image.rowCount; ++y)
        for (int x = 0; x < image.bytesPerRow * 8; ++x)
            if (image.Black(x, y))
                grey[static_cast<std::size_t>((y + kBorder) * width + x + kBorder)] = 0;
    ZXing::DecodeHints hints;
    // The test prints with PageDir 1 and 0, so the symbol may arrive turned.
    hints.setTryRotate(true);
    const ZXing::Result result
        = ZXing::ReadBarcode(ZXing::ImageView(grey.data(), width, height, ZXing::ImageFormat::Lum), hints);
    // On failure the error text takes the place of the content. It matches neither test string, so
    // the comparison fails and shows the reason.
    return result.isValid() ? result.text() : std::string("<no barcode: ") + ZXing::ToString(result.error()) + ">";
}

TEST(BarcodeScan, PrintedBarcodesReadBack)
{
    struct Case {
        int symbology;
        const char* content;
    };
    // Two symbologies, two directions and two compression settings make eight jobs, each with its
    // own label and cursor.
    for (const Case c : { Case { BARCODE_CODE128, "PLN-20261217" }, Case { BARCODE_QRCODE, "Lot 7 / Qty 24" } }) {
        for (const int pageDir : { 1, 0 }) {
            for (const int compressed : { 0, 1 }) {
                SCOPED_TRACE(std::string(c.content) + " PageDir " + std::to_string(pageDir) + " compressed "
                    + std::to_string(compressed));
                BarcodeLabel label;
                label.drawRecordBar = false;
                label.symbol = ZintImage(c.symbology, c.content);
                ASSERT_FALSE(label.symbol.isNull());
                // Doubled width plus the 32 dot offset has to stay below 576 dots, otherwise a
                // clipped symbol would look like an encoding error.
                ASSERT_LT(label.symbol.width() * 2 + 32, 576) << "the symbol fits the label";
                PageAttribBlock page = CPage().Attrib();
                page.PageDir = pageDir;
                PrintSettingsBlock settings = MakeDefaultPrintSettings();
                settings.compressed = compressed;
                int cursor = 0;
                // The 8 dots per mm here are what the 32 in the width check above assumes for the
                // 4 mm offset.
                const auto items = BuildLabelJob(label, settings, page, { .dotsPerMm = 8 }, cursor, 1);
                ASSERT_TRUE(items);
                // Works from the bytes of the finished job, so the drawing, turning and encoding
                // steps are checked together.
                const pl::Stream stream = pl::Decode(JobRawBytes(*items, false).toStdString());
                ASSERT_TRUE(stream.Complete()) << stream.error;
                const std::vector<pl::Job> jobs = pl::SplitJobs(stream.items);
                // Both sizes are asserted because the comparison below indexes the first job and
                // its first image.
                ASSERT_EQ(jobs.size(), 1u);
                ASSERT_EQ(jobs[0].images.size(), 1u);
                EXPECT_EQ(ReadDots(jobs[0].images[0]), c.content);
            }
        }
    }
}

} // namespace
} // namespace pellanor
