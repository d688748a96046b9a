// Moving, stretching, rotating and the record fields that follow.
#include "engine_fixture.h"

#include "common/text/wide_field.h"

#include <cmath>
#include <cstring>

namespace elemiq_test {
namespace {

BoxAttribBlock BoxRecord(ComponentHandle box)
{
    BoxAttribBlock record {};
    EXPECT_TRUE(QVZ_GetBoxAttrib(box, &record));
    return record;
}

LineAttribBlock LineRecord(ComponentHandle line)
{
    LineAttribBlock record {};
    EXPECT_TRUE(QVZ_GetLineAttrib(line, &record));
    return record;
}

TextAttribBlock TextRecord(ComponentHandle text)
{
    TextAttribBlock record {};
    EXPECT_TRUE(QVZ_GetTextAttrib(text, &record));
    return record;
}

TEST_F(EngineTest, MovingIsAbsoluteFromTheLastFinishAndShownAtOnce)
{
    const ComponentHandle box = MakeBox();
    QVZ_Moving(box, 2, 3);
    QVZ_Moving(box, 2, 3); // the same offset again: not added up
    EXPECT_EQ(QVZ_GetCrisisRectMm(box).topLeft(), QPointF(12, 13));
    EXPECT_EQ(QVZ_PointInSelf(box, 21 * 8, 17 * 8), 1); // only inside once moved
    // The record keeps the committed place until the move finishes.
    EXPECT_EQ(BoxRecord(box).Common.Left, 10.0f);
    EXPECT_EQ(QVZ_GetComponentLeft(box), 10.0f);

    QVZ_MoveFinish(box);
    BoxAttribBlock record = BoxRecord(box);
    EXPECT_EQ(record.Common.Left, 12.0f);
    EXPECT_EQ(record.Common.Top, 13.0f);
    EXPECT_EQ(record.Common.CenterX, 17.0f);
    EXPECT_EQ(record.Common.CenterY, 15.5f);

    // A second gesture starts from there: moves add up across gestures.
    QVZ_Moving(box, -1, 0.5f);
    QVZ_MoveFinish(box);
    record = BoxRecord(box);
    EXPECT_EQ(record.Common.Left, 11.0f);
    EXPECT_EQ(record.Common.Top, 13.5f);
    // A finish without a pending move changes nothing.
    QVZ_MoveFinish(box);
    EXPECT_EQ(BoxRecord(box).Common.Left, 11.0f);
}

TEST_F(EngineTest, MoveFinishKeepsEveryPositionFieldOfLinesAndTextsCurrent)
{
    const ComponentHandle line = MakeLine();
    QVZ_Moving(line, 1, 2);
    QVZ_MoveFinish(line);
    const LineAttribBlock l = LineRecord(line);
    EXPECT_FLOAT_EQ(l.Common.Left, 11);
    EXPECT_FLOAT_EQ(l.Common.Top, 12);
    EXPECT_FLOAT_EQ(l.Common.SecondX, 31);
    EXPECT_FLOAT_EQ(l.Common.SecondY, 12);
    EXPECT_FLOAT_EQ(l.Right, 31);
    EXPECT_FLOAT_EQ(l.Bottom, 12);

    const ComponentHandle text = MakeText(QStringLiteral("Move me"));
    const TextAttribBlock before = TextRecord(text);
    QVZ_Moving(text, 5, -2);
    QVZ_MoveFinish(text);
    const TextAttribBlock after = TextRecord(text);
    EXPECT_FLOAT_EQ(after.Common.Left, before.Common.Left + 5);
    EXPECT_FLOAT_EQ(after.Common.Top, before.Common.Top - 2);
    EXPECT_FLOAT_EQ(after.Common.SecondX, after.Common.Left + after.Common.Width);
    EXPECT_FLOAT_EQ(after.Common.SecondY, after.Common.Top + after.Common.Height); // offset 416
    EXPECT_FLOAT_EQ(after.Common.Width, before.Common.Width);
}

TEST_F(EngineTest, MoveToShiftsAndNudgesCommitAtOnce)
{
    const ComponentHandle box = MakeBox(90);
    QVZ_MoveTo(box, 0, 0); // the unrotated frame's top-left corner
    EXPECT_EQ(QVZ_GetComponentLeft(box), 0.0f);
    EXPECT_EQ(QVZ_GetComponentTop(box), 0.0f);
    EXPECT_NEAR(QVZ_GetCrisisRectMm(box).left(), 2.5, 1e-4);

    QVZ_ShiftVert(box, -0.2f); // left key: along x
    QVZ_ShiftHori(box, 0.2f); // down key: along y
    EXPECT_FLOAT_EQ(QVZ_GetComponentLeft(box), -0.2f);
    EXPECT_FLOAT_EQ(QVZ_GetComponentTop(box), 0.2f);

    const ComponentHandle line = MakeLine();
    QVZ_MoveTo(line, 1, 1); // a line's start point
    const LineAttribBlock l = LineRecord(line);
    EXPECT_FLOAT_EQ(l.Common.Left, 1);
    EXPECT_FLOAT_EQ(l.Right, 21);
    EXPECT_FLOAT_EQ(l.Bottom, 1);
}

struct StretchCase {
    int handle;
    QPointF by; // pointer movement in mm
    bool keep;
    QRectF frame; // left, top, width, height after the finish
};

TEST_F(EngineTest, StretchMovesTheHandlesSideAndKeepsTheOpposite)
{
    // The 10 x 5 box at (10, 10).
    const StretchCase cases[] = {
        { 1, { 2, 1 }, false, { 10, 11, 10, 4 } }, { 3, { 2, 1 }, false, { 10, 10, 12, 5 } },
        { 4, { 2, 1 }, false, { 10, 10, 12, 6 } }, { 5, { 2, 1 }, false, { 10, 10, 10, 6 } },
        { 6, { 2, 1 }, false, { 12, 10, 8, 6 } }, { 7, { 2, 1 }, false, { 12, 10, 8, 5 } },
        { 4, { 2, 0 }, true, { 10, 10, 12, 6 } }, // proportions kept
        { 3, { -15, 0 }, false, { 10, 10, 0.5, 5 } }, // stops at the minimum, never mirrors
        { 6, { 20, -20 }, false, { 19.5, 10, 0.5, 0.5 } }, { 0, { 2, 1 }, false, { 10, 10, 10, 5 } }, // no handle 0
    };
    for (const StretchCase& c : cases) {
        const ComponentHandle box = MakeBox();
        const QPointF press(20, 15);
        QVZ_Stretch(box, c.handle, press.x(), press.y(), press.x() + c.by.x(), press.y() + c.by.y(), c.keep);
        // Absolute from the press: a repeated call does not add up.
        QVZ_Stretch(box, c.handle, press.x(), press.y(), press.x() + c.by.x(), press.y() + c.by.y(), c.keep);
        QVZ_MoveFinish(box);
        const CommonHead head = BoxRecord(box).Common;
        EXPECT_NEAR(head.Left, c.frame.left(), 1e-4) << "handle " << c.handle;
        EXPECT_NEAR(head.Top, c.frame.top(), 1e-4) << "handle " << c.handle;
        EXPECT_NEAR(head.Width, c.frame.width(), 1e-4) << "handle " << c.handle;
        EXPECT_NEAR(head.Height, c.frame.height(), 1e-4) << "handle " << c.handle;
    }
}

TEST_F(EngineTest, StretchWorksInTheRotatedFrame)
{
    // Turned by 90 degrees, the right-middle handle points up: pulling it up
    // by 2 mm widens the box by 2 mm and moves its centre up by 1 mm.
    const ComponentHandle box = MakeBox(90);
    QVZ_Stretch(box, 3, 15, 7.5f, 15, 5.5f, 0);
    QVZ_MoveFinish(box);
    const CommonHead head = BoxRecord(box).Common;
    EXPECT_NEAR(head.Width, 12, 1e-4);
    EXPECT_NEAR(head.Height, 5, 1e-4);
    EXPECT_NEAR(head.CenterX, 15, 1e-4);
    EXPECT_NEAR(head.CenterY, 11.5, 1e-4);
    EXPECT_NEAR(QVZ_GetCrisisRectMm(box).bottom(), 17.5, 1e-4); // the opposite side stayed
}

TEST_F(EngineTest, RotationHandleTurnsByTheSweptAngle)
{
    const ComponentHandle box = MakeBox();
    // From right of the centre (15, 12.5) to above it: a quarter turn
    // counter-clockwise.
    QVZ_Stretch(box, kRotationHandle, 25, 12.5f, 15, 2.5f, 0);
    QVZ_MoveFinish(box);
    EXPECT_NEAR(QVZ_GetComponentAngle(box), 90, 1e-3);
    EXPECT_NEAR(BoxRecord(box).Common.Angle, M_PI / 2, 1e-5);

    // With proportions kept the angle snaps to 15 degrees.
    const ComponentHandle snapped = MakeBox();
    const double a = qDegreesToRadians(37.0);
    QVZ_Stretch(snapped, kRotationHandle, 25, 12.5f, 15 + 10 * std::cos(a), 12.5f - 10 * std::sin(a), 1);
    QVZ_MoveFinish(snapped);
    EXPECT_NEAR(QVZ_GetComponentAngle(snapped), 30, 1e-3);

    // Turning in the other sense gives an angle below 360, never negative.
    const ComponentHandle clockwise = MakeBox();
    QVZ_Stretch(clockwise, kRotationHandle, 25, 12.5f, 15, 22.5f, 0);
    QVZ_MoveFinish(clockwise);
    EXPECT_NEAR(QVZ_GetComponentAngle(clockwise), 270, 1e-3);

    // Radians in, degrees out.
    QVZ_SetComponentAngle(box, static_cast<float>(M_PI));
    EXPECT_NEAR(QVZ_GetComponentAngle(box), 180, 1e-3);
}

TEST_F(EngineTest, LineEndsFollowTheirHandles)
{
    const ComponentHandle line = MakeLine();
    QVZ_Stretch(line, 3, 30, 10, 32, 11, 0);
    QVZ_MoveFinish(line);
    LineAttribBlock l = LineRecord(line);
    EXPECT_NEAR(l.Common.Left, 10, 1e-4);
    EXPECT_NEAR(l.Right, 32, 1e-4);
    EXPECT_NEAR(l.Bottom, 11, 1e-4);
    EXPECT_NEAR(l.Common.SecondX, 32, 1e-4);
    EXPECT_NEAR(l.Common.Width, std::hypot(22, 1), 1e-4);

    // The start handle with proportions kept snaps to 45-degree steps.
    const ComponentHandle snapped = MakeLine();
    QVZ_Stretch(snapped, 1, 10, 10, 8, 11.2f, 1);
    QVZ_MoveFinish(snapped);
    l = LineRecord(snapped);
    EXPECT_NEAR(l.Common.Left, 8, 1e-4);
    EXPECT_NEAR(l.Common.Top, 10, 1e-4);
    EXPECT_NEAR(l.Right, 30, 1e-4);
}

TEST_F(EngineTest, StretchingATextScalesItsFont)
{
    const ComponentHandle text = MakeText(QStringLiteral("Size"), 20);
    const TextAttribBlock before = TextRecord(text);
    // The bottom-middle handle pulled down by the text's height doubles it.
    QVZ_Stretch(text, 5, 0, 0, 0, before.Common.Height, 0);
    EXPECT_EQ(TextRecord(text).FontSize, 20.0f); // only shown so far
    QVZ_MoveFinish(text);
    const TextAttribBlock after = TextRecord(text);
    EXPECT_NEAR(after.FontSize, 40, 1e-3);
    EXPECT_EQ(after.LogFont.lfHeight, 40);
    EXPECT_NEAR(after.Common.Height, 2 * before.Common.Height, 1e-3);
    EXPECT_NEAR(after.Common.Width, 2 * before.Common.Width, 1e-3);
    EXPECT_NEAR(after.Common.Top, before.Common.Top, 1e-4); // the top stayed
    EXPECT_EQ(QVZ_GetLogFont(text).lfHeight, 40);
}

TEST_F(EngineTest, NextPointShapesANewComponent)
{
    const ComponentHandle box = Keep(QVZ_AddBox(nullptr, 10, 10));
    QVZ_SetNextPoint(box, 4, 16, 0); // up-left of the first point is fine
    CommonHead head = BoxRecord(box).Common;
    EXPECT_FLOAT_EQ(head.Left, 4);
    EXPECT_FLOAT_EQ(head.Top, 10);
    EXPECT_FLOAT_EQ(head.Width, 6);
    EXPECT_FLOAT_EQ(head.Height, 6);
    QVZ_SetNextPoint(box, 13, 11, 1); // a square
    head = BoxRecord(box).Common;
    EXPECT_FLOAT_EQ(head.Width, 3);
    EXPECT_FLOAT_EQ(head.Height, 3);

    const ComponentHandle line = Keep(QVZ_AddLine(nullptr, 10, 10));
    QVZ_SetNextPoint(line, 20, 19, 1); // snapped to 45 degrees down-right
    const LineAttribBlock l = LineRecord(line);
    EXPECT_NEAR(l.Right - 10, l.Bottom - 10, 1e-4);
    EXPECT_NEAR(QVZ_GetComponentAngle(line), 315, 1e-3);
}

TEST_F(EngineTest, RecordsRoundTripAndKeepEngineBytes)
{
    const ComponentHandle box = MakeBox();
    BoxAttribBlock record = BoxRecord(box);
    for (std::size_t i = 0; i < sizeof record.Engine1784; ++i)
        record.Engine1784[i] = static_cast<std::uint8_t>(i * 7);
    WriteWideField(record.Common.Name, QStringLiteral("Box1"));
    ASSERT_TRUE(QVZ_SetBoxAttrib(box, record));
    const BoxAttribBlock back = BoxRecord(box);
    EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);
    EXPECT_EQ(QVZ_GetComponentName(box), QStringLiteral("Box1"));

    // A record of another kind is refused.
    LineAttribBlock line {};
    EXPECT_FALSE(QVZ_SetLineAttrib(box, line));
    EXPECT_FALSE(QVZ_GetLineAttrib(box, &line));

    // A name is cut to 79 characters.
    QVZ_SetComponentName(box, QString(100, QLatin1Char('n')));
    EXPECT_EQ(QVZ_GetComponentName(box).size(), 79);

    // Geometry that is not a number keeps the previous value.
    record = BoxRecord(box);
    record.Common.Left = std::nanf("");
    record.Common.Width = -3;
    QVZ_SetBoxAttrib(box, record);
    EXPECT_EQ(BoxRecord(box).Common.Left, 10.0f);
    EXPECT_EQ(BoxRecord(box).Common.Width, 0.0f);
}

// Records from a file may hold any float. Positions and sizes far beyond any
// label are held at 100 m, and a selected component so far off is still
// drawn, hit-tested and measured in whole pixels without overflowing them.
TEST_F(EngineTest, FarOffRecordsAreHeldWithinReach)
{
    struct Case {
        const char* name;
        float left, top, width, height, angle;
        float heldLeft, heldWidth;
    };
    const Case cases[] = {
        { "far right and down", 1e30f, 1e30f, 1e30f, 1e30f, 0, 1e5f, 1e5f },
        { "far left, widest float", -1e30f, -1e30f, 3e38f, 3e38f, 0, -1e5f, 1e5f },
        { "huge and turned", 10, 10, 1e30f, 1e30f, 0.5f, 10, 1e5f },
        { "huge angle", 10, 10, 10, 5, 1e30f, 10, 10 },
    };
    QImage image = WhiteImage(100, 100);
    QPainter painter(&image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ComponentHandle box = MakeBox();
        BoxAttribBlock record = BoxRecord(box);
        record.Common.Left = c.left;
        record.Common.Top = c.top;
        record.Common.Width = c.width;
        record.Common.Height = c.height;
        record.Common.Angle = c.angle;
        ASSERT_TRUE(QVZ_SetBoxAttrib(box, record));
        const BoxAttribBlock held = BoxRecord(box);
        EXPECT_EQ(held.Common.Left, c.heldLeft);
        EXPECT_EQ(held.Common.Width, c.heldWidth);
        EXPECT_TRUE(std::isfinite(held.Common.CenterX) && std::isfinite(held.Common.CenterY));

        QVZ_SetSelected(box, 1);
        QVZ_SetScale(box, 1000, 1000);
        QVZ_Draw(box, &painter);
        QVZ_Print(box, &painter, 8, 8);
        QVZ_PointInSelf(box, 50, 50);
        QVZ_PointInFocus(box, 50, 50);
        const QRect bounds = QVZ_GetCrisisRect(box);
        EXPECT_LE(bounds.left(), bounds.right() + 1);
        EXPECT_LE(bounds.top(), bounds.bottom() + 1);
    }
}

TEST_F(EngineTest, TheLineEndPointChangedByTheCallerWins)
{
    const ComponentHandle line = MakeLine();
    LineAttribBlock record = LineRecord(line);
    record.Right = 25; // as the label XML reader sets it
    record.Bottom = 15;
    QVZ_SetLineAttrib(line, record);
    LineAttribBlock back = LineRecord(line);
    EXPECT_FLOAT_EQ(back.Common.SecondX, 25);
    EXPECT_FLOAT_EQ(back.Common.SecondY, 15);

    record = back;
    record.Common.SecondX = 40; // as the line manager sets it
    QVZ_SetLineAttrib(line, record);
    back = LineRecord(line);
    EXPECT_FLOAT_EQ(back.Right, 40);
    EXPECT_FLOAT_EQ(back.Common.Width, std::hypot(30.0f, 5.0f));
}

TEST_F(EngineTest, HandleZeroAndReleasedHandlesDoNothing)
{
    const ComponentHandle box = Keep(QVZ_AddBox(nullptr, 1, 1));
    const int alive = QVZ_ComponentCount();
    QVZ_ReleaseComponent(box);
    EXPECT_EQ(QVZ_ComponentCount(), alive - 1);
    QImage image = WhiteImage(50, 50);
    QPainter painter(&image);
    for (ComponentHandle handle : { ComponentHandle(0), box }) {
        QVZ_ReleaseComponent(handle);
        QVZ_MoveTo(handle, 2, 2);
        QVZ_Moving(handle, 1, 1);
        QVZ_MoveFinish(handle);
        QVZ_SetContent(handle, QStringLiteral("x"));
        QVZ_SetSelected(handle, 1);
        QVZ_Draw(handle, &painter);
        QVZ_Print(handle, &painter, 8, 8);
        EXPECT_EQ(QVZ_GetComponentKind(handle), KIND_NONE);
        EXPECT_FALSE(QVZ_GetContent(handle));
        EXPECT_EQ(QVZ_IsSelected(handle), 0);
        EXPECT_EQ(QVZ_PointInSelf(handle, 10, 10), 0);
        EXPECT_EQ(QVZ_PointInFocus(handle, 10, 10), kNoHandle);
        EXPECT_TRUE(QVZ_GetComponentName(handle).isEmpty());
        BoxAttribBlock record {};
        EXPECT_FALSE(QVZ_GetBoxAttrib(handle, &record));
        EXPECT_FALSE(QVZ_SetBoxAttrib(handle, record));
    }
    painter.end();
    EXPECT_TRUE(InkBounds(image).isNull());
    EXPECT_EQ(QVZ_ComponentCount(), alive - 1);
}

TEST_F(EngineTest, KindsContentsAndSelection)
{
    const struct {
        ComponentHandle (*add)(QPainter*, float, float);
        ComponentKind kind;
        bool hasContent;
    } kinds[] = {
        { QVZ_AddText, KIND_TEXT, true },
        { QVZ_AddCodebar, KIND_CODEBAR, true },
        { QVZ_AddLine, KIND_LINE, false },
        { QVZ_AddBox, KIND_BOX, false },
        { QVZ_AddEllipse, KIND_ELLIPSE, false },
        { QVZ_AddPicture, KIND_PICTURE, false },
        { QVZ_AddRfid, KIND_RFID, true },
    };
    for (const auto& k : kinds) {
        const ComponentHandle handle = Keep(k.add(nullptr, 3, 4));
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(QVZ_GetComponentKind(handle), k.kind);
        EXPECT_EQ(QVZ_GetComponentLeft(handle), 3.0f);
        QVZ_SetContent(handle, QStringLiteral("123"));
        const auto content = QVZ_GetContent(handle);
        EXPECT_EQ(content.has_value(), k.hasContent);
        if (content) {
            EXPECT_EQ(*content, QStringLiteral("123"));
        }
        QVZ_SetSelected(handle, 3);
        EXPECT_EQ(QVZ_IsSelected(handle), 1);
        QVZ_SetSelected(handle, 0);
        EXPECT_EQ(QVZ_IsSelected(handle), 0);
    }
}

TEST_F(EngineTest, FontCallsReachTextsAndBarcodeLines)
{
    // A printer bitmap font is shown at the height it prints with.
    const ComponentHandle text = MakeText(QStringLiteral("TSS"));
    QVZ_SetDpi(text, 8);
    QVZ_SetFontName(text, QStringLiteral("TSS24"), QStringLiteral("TSS24.BF2"), 1, 24);
    TextAttribBlock record = TextRecord(text);
    EXPECT_EQ(record.IsBitmapFont, 1);
    EXPECT_EQ(record.BitmapDots, 24);
    EXPECT_EQ(ReadWideField(record.BitmapFontName), QStringLiteral("TSS24"));
    EXPECT_EQ(ReadWideField(record.LogFont.lfFaceName), QStringLiteral("TSS24"));
    EXPECT_NEAR(record.FontSize * 25.4 / 72, 3.0, 1e-4); // 24 dots at 8 dots/mm
    EXPECT_EQ(record.LogFont.lfHeight, 9);

    // A pushed record whose size box value changed takes it.
    record.LogFont.lfHeight = 30;
    QVZ_SetTextAttrib(text, record);
    EXPECT_EQ(TextRecord(text).FontSize, 30.0f);

    const ComponentHandle codebar = Keep(QVZ_AddCodebar(nullptr, 0, 0));
    QVZ_SetFontSize(codebar, 11);
    QVZ_SetFontBold(codebar, 1);
    QVZ_SetFontName(codebar, QStringLiteral("DejaVu Serif"), QString(), 0, 0);
    CodebarAttribBlock bar {};
    QVZ_GetCodebarAttrib(codebar, &bar);
    EXPECT_EQ(bar.FontSize, 11);
    EXPECT_EQ(bar.LogFont.lfHeight, 11);
    EXPECT_EQ(bar.LogFont.lfWeight, 700);
    EXPECT_EQ(ReadWideField(bar.FontName), QStringLiteral("DejaVu Serif"));

    // Shapes ignore font calls; sizes below 1 are ignored.
    const ComponentHandle box = MakeBox();
    const BoxAttribBlock before = BoxRecord(box);
    QVZ_SetFontSize(box, 40);
    QVZ_SetFontBold(box, 1);
    const BoxAttribBlock after = BoxRecord(box);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    QVZ_SetFontSize(text, 0);
    EXPECT_EQ(TextRecord(text).FontSize, 30.0f);
}

} // namespace
} // namespace elemiq_test
