// Change counts and drawing extents, which let a view draw again only where
// components changed.
#include "engine_fixture.h"

#include <QPainter>

#include <algorithm>
#include <functional>

namespace elemiq_test {
namespace {

constexpr float kViewScale = 10.5f; // pixels per mm: whole-pixel modules are wider than the frame
// Room to the left of and above the label origin, so ink at negative label coordinates still lands
// on the image. With the 600-pixel image this covers label pixels -150 to 449 on both axes, about
// 14.2 mm before the origin at 10.5 pixels per mm.
const QPoint kLabelOffset(150, 150);

// Every pixel the component sets on a white image, in label pixels.
std::vector<QPoint> DrawnPixels(ComponentHandle handle)
{
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block destroys the painter, which ends painting before the pixels are read.
        QPainter painter(&image);
        painter.translate(kLabelOffset);
        QVZ_Draw(handle, &painter, kViewScale, kViewScale);
    }
    std::vector<QPoint> pixels;
    // A pixel counts if it differs from pure white at all, so faint antialiased edges are
    // included. Taking the offset off again undoes the translate: image pixel (100, 160) is
    // reported as (-50, 10), in the same coordinates as the extent.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                pixels.push_back(QPoint(x, y) - kLabelOffset);
    return pixels;
}

// Builds each component, asks for its extent, then draws it at the same scale and looks for ink
// outside that rectangle. The check goes one way: an extent larger than the ink passes.
TEST_F(EngineTest, DrawExtentHoldsEveryPixelDrawn)
{
    // Reads the record first so that fields a case does not touch keep the component's own values.
    // The edit runs before the record is written back, and content and encoding come last, so the
    // symbol is encoded with the edited settings.
    const auto barcode = [this](int symbology, const char* content, auto&& edit) {
        const ComponentHandle handle = Keep(QVZ_AddCodebar(nullptr, 12, 12));
        CodebarAttribBlock record {};
        QVZ_GetCodebarAttrib(handle, &record);
        record.Zint.symbology = symbology;
        edit(record);
        QVZ_SetCodebarAttrib(handle, record);
        QVZ_SetContent(handle, QString::fromLatin1(content));
        QVZ_Encode(handle);
        return handle;
    };
    struct Case {
        const char* name;
        // Called inside the loop, so a component is made only when its case runs and its failures
        // carry the case name.
        std::function<ComponentHandle()> make;
    };
    const Case cases[] = {
        { "italic text turned 30 degrees",
            [&] {
                const ComponentHandle text = MakeText(QStringLiteral("fjord Wy\nÅngström"), 28);
                QVZ_SetFontItalic(text, 1);
                QVZ_SetFontUnderLine(text, 1);
                // The setter takes radians, so 30 degrees goes in as about 0.524.
                QVZ_SetComponentAngle(text, static_cast<float>(qDegreesToRadians(30.0)));
                return text;
            } },
        { "readable line shifted left of the bars and above them",
            [&] {
                return barcode(20, "PLN-200001", [](CodebarAttribBlock& r) {
                    r.Zint.show_hrt = 1;
                    r.Placement = 1;
                    r.Hor = -9.0f;
                    r.Ver = 4.0f;
                });
            } },
        { "readable line below a bar code turned a quarter",
            [&] {
                const ComponentHandle handle = barcode(20, "12345678", [](CodebarAttribBlock& r) {
                    r.Zint.show_hrt = 1;
                    r.Hor = 12.0f;
                    r.LogFont.lfHeight = 14;
                });
                QVZ_SetComponentAngle(handle, static_cast<float>(qDegreesToRadians(90.0)));
                return handle;
            } },
        { "QR code with its line",
            [&] {
                return barcode(58, "https://example.com/lot/5001", [](CodebarAttribBlock& r) {
                    r.Zint.show_hrt = 1;
                    r.BarWidth = 0.33f;
                });
            } },
        { "refused content, crossed out", [&] { return barcode(13, "not digits", [](CodebarAttribBlock&) {}); } },
        { "selected box turned 45 degrees, handles and all",
            [&] {
                const ComponentHandle box = MakeBox(45, 1.0f);
                // Selection marks are drawn too, so the extent has to reach past the box's own
                // outline.
                QVZ_SetSelected(box, 1);
                return box;
            } },
        { "dashed line turned 120 degrees",
            [&] {
                const ComponentHandle line = MakeLine(120);
                LineAttribBlock record {};
                QVZ_GetLineAttrib(line, &record);
                record.VisualLine = LINE_DASH_DOT;
                QVZ_SetLineAttrib(line, record);
                return line;
            } },
        { "picture without an image", [&] { return Keep(QVZ_AddPicture(nullptr, 5, 5)); } },
        { "selected ellipse",
            [&] {
                const ComponentHandle ellipse = Keep(QVZ_AddEllipse(nullptr, 2, 3));
                QVZ_SetSelected(ellipse, 2);
                return ellipse;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ComponentHandle handle = c.make();
        // The scale must match the one in DrawnPixels, since the extent is in pixels.
        const DrawExtent extent = QVZ_GetDrawExtent(handle, kViewScale, kViewScale);
        EXPECT_EQ(extent.revision, QVZ_GetRevision(handle));
        const std::vector<QPoint> pixels = DrawnPixels(handle);
        // With no ink the loop below would check nothing and the case would pass.
        ASSERT_FALSE(pixels.empty());
        // Counts every stray pixel but reports only the first three: 40 strays give three messages
        // and a final count of 40.
        int outside = 0;
        for (const QPoint& pixel : pixels)
            if (!extent.pixels.contains(pixel) && ++outside <= 3)
                ADD_FAILURE() << "pixel " << pixel.x() << "," << pixel.y() << " outside the extent";
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(EngineTest, ChangeCountGrowsWithChangesOnly)
{
    const ComponentHandle text = MakeText(QStringLiteral("Lot 1"));
    const ComponentHandle box = MakeBox();
    EXPECT_NE(QVZ_GetRevision(text), QVZ_GetRevision(box)) << "never the same count on two components";

    struct Step {
        const char* name;
        std::function<void()> apply;
        bool changes;
    };
    // The order matters. The first five steps repeat the state the text already has; after "Lot 2"
    // or the 3.0 scale, setting "Lot 1" or kScale would be a real change.
    const Step steps[] = {
        { "the same content again", [&] { QVZ_SetContent(text, QStringLiteral("Lot 1")); }, false },
        { "encoding an unchanged content", [&] { QVZ_Encode(text); }, false },
        { "encoding a box, which has no content", [&] { QVZ_Encode(box); }, false },
        { "the same scale", [&] { QVZ_SetScale(text, kScale, kScale); }, false },
        { "not selected again", [&] { QVZ_SetSelected(text, 0); }, false },
        { "a new content", [&] { QVZ_SetContent(text, QStringLiteral("Lot 2")); }, true },
        { "selected", [&] { QVZ_SetSelected(text, 1); }, true },
        { "another scale", [&] { QVZ_SetScale(text, 3.0f, 3.0f); }, true },
        { "moved", [&] { QVZ_MoveTo(text, 4, 4); }, true },
        { "bold", [&] { QVZ_SetFontBold(text, 1); }, true },
    };
    // Counts only grow, so the newest of the two tells a change of either.
    const auto newest = [&] { return std::max(QVZ_GetRevision(text), QVZ_GetRevision(box)); };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // This works only if a change lifts a component above both old counts. Were each counted
        // separately, a text going from 3 to 4 beside a box at 10 would leave the newest at 10.
        const std::uint64_t before = newest();
        step.apply();
        EXPECT_EQ(newest() > before, step.changes);
    }

    QImage image(100, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    // Neither this call nor the extent query below passes a scale, so the two rectangles can be
    // compared exactly.
    const DrawExtent drawn = QVZ_DrawTracked(text, &painter);
    EXPECT_EQ(drawn.revision, QVZ_GetRevision(text)) << "the count of the state drawn";
    EXPECT_EQ(drawn.pixels, QVZ_GetDrawExtent(text).pixels);
    // A released handle may still be passed in; all three calls then answer with revision 0.
    const ComponentHandle released = QVZ_AddBox(nullptr, 0, 0);
    QVZ_ReleaseComponent(released);
    EXPECT_EQ(QVZ_GetRevision(released), 0u);
    EXPECT_EQ(QVZ_DrawTracked(released, &painter).revision, 0u);
    EXPECT_EQ(QVZ_GetDrawExtent(released).revision, 0u);
}

} // namespace
} // namespace elemiq_test
