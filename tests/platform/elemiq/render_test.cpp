// Print images at printer resolution and the screen drawing beside them.
#include "engine_fixture.h"

#include "platform/elemiq/shape_stamps.h"
#include "platform/elemiq/text_layout.h"
#include "tests/support/crafted_images.h"

#include <QBuffer>

#include <cmath>
#include <span>

namespace elemiq_test {
namespace {

QImage Printed(ComponentHandle handle, QSize size, float dotsPerMm)
{
    QImage image = WhiteImage(size.width(), size.height());
    QPainter painter(&image);
    QVZ_Print(handle, &painter, dotsPerMm, dotsPerMm);
    return image;
}

QImage Drawn(ComponentHandle handle, QSize size)
{
    QImage image = WhiteImage(size.width(), size.height());
    QPainter painter(&image);
    QVZ_Draw(handle, &painter, -1.0f, -1.0f);
    return image;
}

bool IsInk(const QImage& image, int x, int y)
{
    return image.pixel(x, y) != qRgb(255, 255, 255);
}

// Every pixel is ink exactly inside `outer` and outside `inner`.
void ExpectRing(const QImage& image, QRect outer, QRect inner)
{
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool expected = outer.contains(x, y) && !inner.contains(x, y);
            if (IsInk(image, x, y) != expected && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " should be " << (expected ? "ink" : "white");
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(EngineTest, PrintedBoxIsPixelExactAtPrinterResolution)
{
    struct Case {
        float dotsPerMm;
        QRect outer;
        int pen;
    };
    // A 10 x 5 mm box at (1, 1) with a 0.5 mm pen.
    const Case cases[] = { { 8, QRect(8, 8, 80, 40), 4 }, { 12, QRect(12, 12, 120, 60), 6 } };
    for (const Case& c : cases) {
        const ComponentHandle box = MakeBox(0, 0.5f);
        QVZ_MoveTo(box, 1, 1);
        const QImage image = Printed(box, QSize(150, 90), c.dotsPerMm);
        ExpectRing(image, c.outer, c.outer.adjusted(c.pen, c.pen, -c.pen, -c.pen));
        EXPECT_EQ(image.pixel(c.outer.left(), c.outer.top()), qRgb(0, 0, 0));
    }
}

TEST_F(EngineTest, PrintedLinesAndFilledShapesAreExact)
{
    // A 20 mm line, 0.5 mm thick, centred on y = 10 mm: 160 x 4 dots.
    const ComponentHandle line = MakeLine();
    ExpectRing(Printed(line, QSize(300, 120), 8), QRect(80, 78, 160, 4), QRect());

    // A filled box without outline fills its frame.
    const ComponentHandle filled = MakeBox(0, 0);
    BoxAttribBlock record {};
    QVZ_GetBoxAttrib(filled, &record);
    record.FillColor = 0x0000FF; // red as 0x00BBGGRR
    QVZ_SetBoxAttrib(filled, record);
    const QImage image = Printed(filled, QSize(200, 120), 8);
    ExpectRing(image, QRect(80, 80, 80, 40), QRect());
    EXPECT_EQ(image.pixel(100, 100), qRgb(255, 0, 0));

    // An ellipse stays inside its frame and touches all four sides.
    const ComponentHandle ellipse = Keep(QVZ_AddEllipse(nullptr, 1, 1));
    EXPECT_EQ(InkBounds(Printed(ellipse, QSize(200, 120), 8)), QRect(8, 8, 160, 80));
}

TEST_F(EngineTest, RotatedPrintKeepsTheShapeSize)
{
    // Boxes centred on (15, 12.5) mm = (120, 100) dots. Turned a quarter,
    // a side of an even number of dots lies exactly about the centre, and
    // one of an odd number reaches half a dot further right or down.
    struct Case {
        float width, height;
        double degrees;
        QRect ink;
    };
    const Case cases[] = {
        { 10, 5, 90, QRect(100, 60, 40, 80) },
        { 10, 5, 270, QRect(100, 60, 40, 80) },
        { 10.125f, 5, 0, QRect(80, 80, 81, 40) },
        { 10.125f, 5, 90, QRect(100, 60, 40, 81) },
        { 10.125f, 5, 180, QRect(80, 80, 81, 40) },
        { 10.125f, 5, 270, QRect(100, 60, 40, 81) },
        { 10, 5.125f, 90, QRect(100, 60, 41, 80) },
        { 10.125f, 5.125f, 270, QRect(100, 60, 41, 81) },
    };
    for (const Case& c : cases) {
        const ComponentHandle box = MakeBox(c.degrees, 0.5f);
        BoxAttribBlock record {};
        QVZ_GetBoxAttrib(box, &record);
        record.Common.Left = 15 - c.width / 2;
        record.Common.Top = 12.5f - c.height / 2;
        record.Common.Width = c.width;
        record.Common.Height = c.height;
        QVZ_SetBoxAttrib(box, record);
        EXPECT_EQ(InkBounds(Printed(box, QSize(200, 200), 8)), c.ink)
            << c.width << " x " << c.height << " at " << c.degrees;
    }

    // A line of odd thickness turned upright: 20 mm from y 0 to 20.
    const ComponentHandle line = MakeLine(90);
    LineAttribBlock record {};
    QVZ_GetLineAttrib(line, &record);
    record.Thickness = 0.375f; // 3 dots
    QVZ_SetLineAttrib(line, record);
    EXPECT_EQ(InkBounds(Printed(line, QSize(300, 300), 8)), QRect(159, 0, 3, 160));
}

TEST_F(EngineTest, ScreenDrawingDiffersFromPrintOnlyByTheSelection)
{
    for (double degrees : { 0.0, 30.0 }) {
        const ComponentHandle box = MakeBox(degrees, 0.5f);
        const ComponentHandle text = MakeText(QStringLiteral("Ab"));
        for (ComponentHandle handle : { box, text }) {
            const QSize size(260, 200);
            const QImage printed = Printed(handle, size, kScale);
            EXPECT_EQ(Drawn(handle, size), printed) << "unselected at " << degrees;

            QVZ_SetSelected(handle, 1);
            const QImage drawn = Drawn(handle, size);
            QVZ_SetSelected(handle, 0);
            // Allowed to differ: the outline of the rotated frame and the
            // handle squares.
            const QRectF frameMm = QVZ_GetCrisisRectMm(handle);
            QList<QPointF> handles;
            for (int number = 1; number <= 7; ++number)
                if (const auto p = QVZ_GetHandlePosition(handle, number))
                    handles.append(*p);
            TextAttribBlock textRecord {};
            BoxAttribBlock boxRecord {};
            const CommonHead head = QVZ_GetTextAttrib(handle, &textRecord)
                ? textRecord.Common
                : (QVZ_GetBoxAttrib(handle, &boxRecord), boxRecord.Common);
            const QPointF centre = QPointF(head.CenterX, head.CenterY) * kScale;
            const double hw = head.Width / 2 * kScale, hh = head.Height / 2 * kScale;
            const double a = head.Angle;
            int differing = 0, outside = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    if (drawn.pixel(x, y) == printed.pixel(x, y))
                        continue;
                    ++differing;
                    bool onHandle = false;
                    for (const QPointF& h : handles)
                        onHandle
                            |= std::abs(x - h.x()) <= kHandleHalfSize + 1 && std::abs(y - h.y()) <= kHandleHalfSize + 1;
                    // Distance from the frame's outline, in the frame.
                    const QPointF v = QPointF(x + 0.5, y + 0.5) - centre;
                    const double lx = v.x() * std::cos(a) - v.y() * std::sin(a);
                    const double ly = v.x() * std::sin(a) + v.y() * std::cos(a);
                    const double fromEdge = std::min(std::abs(std::abs(lx) - hw), std::abs(std::abs(ly) - hh));
                    const bool onFrame = std::abs(lx) <= hw + 1.5 && std::abs(ly) <= hh + 1.5 && fromEdge <= 1.5;
                    if (!onHandle && !onFrame)
                        ++outside;
                }
            EXPECT_GT(differing, 0) << "the selection shows";
            EXPECT_EQ(outside, 0) << "at " << degrees;
            EXPECT_TRUE(frameMm.isValid());
        }
    }
}

// Square-cornered boxes are filled on the screen as rectangles of whole
// pixels; they must set the pixels the printer's outline paths set.
TEST_F(EngineTest, ScreenBoxesMatchPrintedOnesAtAnyScale)
{
    struct Case {
        float scale;
        double degrees;
        float thickness;
        std::int32_t fill;
    };
    const Case cases[] = {
        { 7.63f, 0, 0.3f, kNoColor }, { 10.5f, 0, 0.25f, 0x00FF00 }, { 3.3f, 90, 0.5f, 0x0000FF },
        { 12.0f, 270, 1.0f, kNoColor }, { 5.5f, 180, 3.0f, 0xFF0000 }, // the pen meets itself: no inside left
        { 9.1f, 0, 0.0f, 0x808080 }, // fill only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " px/mm, " << c.degrees << " degrees, pen " << c.thickness);
        const ComponentHandle box = MakeBox(c.degrees, c.thickness);
        BoxAttribBlock record {};
        QVZ_GetBoxAttrib(box, &record);
        record.FillColor = c.fill;
        record.LineColor = 0x203040;
        QVZ_SetBoxAttrib(box, record);
        QVZ_SetScale(box, c.scale, c.scale);
        const QSize size(300, 300);
        const QImage printed = Printed(box, size, c.scale);
        EXPECT_EQ(Drawn(box, size), printed);
        EXPECT_NE(printed, WhiteImage(size.width(), size.height()));
    }
}

// Printed boxes and ellipses of one size are filled by Qt once and then
// copied from that filling: every pixel must be the one Qt's own filling
// sets, at every printer resolution, turned or not, at whole and fractional
// places and where the image's edges cut them.
TEST_F(EngineTest, StampedShapesSetThePixelsQtSets)
{
    struct Shape {
        bool ellipse;
        float width, height, thickness, radius;
        std::int32_t fill;
        bool circle = false;
        double degrees = 0;
    };
    const Shape shapes[] = {
        { true, 20, 10, 0.3f, 0, kNoColor }, // the new ellipse
        { false, 20, 10, 0.3f, 0, kNoColor }, // the new box
        { true, 7.3f, 11.1f, 0.5f, 0, 0x00A0FF }, { true, 9, 6, 0.25f, 0, 0x00FF00, true },
        { false, 12.4f, 5.2f, 0.7f, 2.0f, 0x0000FF }, // rounded
        { false, 8, 8, 0, 0, 0x808080 }, // filled only
        { true, 10, 4, 0.4f, 0, kNoColor, false, 90 }, { true, 6, 3, 2.0f, 0, 0x123456 }, // the pen meets itself
    };
    const QPointF places[]
        = { { 1, 1 }, { 23, 4 }, { 3.125, 30.5 }, { 41.37, 17.9 }, { -3, 20 }, { 60, 45 }, { 30, -2 }, { 12.5, 12.5 } };
    std::vector<ComponentHandle> handles;
    for (const Shape& shape : shapes)
        for (const QPointF& place : places) {
            const auto style = [&](auto& record) {
                record.Common.Left = static_cast<float>(place.x());
                record.Common.Top = static_cast<float>(place.y());
                record.Common.Width = shape.width;
                record.Common.Height = shape.height;
                record.Common.Angle = static_cast<float>(qDegreesToRadians(shape.degrees));
                record.Thickness = shape.thickness;
                record.Radius = shape.radius;
                record.LineColor = 0x203040;
                record.FillColor = shape.fill;
            };
            if (shape.ellipse) {
                const ComponentHandle ellipse = Keep(QVZ_AddEllipse(nullptr, 0, 0));
                EllipseAttribBlock record {};
                QVZ_GetEllipseAttrib(ellipse, &record);
                style(record);
                record.Circle = shape.circle ? 1 : 0;
                QVZ_SetEllipseAttrib(ellipse, record);
                handles.push_back(ellipse);
            } else {
                const ComponentHandle box = Keep(QVZ_AddBox(nullptr, 0, 0));
                BoxAttribBlock record {};
                QVZ_GetBoxAttrib(box, &record);
                style(record);
                QVZ_SetBoxAttrib(box, record);
                handles.push_back(box);
            }
        }
    for (const float dotsPerMm : { 8.0f, 11.81f, 12.0f, 24.0f }) {
        SCOPED_TRACE(testing::Message() << dotsPerMm << " dots/mm");
        const auto print = [&](bool throughQt) {
            QImage image = WhiteImage(64 * static_cast<int>(dotsPerMm), 48 * static_cast<int>(dotsPerMm));
            QPainter painter(&image);
            if (throughQt)
                painter.setClipRect(image.rect()); // a clip keeps Qt filling every shape
            for (const ComponentHandle handle : handles)
                QVZ_Print(handle, &painter, dotsPerMm, dotsPerMm);
            return image;
        };
        const unsigned long stampedBefore = ShapesFilledFromStamps();
        const QImage stamped = print(false);
        if (dotsPerMm == 8.0f) {
            EXPECT_GT(ShapesFilledFromStamps(), stampedBefore);
        }
        EXPECT_EQ(stamped, print(true));
    }
}

// The screen draws text lines from glyphs shaped once; each must set the
// pixels QPainter::drawText sets, the first time and from what was kept.
TEST(TextLines, KeptGlyphsDrawWhatDrawTextDraws)
{
    QFont italic = ReferenceFont(QString());
    italic.setItalic(true);
    QFont underlined = ReferenceFont(QStringLiteral("DejaVu Serif"));
    underlined.setUnderline(true);
    const QFont fonts[] = { ReferenceFont(QString()), italic, underlined };
    const QString lines[] = { QStringLiteral("Item 0  Lot 20261217-0001"), QStringLiteral("Wy fjord AVAT"),
        QStringLiteral("中文标签 label"), QStringLiteral("שלום abc"), QString() };
    struct Placement {
        double degrees;
        double unit; // pixels per reference unit
        bool mirrored;
    };
    const Placement placements[] = { { 0, 0.0164, false }, { -30, 0.0371, false }, { -90, 0.02, true } };
    for (const QFont& font : fonts)
        for (const QString& line : lines)
            for (const Placement& place : placements) {
                SCOPED_TRACE(testing::Message()
                    << line.toStdString() << " " << font.key().toStdString() << " at " << place.degrees << " degrees");
                const auto draw = [&](bool kept) {
                    QImage image(500, 300, QImage::Format_RGB32);
                    image.fill(QColor(40, 120, 200));
                    QPainter painter(&image);
                    painter.translate(200.3, 150.7);
                    painter.rotate(place.degrees);
                    painter.scale(place.unit * (place.mirrored ? -1 : 1), place.unit);
                    painter.setFont(font);
                    painter.setPen(QColor(200, 30, 90));
                    const QPointF baseline(5.5, QFontMetricsF(font).ascent());
                    if (kept)
                        DrawTextLine(painter, font, line, baseline);
                    else
                        painter.drawText(baseline, line);
                    return image;
                };
                const QImage expected = draw(false);
                EXPECT_EQ(draw(true), expected) << "shaped now";
                EXPECT_EQ(draw(true), expected) << "kept";
            }
}

// A line shaped to be drawn gives its width too, so it is not shaped again to
// be measured: that width must be the one QFontMetricsF measures, for every
// font, size and text it is taken for.
TEST(TextLines, ShapedAdvanceIsTheMeasuredOne)
{
    QFont boldItalic = ReferenceFont(QStringLiteral("DejaVu Serif"));
    boldItalic.setBold(true);
    boldItalic.setItalic(true);
    QFont hinted(QStringLiteral("DejaVu Sans"));
    hinted.setPointSizeF(7.5);
    QFont cjk = ReferenceFont(QStringLiteral("WenQuanYi Micro Hei"));
    QFont fonts[] = { ReferenceFont(QString()), boldItalic, ReferenceFont(QStringLiteral("DejaVu Sans Mono")), hinted,
        cjk, ReferenceFont(QStringLiteral("No Such Face")) };
    const QString texts[] = { QStringLiteral("Item 0  Lot 20261217-0001"), QStringLiteral("   leading spaces"),
        QStringLiteral("trailing spaces   "), QStringLiteral(" "), QStringLiteral("AVAT Wy Te To fi ffl LT"),
        QStringLiteral("中文标签 label"), QStringLiteral("e\u0301 a\u0308 Ünïcødé"),
        QStringLiteral("no\u00a0break\u200bzero width"), QStringLiteral("Ѐ Ω ∑ ≥ ½ € \U0001F600 \U00010000"),
        QStringLiteral("(01)09501101530003(17)261231"), QString() };
    const int pixelSizes[] = { 0, 9, 13, 40 };
    for (QFont& font : fonts)
        for (const int pixels : pixelSizes) {
            if (pixels != 0)
                font.setPixelSize(pixels);
            for (const QString& text : texts) {
                SCOPED_TRACE(testing::Message() << text.toStdString() << " in " << font.key().toStdString());
                ASSERT_TRUE(AdvanceAsMeasured(text));
                EXPECT_EQ(ShapeLeftToRight(font, text).advance, QFontMetricsF(font).horizontalAdvance(text));
            }
        }
    // Tabs, breaks, controls and text written from the right are measured
    // by QFontMetricsF itself.
    for (const QString& text : { QStringLiteral("a\tb"), QStringLiteral("a\u2028b"), QStringLiteral("a\u0007b"),
             QStringLiteral("שלום abc"), QStringLiteral("abc \u0627\u0644"), QStringLiteral("a\u202eb") })
        EXPECT_FALSE(AdvanceAsMeasured(text)) << text.toStdString();
}

TEST_F(EngineTest, TextLayoutIsTheSameAtEveryResolution)
{
    const ComponentHandle text = MakeText(QStringLiteral("Label 123"), 12);
    TextAttribBlock before {};
    QVZ_GetTextAttrib(text, &before);
    // The screen scale does not change the layout.
    QVZ_SetScale(text, 3.7f, 3.7f);
    QVZ_SetDpi(text, 12);
    TextAttribBlock after {};
    QVZ_GetTextAttrib(text, &after);
    EXPECT_EQ(after.Common.Width, before.Common.Width);
    EXPECT_EQ(after.Common.Height, before.Common.Height);

    // Printed at 8 and at 24 dots per mm, the ink covers the same millimetres.
    const QRect at8 = InkBounds(Printed(text, QSize(400, 200), 8));
    const QRect at24 = InkBounds(Printed(text, QSize(1200, 600), 24));
    ASSERT_FALSE(at8.isNull());
    EXPECT_NEAR(at24.left() / 24.0, at8.left() / 8.0, 0.2);
    EXPECT_NEAR(at24.right() / 24.0, at8.right() / 8.0, 0.2);
    EXPECT_NEAR(at24.top() / 24.0, at8.top() / 8.0, 0.2);
    EXPECT_NEAR(at24.bottom() / 24.0, at8.bottom() / 8.0, 0.2);
    // The ink lies inside the frame the record gives.
    EXPECT_GE(at24.left() / 24.0, before.Common.Left - 0.1);
    EXPECT_LE(at24.right() / 24.0, before.Common.SecondX + 0.1);
}

TEST_F(EngineTest, TextFontStylesLinesAlignmentAndRotation)
{
    const ComponentHandle plain = MakeText(QStringLiteral("Wide text"));
    const ComponentHandle bold = MakeText(QStringLiteral("Wide text"));
    QVZ_SetFontBold(bold, 1);
    TextAttribBlock p {}, b {};
    QVZ_GetTextAttrib(plain, &p);
    QVZ_GetTextAttrib(bold, &b);
    EXPECT_EQ(b.LogFont.lfWeight, 700);
    EXPECT_GT(b.Common.Width, p.Common.Width);
    QVZ_SetFontItalic(bold, 1);
    QVZ_SetFontUnderLine(bold, 1);
    const LOGFONTW font = QVZ_GetLogFont(bold);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfUnderline, 1);
    EXPECT_EQ(font.lfHeight, 20);
    EXPECT_EQ(QVZ_GetLogFont(MakeBox()).lfHeight, 0);

    // Two lines are twice as high as one.
    const ComponentHandle two = MakeText(QStringLiteral("Wide text\r\nx"));
    TextAttribBlock t {};
    QVZ_GetTextAttrib(two, &t);
    EXPECT_NEAR(t.Common.Height, 2 * p.Common.Height, 1e-4);
    EXPECT_FLOAT_EQ(t.Common.Width, p.Common.Width);

    // Right alignment puts the short second line at the right edge.
    t.Style.HoriAlign = TEXT_ALIGN_RIGHT;
    QVZ_SetTextAttrib(two, t);
    const QImage image = Printed(two, QSize(600, 300), 8);
    const int frameMiddle = static_cast<int>((t.Common.Left + t.Common.Width / 2) * 8);
    const int frameRight = static_cast<int>(std::ceil(t.Common.SecondX * 8));
    const int secondLineTop = static_cast<int>((t.Common.Top + t.Common.Height * 0.6) * 8);
    const QRect secondLine = InkBounds(image.copy(0, secondLineTop, 600, 300 - secondLineTop));
    EXPECT_GT(secondLine.left(), frameMiddle);
    EXPECT_LE(secondLine.right(), frameRight + 1);

    // Turned by 90 degrees the ink stands upright.
    QVZ_SetComponentAngle(plain, static_cast<float>(M_PI / 2));
    const QRect upright = InkBounds(Printed(plain, QSize(600, 600), 8));
    EXPECT_GT(upright.height(), 2 * upright.width());
    EXPECT_EQ(QVZ_GetLogFont(plain).lfEscapement, 900);
}

QByteArray PngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(EngineTest, PicturesDrawScaledAndRepeated)
{
    // A 10 x 20 pixel image: red top half, blue bottom half.
    QImage source(10, 20, QImage::Format_RGB32);
    source.fill(Qt::red);
    for (int y = 10; y < 20; ++y)
        for (int x = 0; x < 10; ++x)
            source.setPixel(x, y, qRgb(0, 0, 255));
    const QByteArray png = PngOf(source);
    const PictureBuffer buffer { static_cast<std::int32_t>(png.size()),
        reinterpret_cast<const unsigned char*>(png.constData()) };

    const ComponentHandle picture = Keep(QVZ_AddPicture(nullptr, 0, 0));
    QVZ_SetPicture(picture, &buffer);
    QVZ_PreparePicture(picture);
    PictureAttribBlock record {};
    QVZ_GetPictureAttrib(picture, &record);
    EXPECT_EQ(record.OrginalWidth, 10);
    EXPECT_EQ(record.OrginalHeight, 20);
    EXPECT_EQ(record.PictureSize, png.size());
    EXPECT_FLOAT_EQ(record.Common.Height, 2 * record.Common.Width); // the first image sets the aspect

    QVZ_SetWidth(picture, 5);
    QVZ_SetHeight(picture, 10);
    QImage image = Printed(picture, QSize(40, 80), 4); // 20 x 40 dots
    EXPECT_EQ(image.pixel(10, 5), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(10, 35), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(30, 20), qRgb(255, 255, 255));

    // Repeated down to 30 mm: three tiles, red and blue by turns.
    QVZ_SetHeight(picture, 0);
    QVZ_SetRepeat(picture, 1, 0, 30);
    image = Printed(picture, QSize(40, 140), 4);
    for (int tile = 0; tile < 3; ++tile) {
        EXPECT_EQ(image.pixel(10, tile * 40 + 5), qRgb(255, 0, 0)) << tile;
        EXPECT_EQ(image.pixel(10, tile * 40 + 35), qRgb(0, 0, 255)) << tile;
    }
    EXPECT_EQ(image.pixel(10, 125), qRgb(255, 255, 255)); // stops at 30 mm

    // A wide, one-pixel-high image repeated down a lace of 100 m: its tiles
    // are far thinner than a dot, and only what reaches the page is drawn.
    QImage strip(16000, 1, QImage::Format_RGB32);
    strip.fill(Qt::red);
    const QByteArray stripPng = PngOf(strip);
    const PictureBuffer stripBuffer { static_cast<std::int32_t>(stripPng.size()),
        reinterpret_cast<const unsigned char*>(stripPng.constData()) };
    const ComponentHandle lace = Keep(QVZ_AddPicture(nullptr, 0, 0));
    QVZ_SetPicture(lace, &stripBuffer);
    QVZ_PreparePicture(lace);
    QVZ_SetWidth(lace, 0.5f);
    QVZ_SetRepeat(lace, 1, 0, 100000);
    image = Printed(lace, QSize(20, 40), 8); // 4 dots wide
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 39), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(10, 20), qRgb(255, 255, 255));

    // Bytes that are no image print nothing; the screen marks the place.
    const char junk[] = "not an image";
    const PictureBuffer bad { sizeof junk, reinterpret_cast<const unsigned char*>(junk) };
    QVZ_SetPicture(picture, &bad);
    QVZ_PreparePicture(picture);
    EXPECT_TRUE(InkBounds(Printed(picture, QSize(40, 140), 4)).isNull());
    QVZ_SetScale(picture, 4, 4);
    EXPECT_FALSE(InkBounds(Drawn(picture, QSize(40, 140))).isNull());
    QVZ_SetPicture(picture, nullptr); // no bytes is fine too
    QVZ_PreparePicture(picture);
}

// The same bytes handed over again (a record pushed twice) keep the decoded
// image, and preparing sets the record from it as from a fresh decoding;
// other bytes replace it.
TEST_F(EngineTest, PictureBytesHandedAgainKeepTheirImageAndSetTheRecord)
{
    QImage red(8, 4, QImage::Format_Indexed8);
    red.setColorTable({ qRgb(255, 0, 0) });
    red.fill(0);
    const QByteArray png = PngOf(red);
    const PictureBuffer buffer { static_cast<std::int32_t>(png.size()),
        reinterpret_cast<const unsigned char*>(png.constData()) };
    const ComponentHandle picture = Keep(QVZ_AddPicture(nullptr, 0, 0));
    QVZ_SetPicture(picture, &buffer);
    QVZ_PreparePicture(picture);
    PictureAttribBlock first {};
    ASSERT_TRUE(QVZ_GetPictureAttrib(picture, &first));
    ASSERT_EQ(first.OrginalWidth, 8);
    const int depth = first.BitsPerPixel;
    EXPECT_LT(depth, 32) << "the depth of the image file, not of the converted image";

    PictureAttribBlock stale = first;
    stale.OrginalWidth = 0;
    stale.OrginalHeight = 0;
    stale.BitsPerPixel = 99;
    stale.Common.Width = 4;
    ASSERT_TRUE(QVZ_SetPictureAttrib(picture, stale));
    QVZ_SetPicture(picture, &buffer);
    EXPECT_FALSE(InkBounds(Printed(picture, QSize(40, 40), 4)).isNull()) << "drawn without preparing again";
    QVZ_PreparePicture(picture);
    PictureAttribBlock again {};
    ASSERT_TRUE(QVZ_GetPictureAttrib(picture, &again));
    EXPECT_EQ(again.OrginalWidth, 8);
    EXPECT_EQ(again.OrginalHeight, 4);
    EXPECT_EQ(again.BitsPerPixel, depth);
    EXPECT_FLOAT_EQ(again.Common.Height, 2.0f) << "a first image sets the aspect";

    const QByteArray tall = PngOf(QImage(3, 9, QImage::Format_RGB32));
    const PictureBuffer other { static_cast<std::int32_t>(tall.size()),
        reinterpret_cast<const unsigned char*>(tall.constData()) };
    QVZ_SetPicture(picture, &other);
    QVZ_PreparePicture(picture);
    ASSERT_TRUE(QVZ_GetPictureAttrib(picture, &again));
    EXPECT_EQ(again.OrginalWidth, 3);
    EXPECT_EQ(again.OrginalHeight, 9);
    EXPECT_EQ(again.PictureSize, tall.size());
}

// A header can announce less than the image holds (an icon's directory
// entry, a GIF's screen): pictures are held to what the decoder gives, so
// one that takes more decoded than a picture may is drawn as missing however
// small its header says it is, and whatever is decoded stays within bounds.
TEST_F(EngineTest, PicturesAreBoundedByWhatTheyDecodeTo)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize shown; // 0 x 0: drawn as missing
    };
    const Case cases[] = {
        { "icon announcing 1 x 1, frame 8000 x 4000", test::IconWithLargerFrame({ 1, 1 }, { 8000, 4000 }),
            { 8000, 4000 } },
        { "icon announcing 1 x 1, frame 9000 x 4000", test::IconWithLargerFrame({ 1, 1 }, { 9000, 4000 }), { 0, 0 } },
        { "icon announcing 256 x 256, frame 12000 x 12000", test::IconWithLargerFrame({ 0, 0 }, { 12000, 12000 }),
            { 0, 0 } },
        { "GIF without a screen size, frame 9000 x 4000", test::GifWithFrame({ 0, 0 }, { 9000, 4000 }), { 0, 0 } },
        { "GIF of a 1 x 1 screen, frame 9000 x 4000", test::GifWithFrame({ 1, 1 }, { 9000, 4000 }), { 1, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(c.bytes.constData()), std::size_t(c.bytes.size()));
        const QImage image = DecodeBoundedPicture(bytes);
        const std::int64_t measured = MeasurePicture(bytes);
        EXPECT_EQ(image.size(), c.shown);
        if (c.shown.isEmpty()) {
            // Too large, whether the header, the decoder's own limit or the
            // frame it gave told so.
            EXPECT_TRUE(measured < 0 || measured > kMaxPictureDecodedBytes) << measured;
        } else {
            EXPECT_EQ(measured, std::int64_t(c.shown.width()) * c.shown.height() * 4);
        }

        const PictureBuffer buffer { static_cast<std::int32_t>(c.bytes.size()),
            reinterpret_cast<const unsigned char*>(c.bytes.constData()) };
        const ComponentHandle picture = Keep(QVZ_AddPicture(nullptr, 0, 0));
        QVZ_SetPicture(picture, &buffer);
        QVZ_PreparePicture(picture);
        PictureAttribBlock record {};
        ASSERT_TRUE(QVZ_GetPictureAttrib(picture, &record));
        EXPECT_EQ(QSize(record.OrginalWidth, record.OrginalHeight), c.shown);
        QVZ_ReleaseComponent(picture);
    }
}

TEST_F(EngineTest, BarcodesHoldTheirContentAndRfidIsNeverPrinted)
{
    const ComponentHandle codebar = Keep(QVZ_AddCodebar(nullptr, 1, 1));
    QVZ_SetContent(codebar, QStringLiteral("12345678"));
    QVZ_Encode(codebar);
    EXPECT_EQ(*QVZ_GetContent(codebar), QStringLiteral("12345678"));
    EXPECT_TRUE(QVZ_GetEncodeError(codebar).isEmpty());
    CodebarAttribBlock record {};
    QVZ_GetCodebarAttrib(codebar, &record);
    // The symbol starts at the frame's corner and is as wide as the frame.
    const QRect ink = InkBounds(Printed(codebar, QSize(400, 200), 8));
    EXPECT_EQ(ink.topLeft(), QPoint(8, 8));
    EXPECT_EQ(ink.width(), qRound(record.Common.Width * 8));

    const ComponentHandle rfid = Keep(QVZ_AddRfid(nullptr, 1, 1));
    EXPECT_TRUE(InkBounds(Printed(rfid, QSize(400, 200), 8)).isNull()); // never printed
    EXPECT_FALSE(InkBounds(Drawn(rfid, QSize(400, 200))).isNull());
}

} // namespace
} // namespace elemiq_test
