// Hit tests, handles and the cursors the label view derives from them.
#include "engine_fixture.h"

#include <cmath>

namespace elemiq_test {
namespace {

// Thirty is the first degree of band 1 in TableCursor, and 200 lies past the half turn, in the
// second range of band 0.
const double kAngles[] = { 0, 30, 90, 200 };

// Points are held in the frame's own axes, so one list serves every angle; OnLabel turns them onto
// the label when they are checked.
struct PointCase {
    const char* what;
    QPointF local; // mm from the frame's centre, along the frame
    bool inside;
};

// The handle must come from Keep, which sets the same kScale that Pixels uses. For example, local
// (6, 0) about (15, 12.5) at 90 degrees maps to (15, 6.5) mm, pixel (120, 52). Pixels rounds, so a
// case should lie more than half a pixel, 0.0625 mm, from the edge it tests.
void ExpectPointCases(ComponentHandle handle, QPointF centre, double degrees, const std::vector<PointCase>& cases)
{
    for (const PointCase& c : cases) {
        const QPoint p = Pixels(OnLabel(centre, degrees, c.local));
        EXPECT_EQ(QVZ_PointInSelf(handle, p.x(), p.y()), c.inside ? 1 : 0)
            << c.what << " at " << degrees << " degrees, pixel " << p.x() << "," << p.y();
    }
}

TEST_F(EngineTest, BoxHitTestInsideAndOutsideAtEveryAngle)
{
    // The half sizes are 5 and 2.5 mm, so inside points keep 0.5 mm from the sides and outside
    // ones lie 1 mm beyond. The centre must hit although the outline is only 0.5 mm thick.
    const std::vector<PointCase> cases = {
        { "centre", { 0, 0 }, true },
        { "near top-left corner", { -4.5, -2 }, true },
        { "near bottom-right corner", { 4.5, 2 }, true },
        { "beyond the right side", { 6, 0 }, false },
        { "beyond the left side", { -6, 1 }, false },
        { "above", { 0, -3.5 }, false },
        { "below, near the corner", { 4, 3.5 }, false },
    };
    for (double degrees : kAngles)
        ExpectPointCases(MakeBox(degrees), { 15, 12.5 }, degrees, cases);
}

TEST_F(EngineTest, RotationTurnsCounterClockwiseAboutTheCentre)
{
    // 10 x 5 mm centred on (15, 12.5); at 90 degrees it covers x 12.5..17.5
    // and y 7.5..17.5.
    const ComponentHandle upright = MakeBox(90);
    // This pair fails if the turn is ignored: (13, 8) mm lies above the unturned box, while (11,
    // 11) mm lies inside it but left of 12.5.
    EXPECT_EQ(QVZ_PointInSelf(upright, 13 * 8, 8 * 8), 1);
    EXPECT_EQ(QVZ_PointInSelf(upright, 11 * 8, 11 * 8), 0);
    const QRectF box = QVZ_GetCrisisRectMm(upright);
    EXPECT_NEAR(box.left(), 12.5, 1e-4);
    EXPECT_NEAR(box.top(), 7.5, 1e-4);
    EXPECT_NEAR(box.width(), 5, 1e-4);
    EXPECT_NEAR(box.height(), 10, 1e-4);
    // The getter answers in degrees, although the record's Angle and QVZ_SetComponentAngle take
    // radians.
    EXPECT_NEAR(QVZ_GetComponentAngle(upright), 90.0f, 1e-3);

    // The right-middle handle of a box turned by 30 degrees lies up and to
    // the right of the centre.
    const ComponentHandle turned = MakeBox(30);
    QVZ_SetSelected(turned, 1);
    const auto right = QVZ_GetHandlePosition(turned, 3);
    ASSERT_TRUE(right);
    // Handle positions are unrounded pixels, here about (154.64, 80). The sine is subtracted
    // because y grows downwards.
    EXPECT_NEAR(right->x(), (15 + 5 * std::cos(M_PI / 6)) * kScale, 1e-3);
    EXPECT_NEAR(right->y(), (12.5 - 5 * std::sin(M_PI / 6)) * kScale, 1e-3);
}

TEST_F(EngineTest, LineHitTestAtEveryAngle)
{
    // The line reaches 10 mm to each side of its middle. An offset of 0.3 mm is 2.4 pixels,
    // outside the half thickness of 2 pixels but still a hit; 1.5 mm is 12 pixels and misses.
    const std::vector<PointCase> cases = {
        { "middle", { 0, 0 }, true },
        { "near the start", { -9.5, 0 }, true },
        { "near the end, within 3 pixels", { 9.5, 0.3 }, true },
        { "beside the line", { 0, 1.5 }, false },
        { "past the end", { 11, 0 }, false },
    };
    for (double degrees : kAngles)
        ExpectPointCases(MakeLine(degrees), { 20, 10 }, degrees, cases);
}

TEST_F(EngineTest, TextHitTestFollowsItsLaidOutFrame)
{
    for (double degrees : kAngles) {
        const ComponentHandle text = MakeText(QStringLiteral("Hello"));
        TextAttribBlock record {};
        ASSERT_TRUE(QVZ_GetTextAttrib(text, &record));
        QVZ_SetComponentAngle(text, static_cast<float>(qDegreesToRadians(degrees)));
        // Read again after the turn, so that the half sizes and the centre are those of the turned
        // text.
        ASSERT_TRUE(QVZ_GetTextAttrib(text, &record));
        const double hw = record.Common.Width / 2, hh = record.Common.Height / 2;
        // These floors keep the corner case clear of rounding: at 0.8 of the half sizes it is over
        // 1 mm and 0.4 mm inside the sides.
        ASSERT_GT(hw, 5.0);
        ASSERT_GT(hh, 2.0);
        const QPointF centre(record.Common.CenterX, record.Common.CenterY);
        ExpectPointCases(text, centre, degrees,
            {
                { "centre", { 0, 0 }, true },
                { "inside a corner", { hw * 0.8, -hh * 0.8 }, true },
                { "right of the text", { hw + 1, 0 }, false },
                { "below the text", { 0, hh + 1 }, false },
            });
    }
}

// The handle numbers, as the view's cursor table reads them.
TEST_F(EngineTest, HandlesSitOnTheRotatedFrameAndAnswerTheirNumber)
{
    struct HandleCase {
        int number;
        QPointF local; // where it must sit on the 10 x 5 box
    };
    // Numbers run clockwise from the top middle of the unturned box and stay with their side or
    // corner as it turns.
    const HandleCase handles[] = { { 1, { 0, -2.5 } }, { 2, { 5, -2.5 } }, { 3, { 5, 0 } }, { 4, { 5, 2.5 } },
        { 5, { 0, 2.5 } }, { 6, { -5, 2.5 } }, { 7, { -5, 0 } } };
    for (double degrees : kAngles) {
        const ComponentHandle box = MakeBox(degrees);
        // No handles while not selected.
        const QPoint corner = Pixels(OnLabel({ 15, 12.5 }, degrees, { 5, 2.5 }));
        // This must come before QVZ_SetSelected: the same pixel answers 4 once the box is
        // selected.
        EXPECT_EQ(QVZ_PointInFocus(box, corner.x(), corner.y()), kNoHandle);
        QVZ_SetSelected(box, 1);
        for (const HandleCase& h : handles) {
            // Kept unrounded for the comparison within 1e-3; only the pixel probed below is
            // rounded.
            const QPointF expected = OnLabel({ 15, 12.5 }, degrees, h.local) * kScale;
            const auto position = QVZ_GetHandlePosition(box, h.number);
            ASSERT_TRUE(position);
            EXPECT_NEAR(position->x(), expected.x(), 1e-3) << h.number << " at " << degrees;
            EXPECT_NEAR(position->y(), expected.y(), 1e-3) << h.number << " at " << degrees;
            const QPoint p(qRound(expected.x()), qRound(expected.y()));
            EXPECT_EQ(QVZ_PointInFocus(box, p.x(), p.y()), h.number) << degrees;
            // A pixel a half size to the right and up still belongs to the handle, at each angle.
            EXPECT_EQ(QVZ_PointInFocus(box, p.x() + kHandleHalfSize, p.y() - kHandleHalfSize), h.number);
        }
        // The centre and a point just off a handle are no handle; handle 0 is
        // never offered.
        const QPoint centre = Pixels({ 15, 12.5 });
        EXPECT_EQ(QVZ_PointInFocus(box, centre.x(), centre.y()), kNoHandle);
        const QPoint topLeft = Pixels(OnLabel({ 15, 12.5 }, degrees, { -5, -2.5 }));
        EXPECT_EQ(QVZ_PointInFocus(box, topLeft.x(), topLeft.y()), kNoHandle);
        EXPECT_FALSE(QVZ_GetHandlePosition(box, 0));
    }

    const ComponentHandle line = MakeLine(30);
    // A selection value of 2 offers handles just as 1 does. A line has them only at its ends,
    // numbered 1 and 3.
    QVZ_SetSelected(line, 2);
    const QPoint start = Pixels(OnLabel({ 20, 10 }, 30, { -10, 0 }));
    const QPoint end = Pixels(OnLabel({ 20, 10 }, 30, { 10, 0 }));
    EXPECT_EQ(QVZ_PointInFocus(line, start.x(), start.y()), 1);
    EXPECT_EQ(QVZ_PointInFocus(line, end.x(), end.y()), 3);
    EXPECT_FALSE(QVZ_GetHandlePosition(line, 2));
}

// The label view picks a cursor by kind, handle and angle band (459 double
// arrow top-left to bottom-right, 460 top-right to bottom-left, 461
// horizontal, 463 vertical). The arrow must point the way the handle pulls.
int TableCursor(bool line, int handle, int degrees)
{
    // Opposite ranges share a band because a double arrow looks the same after a half turn.
    // Degrees are expected from 0 to 359; a negative angle such as -45 would fall into band 0.
    const int band = (degrees < 30 || degrees > 330 || (degrees >= 150 && degrees <= 209)) ? 0
        : ((degrees >= 30 && degrees <= 59) || (degrees >= 210 && degrees <= 239))         ? 1
        : ((degrees >= 60 && degrees <= 119) || (degrees >= 240 && degrees <= 299))        ? 2
                                                                                           : 3;
    // Rows are indexed by band, and each step turns the arrow 45 degrees counter-clockwise:
    // vertical, top-left to bottom-right, horizontal, top-right to bottom-left.
    static const int boxSides15[] = { 463, 459, 461, 460 };
    static const int boxSides37[] = { 461, 460, 463, 459 };
    static const int box6[] = { 460, 463, 459, 461 };
    static const int box4[] = { 459, 461, 460, 463 };
    if (line)
        return (handle == 1 || handle == 3) ? boxSides37[band] : boxSides15[band];
    switch (handle) {
    case 1:
    case 5: return boxSides15[band];
    case 3:
    case 7: return boxSides37[band];
    case 6: return box6[band];
    case 4: return box4[band];
    default: return 0;
    }
}

// The double arrow along a direction on the screen (y downwards).
int CursorAlong(QPointF direction)
{
    double degrees = std::atan2(-direction.y(), direction.x()) * 180 / M_PI;
    // Folds opposite directions together: (5, 5) gives -45, then 315, then 135, and (-5, -5) gives
    // 135 as well. Adding 360 keeps the remainder from being negative.
    degrees = std::fmod(degrees + 360, 180);
    // Each arrow owns 45 degrees around its direction, so the horizontal one wraps past 157.5.
    if (degrees < 22.5 || degrees >= 157.5)
        return 461;
    if (degrees < 67.5)
        return 460;
    if (degrees < 112.5)
        return 463;
    return 459;
}

TEST_F(EngineTest, HandleCursorsPointWhereTheHandlesPull)
{
    // An added angle must suit both methods, whose limits differ: at 25 degrees handle 3 gives 460
    // by direction but 461 by band.
    for (double degrees : kAngles) {
        // A square box, so corners pull along the diagonals.
        const ComponentHandle box = MakeBox(0);
        BoxAttribBlock record {};
        QVZ_GetBoxAttrib(box, &record);
        record.Common.Height = 10;
        QVZ_SetBoxAttrib(box, record);
        QVZ_SetComponentAngle(box, static_cast<float>(qDegreesToRadians(degrees)));
        QVZ_SetSelected(box, 1);
        // The new height moves the centre to (15, 15), so it is read from the engine.
        const QPointF centre = QVZ_GetCrisisRectMm(box).center() * kScale;
        const int angle = static_cast<int>(QVZ_GetComponentAngle(box));
        for (int handle : { 1, 3, 4, 5, 6, 7 }) {
            const QPointF pull = *QVZ_GetHandlePosition(box, handle) - centre;
            EXPECT_EQ(CursorAlong(pull), TableCursor(false, handle, angle)) << "handle " << handle << " at " << degrees;
        }

        const ComponentHandle line = MakeLine(degrees);
        QVZ_SetSelected(line, 1);
        const int lineAngle = static_cast<int>(QVZ_GetComponentAngle(line));
        const QPointF along = *QVZ_GetHandlePosition(line, 3) - *QVZ_GetHandlePosition(line, 1);
        EXPECT_EQ(CursorAlong(along), TableCursor(true, 3, lineAngle)) << degrees;
        EXPECT_EQ(CursorAlong(along), TableCursor(true, 1, lineAngle)) << degrees;
    }
}

TEST_F(EngineTest, BandSelectsOnlyComponentsFullyInside)
{
    const ComponentHandle box = MakeBox(0); // pixels 80..160 x 80..120
    const ComponentHandle turned = MakeBox(90); // pixels 100..140 x 60..140
    struct BandCase {
        QRect band;
        int box;
        int turned;
    };
    // A QRect made from two points includes both, so the first band clears the box by a pixel on
    // each side. The reversed one has a negative size and must select the same.
    const BandCase cases[] = {
        { QRect(QPoint(79, 79), QPoint(161, 121)), 1, 0 },
        { QRect(QPoint(161, 121), QPoint(79, 79)), 1, 0 }, // corners reversed
        { QRect(QPoint(90, 79), QPoint(161, 121)), 0, 0 }, // cuts the box
        { QRect(QPoint(70, 50), QPoint(170, 150)), 1, 1 },
        { QRect(QPoint(99, 59), QPoint(141, 141)), 0, 1 },
    };
    for (const BandCase& c : cases) {
        EXPECT_EQ(QVZ_SelfInRect(box, c.band), c.box);
        EXPECT_EQ(QVZ_SelfInRect(turned, c.band), c.turned);
    }
    // The millimetre bounds 12.5, 7.5, 5 and 10, each times 8.
    EXPECT_EQ(QVZ_GetCrisisRect(turned), QRect(100, 60, 40, 80));
}

} // namespace
} // namespace elemiq_test
