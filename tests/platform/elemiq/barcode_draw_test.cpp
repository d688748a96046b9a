// The modules of every offered symbology drawn by DrawModules cover the very
// pixels that filling each dark run on its own covers (the first way they
// were drawn, kept here), on the printer's whole-pixel images of each 32-bit
// format and where the modules fall between pixels or the painter changes
// what a fill does: turned, smoothed, off the pixel grid, at screen scale,
// clipped, half transparent, in other image formats, on shared images, over
// other drawing.
#include "common/text/wide_field.h"
#include "platform/elemiq/barcode_encoder.h"
#include "platform/elemiq/barcode_renderer.h"
#include "platform/elemiq/elemiq.h"
#include "platform/elemiq/text_layout.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace pellanor::elemiq {
namespace {

// The reference that DrawModules is compared with. It goes through the rows from the top and
// paints each stretch of dark modules with one plain fillRect, leaving it to the painter which
// pixels are covered. It has to stay this plain, or the comparison loses its yardstick.
void FillRunsOneByOne(QPainter& painter, const EncodedSymbol& symbol, const BarcodeLayout& layout)
{
    const QColor ink(Qt::black);
    const bool linear = symbol.symbology->shape == SymbolShape::Linear;
    double y = layout.symbol.top();
    for (int row = 0; row < symbol.rows(); ++row) {
        // A linear symbol shares its height evenly among its rows; in the others each row has its
        // own number of units. With rowModules of 3 and a rowUnit of 2 the row is 6 high.
        const double height = linear ? layout.symbol.height() / symbol.rows() : symbol.rowModules[row] * layout.rowUnit;
        for (int column = 0; column < symbol.columns;) {
            if (!symbol.dark(row, column)) {
                ++column;
                continue;
            }
            // Dark modules side by side become one rectangle. With a module of 2, dark columns 3
            // to 5 are filled from 6 to 12 right of the symbol's edge. Separate fills could leave
            // seams when smoothed or off the grid.
            int end = column;
            while (end < symbol.columns && symbol.dark(row, end))
                ++end;
            painter.fillRect(
                QRectF(layout.symbol.left() + column * layout.module, y, (end - column) * layout.module, height), ink);
            column = end;
        }
        y += height;
    }
}

// The number goes into Zint.symbology as it is. The content must be one that this symbology
// accepts, because the tests stop when encoding fails, and it is read as Latin-1.
struct Sample {
    int symbology;
    const char* content;
};

const Sample kSamples[] = {
    { 8, "CODE39-1234" },
    { 25, "CODE93 TEST" },
    { 20, "Pellanor 128" },
    { 16, "[01]09501101530003[10]ABC123" },
    { 98, "A123BJC5D6E71" },
    { 71, "Pellanor DataMatrix 71" },
    { 13, "590123412345" },
    { 84, "MicroPDF417 sample" },
    { 97, "12345" },
    { 55, "PDF417 sample 55" },
    { 58, "https://example.com/?q=Pellanor" },
    { 34, "01234567890" },
    { 37, "123456" },
};

// One way of drawing: the resolution and rounding for the layout, then the state of the painter
// and the kind of image. The table lists values in this order and leaves off trailing defaults, so
// a field added in the middle would shift them.
struct Target {
    const char* name;
    double dotsPerMm;
    bool wholeModules;
    QTransform transform;
    bool antialiased;
    QImage::Format format = QImage::Format_RGB32;
    bool clipped = false;
    double opacity = 1;
    bool shared = false; // another image holds the same pixels
    bool overDrawing = false; // lines of the symbol's area differ before
};

TEST(BarcodeDraw, ModulesCoverTheSamePixelsAsRunsFilledOneByOne)
{
    // The two right-edge targets differ by one pixel: of the 960 in width, a shift of 900 leaves
    // 60 and one of 901 leaves 59. Modules of 0.25 mm at 8 dots per mm are 2 pixels wide, so one
    // of the shifts makes the image's edge cut through a module. The premultiplied target starts
    // at -5, beyond the left edge.
    const Target targets[] = {
        { "printer, on the grid", 8, true, QTransform::fromTranslate(13, 7), false },
        { "printer, 300 dpi", 11.811, true, QTransform::fromTranslate(2, 3), false },
        { "off the grid", 8, true, QTransform::fromTranslate(13.5, 7.25), false },
        { "turned", 8, true, QTransform().translate(200, 10).rotate(90), false },
        { "smoothed", 8, true, QTransform::fromTranslate(13, 7), true },
        { "screen scale", 3.7795, false, QTransform::fromTranslate(4, 4), false },
        { "printer, ARGB32", 8, true, QTransform::fromTranslate(13, 7), false, QImage::Format_ARGB32 },
        { "printer, premultiplied", 8, true, QTransform::fromTranslate(-5, 7), false,
            QImage::Format_ARGB32_Premultiplied },
        { "printer, RGB888", 8, true, QTransform::fromTranslate(13, 7), false, QImage::Format_RGB888 },
        { "printer, over the top and right edges", 8, true, QTransform::fromTranslate(900, -9), false },
        { "printer, over the right edge within a module", 8, true, QTransform::fromTranslate(901, 20), false },
        { "clipped", 8, true, QTransform::fromTranslate(13, 7), false, QImage::Format_RGB32, true },
        { "half transparent", 8, true, QTransform::fromTranslate(13, 7), false, QImage::Format_RGB32, false, 0.5 },
        { "shared image", 8, true, QTransform::fromTranslate(13, 7), false, QImage::Format_RGB32, false, 1, true },
        { "over other drawing", 8, true, QTransform::fromTranslate(13, 7), false, QImage::Format_RGB32, false, 1, false,
            true },
    };
    for (const Sample& sample : kSamples) {
        // At 8 dots per mm these widths are 1, 2, 2.64 and 4 dots, so the third is a module that
        // is no whole number of dots.
        for (const float moduleMm : { 0.125f, 0.25f, 0.33f, 0.5f }) {
            CodebarAttribBlock record {};
            record.Zint.symbology = sample.symbology;
            record.BarWidth = moduleMm;
            const EncodeResult encoded = EncodeBarcode(record, QString::fromLatin1(sample.content));
            ASSERT_TRUE(encoded.symbol) << sample.content << ": " << encoded.error.toStdString();
            for (const Target& target : targets) {
                SCOPED_TRACE(std::string(sample.content) + " module " + std::to_string(moduleMm) + " " + target.name);
                // One layout serves both drawings, so a difference can come only from how the
                // modules are filled.
                const BarcodeLayout layout = LayOutBarcode(
                    record, *encoded.symbol, 120, target.dotsPerMm, target.dotsPerMm, target.wholeModules);
                QImage white(960, 960, target.format);
                white.fill(Qt::white);
                if (target.overDrawing) {
                    // A slanted line and a grey block across the symbol,
                    // and a line of its own now and then.
                    QPainter under(&white);
                    under.setPen(QPen(Qt::blue, 3));
                    under.drawLine(0, 0, 700, 300);
                    under.fillRect(40, 30, 50, 40, QColor(128, 128, 128));
                    // One-pixel lines at 9, 32, 55 and so on down to 285. Pixel lines within one
                    // row of modules then differ, so copying a finished line to those below it
                    // would carry the wrong background into the gaps.
                    for (int y = 9; y < 300; y += 23)
                        under.fillRect(0, y, 960, 1, QColor(200, 0, 0));
                }
                QImage drawn = white;
                QImage expected = white;
                // Copies of a QImage share their pixels until one is written. Detaching both here
                // means that only the shared target draws on an image that another one still
                // holds.
                drawn.detach();
                expected.detach();
                // Taken after the detach, so it shares the pixels of drawn and not those of white.
                // A drawing that wrote to them without detaching would change this image as well.
                const QImage sharing = target.shared ? drawn : QImage();
                for (QImage* image : { &drawn, &expected }) {
                    // Both images get the same state in the same order. The painter ends with each
                    // turn of the loop, so the drawing is finished before the images are compared.
                    QPainter painter(image);
                    painter.setRenderHint(QPainter::Antialiasing, target.antialiased);
                    painter.setTransform(target.transform);
                    // The rectangle is in transformed coordinates: with the shift of 13, 7 it
                    // begins at pixel 23, 12 of the image.
                    if (target.clipped)
                        painter.setClipRect(10, 5, 30, 20); // across the corner of every symbol
                    painter.setOpacity(target.opacity);
                    if (image == &drawn)
                        DrawModules(painter, *encoded.symbol, layout);
                    else
                        FillRunsOneByOne(painter, *encoded.symbol, layout);
                }
                // Two blank images would be equal as well, which the next check rules out, so each
                // target must leave part of the symbol in view.
                EXPECT_TRUE(drawn == expected);
                EXPECT_FALSE(drawn == white);
                if (target.shared) {
                    EXPECT_TRUE(sharing == white); // the other image keeps its pixels
                }
            }
        }
    }
}

// RenderBarcode with the readable line drawn by QPainter::drawText, as it
// first was.
void RenderWithDrawText(QPainter& painter, const CodebarAttribBlock& record, const EncodedSymbol& symbol,
    QSizeF frameMm, double dotsPerMm, bool printer)
{
    painter.save();
    // The caller has scaled the painter to millimetres; this brings it back to one unit per dot.
    painter.scale(1 / dotsPerMm, 1 / dotsPerMm);
    const QTransform world = painter.worldTransform();
    // The corner moves to the nearest whole pixel: from 2.5, 3.25 it goes to 3, 3, a shift of 0.5
    // and -0.25. The shift is multiplied on the right, so it applies after the world transform, in
    // image pixels, even when the painter is turned.
    const QPointF corner = world.map(QPointF(0, 0));
    painter.setWorldTransform(
        world * QTransform::fromTranslate(std::round(corner.x()) - corner.x(), std::round(corner.y()) - corner.y()));
    const BarcodeLayout layout
        = LayOutBarcode(record, symbol, std::round(frameMm.height() * dotsPerMm), dotsPerMm, dotsPerMm, printer);
    // The modules are drawn as RenderBarcode's are meant to be, by DrawModules, so a difference
    // points to the readable line or its place.
    DrawModules(painter, symbol, layout);
    const QFont font = ReferenceFont(ReadWideField(record.LogFont.lfFaceName), record.LogFont);
    // The font is made at a fixed reference size and the painter scaled to the size wanted. For
    // half the reference pixels, unit is 0.5.
    const double unit = layout.fontPixels / kTextReferencePixels;
    painter.translate(layout.text.left(), layout.text.top());
    painter.scale(unit, unit);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText takes the baseline, so adding the ascent puts the top of the line at the layout's
    // corner.
    painter.drawText(QPointF(0, QFontMetricsF(font).ascent()), symbol.readable);
    painter.restore();
}

// Compares both ways of drawing for 4 fonts, 7 texts and 6 targets, 168 pairs of images.
TEST(BarcodeDraw, ReadableLineCoversTheSamePixelsAsDrawText)
{
    CodebarAttribBlock base {};
    base.Zint.symbology = 20;
    base.Zint.show_hrt = 1;
    base.BarWidth = 0.25f;
    base.FontSize = 8;
    const EncodeResult encoded = EncodeBarcode(base, QStringLiteral("PELLANOR-00001"));
    ASSERT_TRUE(encoded.symbol);
    struct Font {
        const char* face;
        int weight, italic, points;
    };
    // A face that does not exist is among them, so the font put in its place has to match too.
    const Font fonts[] = { { "DejaVu Sans", 400, 0, 8 }, { "DejaVu Serif", 700, 1, 11 }, { "", 400, 0, 6 },
        { "No Such Face", 400, 1, 9 } };
    // Digits, GS1 brackets, other scripts (right to left among them), a tab
    // and a line break, which drawText treats in a way of its own.
    const char* const texts[] = { "5901234123457", "(01)09501101530003(10)ABC123", "*PELLANOR 00001*",
        "Ünïcødé ×÷ 中文 مرحبا", "مرحبا 123", "A\tB", "A\nB" };
    struct Target {
        const char* name;
        double dotsPerMm;
        bool printer;
        QTransform transform;
        Qt::LayoutDirection direction = Qt::LayoutDirectionAuto;
    };
    const Target targets[] = {
        { "printer", 8, true, QTransform::fromTranslate(13, 7) },
        { "printer, 300 dpi, off the grid", 11.811, true, QTransform::fromTranslate(2.5, 3.25) },
        { "printer, turned", 8, true, QTransform().translate(300, 10).rotate(90) },
        { "screen", 3.7795, false, QTransform::fromTranslate(4, 4) },
        { "left to right", 8, true, QTransform::fromTranslate(13, 7), Qt::LeftToRight },
        { "right to left", 8, true, QTransform::fromTranslate(13, 7), Qt::RightToLeft },
    };
    for (const Font& font : fonts) {
        CodebarAttribBlock record = base;
        WriteWideField(record.LogFont.lfFaceName, QString::fromLatin1(font.face));
        record.LogFont.lfWeight = font.weight;
        record.LogFont.lfItalic = static_cast<std::uint8_t>(font.italic);
        record.FontSize = static_cast<float>(font.points);
        for (const char* text : texts) {
            // One encoding gives the modules, and only the readable text of a copy is replaced.
            // Texts that the symbology might not take, such as Arabic or a line break, can be
            // drawn this way.
            EncodedSymbol symbol = *encoded.symbol;
            symbol.readable = QString::fromUtf8(text);
            const QSizeF frame = BarcodeFrameMm(record, symbol, 15);
            for (const Target& target : targets) {
                SCOPED_TRACE(std::string(font.face) + " " + text + " " + target.name);
                QImage drawn(700, 400, QImage::Format_RGB32);
                drawn.fill(Qt::white);
                QImage expected = drawn.copy();
                // The address of the image picks the way of drawing: &drawn goes to RenderBarcode,
                // another image to the drawText form. The captured references stay valid on the
                // thread below, as it is joined within the same round.
                const auto draw = [&](QImage* image) {
                    // Twice, so that the second drawing takes what the first kept.
                    for (int time = 0; time < 2; ++time) {
                        QPainter painter(image);
                        painter.setTransform(target.transform);
                        painter.setLayoutDirection(target.direction);
                        painter.scale(target.dotsPerMm, target.dotsPerMm);
                        if (image == &drawn)
                            RenderBarcode(
                                painter, record, &symbol, frame, target.dotsPerMm, target.dotsPerMm, target.printer);
                        else
                            RenderWithDrawText(painter, record, symbol, frame, target.dotsPerMm, target.printer);
                    }
                };
                draw(&drawn);
                // On a thread of its own, which keeps no line, so the line
                // is measured by QFontMetricsF and not taken from the shaping
                // of the drawing above.
                std::thread(draw, &expected).join();
                EXPECT_TRUE(drawn == expected);
            }
        }
    }
}

// A line drawn again at the same spot takes the pixels its drawing gave
// before, where that gives what drawing it anew gives: over the same pixels
// only, whatever they are, and with the same painter state.
TEST(BarcodeDraw, ReadableLineDrawnAgainGivesWhatDrawTextGives)
{
    struct Target {
        const char* name;
        double dotsPerMm;
        QTransform transform;
        QImage::Format format = QImage::Format_RGB32;
        bool antialiased = false;
    };
    // Some of these spots let kept pixels stand in for a new drawing and others may not, such as
    // fractions of a pixel, slanted lines or a line cut off by the edge. The result must match in
    // either case.
    const Target targets[] = {
        { "printer", 8, QTransform::fromTranslate(13, 7) },
        { "off the grid", 8, QTransform::fromTranslate(13.5, 7.25) },
        { "300 dpi", 11.811, QTransform::fromTranslate(2, 3) },
        { "quarter turn", 8, QTransform().translate(300, 10).rotate(90) },
        { "half turn", 8, QTransform().translate(400, 300).rotate(180) },
        { "slanted", 8, QTransform().translate(60, 10).rotate(20) },
        { "screen", 3.7795, QTransform::fromTranslate(4.3, 4.6) },
        { "over the bottom edge", 8, QTransform::fromTranslate(13, 185) },
        { "over the left edge", 8, QTransform::fromTranslate(-100, 7) },
        { "smoothed", 8, QTransform::fromTranslate(13, 7), QImage::Format_RGB32, true },
        { "ARGB32", 8, QTransform::fromTranslate(13, 7), QImage::Format_ARGB32 },
        { "premultiplied", 8, QTransform::fromTranslate(13, 7), QImage::Format_ARGB32_Premultiplied },
        { "RGB888", 8, QTransform::fromTranslate(13, 7), QImage::Format_RGB888 },
    };
    // White; blocks and lines across the line's spot; a half transparent
    // wash; the white again.
    const auto background = [](QImage::Format format, int kind) {
        QImage image(480, 320, format);
        image.fill(kind == 2 ? QColor(0, 0, 255, 40) : QColor(Qt::white));
        if (kind == 1) {
            QPainter under(&image);
            under.fillRect(0, 0, 480, 320, QColor(250, 250, 250));
            under.setPen(QPen(Qt::red, 2));
            for (int x = 0; x < 480; x += 17)
                under.drawLine(x, 0, x + 40, 320);
        }
        return image;
    };
    // Each number is one more drawing at the same spot. The run of zeros gives kept pixels a
    // chance to be used, the step to 1 puts other pixels below the line, and the second 1 repeats
    // those. Pixels kept from one background and used on another would fail where the number
    // changes.
    const int kinds[] = { 0, 0, 0, 1, 1, 0, 2, 0 };
    const Sample samples[]
        = { { 20, "PELLANOR-00001" }, { 16, "[01]09501101530003[10]ABC123" }, { 13, "590123412345" } };
    for (const Sample& sample : samples) {
        CodebarAttribBlock record {};
        record.Zint.symbology = sample.symbology;
        record.Zint.show_hrt = 1;
        record.BarWidth = 0.25f;
        record.FontSize = 8;
        const EncodeResult encoded = EncodeBarcode(record, QString::fromLatin1(sample.content));
        ASSERT_TRUE(encoded.symbol);
        const QSizeF frame = BarcodeFrameMm(record, *encoded.symbol, 15);
        for (const Target& target : targets) {
            SCOPED_TRACE(std::string(sample.content) + " " + target.name);
            for (const int kind : kinds) {
                // A new image with the same pixel values each time, so a repeat can be recognised
                // by its pixels but not by the image object.
                const QImage under = background(target.format, kind);
                QImage drawn = under.copy();
                QImage expected = under.copy();
                for (QImage* image : { &drawn, &expected }) {
                    QPainter painter(image);
                    painter.setRenderHint(QPainter::Antialiasing, target.antialiased);
                    painter.setTransform(target.transform);
                    painter.scale(target.dotsPerMm, target.dotsPerMm);
                    // At 8 and 11.811 dots per mm the printer's layout is asked for, at 3.7795 the
                    // screen's.
                    if (image == &drawn)
                        RenderBarcode(painter, record, encoded.symbol.get(), frame, target.dotsPerMm, target.dotsPerMm,
                            target.dotsPerMm >= 8);
                    else
                        RenderWithDrawText(
                            painter, record, *encoded.symbol, frame, target.dotsPerMm, target.dotsPerMm >= 8);
                }
                EXPECT_TRUE(drawn == expected) << "background " << kind;
            }
        }
    }
}

// The font is registered once for the whole program: readable lines and text
// layouts are checked on either side of that in one test.
TEST(BarcodeDraw, ReadableLinesAndTextLayoutsTakeAFontRegisteredAfterwards)
{
    TextAttribBlock text {};
    WriteWideField(text.LogFont.lfFaceName, QStringLiteral("Michroma"));
    const QString line = QStringLiteral("Lot 20261217-0042");
    // The same cache serves before and after the registering, so by then it holds a layout made
    // with another font.
    ReferenceFontCache layouts;
    const TextLayout laidOutBefore = layouts.LayOut(text, line);

    CodebarAttribBlock record {};
    record.Zint.symbology = 20;
    record.Zint.show_hrt = 1;
    record.BarWidth = 0.25f;
    record.FontSize = 10;
    WriteWideField(record.LogFont.lfFaceName, QStringLiteral("Michroma"));
    const EncodeResult encoded = EncodeBarcode(record, QStringLiteral("PELLANOR 2026"));
    ASSERT_TRUE(encoded.symbol);
    const QSizeF frame = BarcodeFrameMm(record, *encoded.symbol, 15);
    // Place, size and text are the same in each call, so a line kept from an earlier one would be
    // used again here if it outlived the change of fonts.
    const auto draw = [&](bool withDrawText) {
        QImage image(600, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(8, 8);
        if (withDrawText)
            RenderWithDrawText(painter, record, *encoded.symbol, frame, 8, true);
        else
            RenderBarcode(painter, record, encoded.symbol.get(), frame, 8, 8, true);
        return image;
    };
    const QImage beforeRegistering = draw(false);
    // Registering holds for the whole process, so the drawings and layouts from before it have to
    // be made above this line. A negative result means that the font could not be loaded.
    ASSERT_GE(QFontDatabase::addApplicationFont(QStringLiteral(FONT_REGISTERED_LATER)), 0);
    const QImage afterRegistering = draw(false);
    // The match shows that the new font is used. The check after it shows that the font changes
    // the line at all, without which the match would prove little.
    EXPECT_TRUE(afterRegistering == draw(true));
    EXPECT_FALSE(afterRegistering == beforeRegistering);

    const TextLayout laidOutAfter = layouts.LayOut(text, line);
    // Measured without the cache, as the values that the cache must now give too.
    const TextLayout fresh = LayOutText(QFontMetricsF(ReferenceFont(text)), line);
    EXPECT_EQ(laidOutAfter.lineSpacing, fresh.lineSpacing);
    EXPECT_EQ(laidOutAfter.ascent, fresh.ascent);
    EXPECT_EQ(laidOutAfter.averageCharWidth, fresh.averageCharWidth);
    EXPECT_EQ(laidOutAfter.lineWidths, fresh.lineWidths);
    EXPECT_NE(laidOutAfter.averageCharWidth, laidOutBefore.averageCharWidth);
}

} // namespace
} // namespace pellanor::elemiq
