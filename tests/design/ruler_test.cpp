// The rulers: where ticks and numbers go, what the marker does, and scales
// that must draw nothing.
#include "design/ruler_view.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

using namespace pellanor;

namespace {

// The ruler's background, expected wherever nothing has been drawn.
const QColor kRulerGrey(200, 200, 200);

TEST(Ruler, StepGrowsAsTheLabelShrinks)
{
    struct Case {
        int width;
        float scale;
        std::optional<int> step;
    };
    // The step in mm must leave room for a number: 40 pixels at scale 8 are 5 mm, so 10 will do,
    // while at 0.5 they are 80 mm and the step is 150. It never drops below 10 here, even at scale
    // 100. Scales that are zero, negative or not finite have no step, nor does 1.0e-12, where the
    // step would be far beyond the range of int.
    const Case cases[] = {
        { 40, 8.0f, 10 },
        { 40, 2.0f, 40 },
        { 40, 0.5f, 150 },
        { 40, 100.0f, 10 },
        { 40, 0.0f, std::nullopt },
        { 40, -3.0f, std::nullopt },
        { 40, std::numeric_limits<float>::quiet_NaN(), std::nullopt },
        { 40, std::numeric_limits<float>::infinity(), std::nullopt },
        { 40, 1.0e-12f, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(RulerStep(c.width, c.scale), c.step);
    }
}

TEST(Ruler, HorizontalTicksBothWaysFromZero)
{
    // A horizontal ruler with zero at pixel 100, 500 long and 20 deep, at 8 pixels per mm and a
    // number every 10 mm.
    const std::vector<RulerTick> ticks = RulerTicks(false, 100, 500, 20, 8.0f, 10);
    std::vector<int> forward, backward;
    for (const RulerTick& tick : ticks)
        (tick.position >= 100 ? forward : backward).push_back(tick.position);
    // The tick at the far end counts: 100 + 8 * 50 = 500, so there are 51 with the zero.
    ASSERT_EQ(forward.size(), 51u);
    for (int i = 0; i < 51; ++i)
        EXPECT_EQ(forward[i], 100 + 8 * i);
    ASSERT_EQ(backward.size(), 13u);
    EXPECT_EQ(backward.front(), 92);
    EXPECT_EQ(backward[11], 4);
    // The walk to the left goes one tick past the start of the ruler, after the one at pixel 4.
    EXPECT_EQ(backward.back(), -4);
    for (const RulerTick& tick : ticks) {
        const int mm = (tick.position - 100) / 8;
        SCOPED_TRACE(mm);
        // Depth is where a tick begins, so a smaller value is a longer tick: 0 runs the full
        // depth, 10 is half and 15 three quarters of 20. The remainders also work left of zero,
        // because they are only compared with 0.
        EXPECT_EQ(tick.depth, mm % 10 == 0 ? 0 : mm % 5 == 0 ? 10 : 15);
        EXPECT_EQ(tick.number.has_value(), mm % 10 == 0);
        if (tick.number) {
            EXPECT_EQ(*tick.number, mm);
        }
    }
    const auto minusTen = std::find_if(ticks.begin(), ticks.end(), [](const RulerTick& t) { return t.number == -10; });
    ASSERT_NE(minusTen, ticks.end());
    // 10 mm left of zero is 100 - 80 = 20.
    EXPECT_EQ(minusTen->position, 20);
}

TEST(Ruler, VerticalSideAboveZeroNumbersEveryStepWithFullTicksEveryTwo)
{
    const std::vector<RulerTick> ticks = RulerTicks(true, 400, 600, 24, 2.0f, 10);
    int checked = 0;
    for (const RulerTick& tick : ticks) {
        if (tick.position >= 400)
            continue;
        const int mm = (400 - tick.position) / 2;
        SCOPED_TRACE(mm);
        // On this side a full tick comes every 20 mm, while the numbers keep to every 10. The
        // other depths are again half and three quarters, here of 24.
        EXPECT_EQ(tick.depth, mm % 20 == 0 ? 0 : mm % 10 == 0 ? 12 : 18);
        EXPECT_EQ(tick.number.has_value(), mm % 10 == 0);
        ++checked;
    }
    // From 1 mm to 200 mm, where the tick sits at pixel 0; unlike the horizontal ruler, none lies
    // past the start. The count also keeps the loop from passing with nothing checked.
    EXPECT_EQ(checked, 200);
}

TEST(Ruler, FarOriginsNeverWalkEveryTick)
{
    // About 63 ticks of 8 pixels fit into 500. Counting from a zero two thousand million pixels
    // away would pass 250 million of them, so the walk has to start near the visible part.
    for (int origin : { -2000000000, 2000000000 }) {
        const std::vector<RulerTick> ticks = RulerTicks(false, origin, 500, 20, 8.0f, 10);
        EXPECT_LE(ticks.size(), 70u) << origin;
    }
}

std::unique_ptr<CRulerView> MakeRuler(bool vertical)
{
    auto ruler = std::make_unique<CRulerView>();
    ruler->SetOrientation(vertical ? 1 : 0);
    QFont font("DejaVu Sans");
    // A fixed pixel size keeps the width of the numbers, and with it the step, independent of the
    // screen's resolution.
    font.setPixelSize(8);
    ruler->setFont(font);
    ruler->resize(vertical ? QSize(20, 500) : QSize(500, 20));
    return ruler;
}

TEST(Ruler, DrawsTicksAtTheirPixels)
{
    auto ruler = MakeRuler(false);
    // The pixel positions below hold only for a step of 10, so a font that gives another step
    // stops the test here.
    ASSERT_EQ(RulerStep(QFontMetrics(ruler->font()).horizontalAdvance("99999"), 8.0f), 10);
    EXPECT_FALSE(ruler->FaceName().isEmpty());
    ruler->SetScale(8.0f, 8.0f);
    ruler->SetOrigin(100, 0);
    const QImage image = ruler->RulerImage();
    // A tick at 1 mm from depth 15, none between ticks, the edge line below.
    EXPECT_EQ(image.pixelColor(108, 16), QColor(100, 0, 255));
    EXPECT_EQ(image.pixelColor(108, 12), kRulerGrey);
    EXPECT_EQ(image.pixelColor(104, 16), kRulerGrey);
    EXPECT_EQ(image.pixelColor(140, 12), QColor(100, 0, 255)) << "half tick at 5 mm";
    EXPECT_EQ(image.pixelColor(104, 19), QColor(250, 250, 250));
    // The number 10 ends at its tick.
    int dark = 0;
    // The tick for 10 is at 100 + 80 = 180, and its digits lie just left of it.
    for (int x = 170; x < 180; ++x)
        for (int y = 0; y < 12; ++y)
            dark += image.pixelColor(x, y) == QColor(32, 32, 32) || image.pixelColor(x, y).lightness() < 120;
    EXPECT_GT(dark, 0);
}

// Dark number pixels in the number row of [left, right).
int NumberPixels(const QImage& image, int left, int right)
{
    int dark = 0;
    for (int x = std::max(0, left); x < right; ++x)
        for (int y = 0; y < 12; ++y)
            dark += image.pixelColor(x, y).lightness() < 120;
    // The ticks have a lightness of 127 and the background 200, so the limit of 120 counts digits
    // only, even where a full tick crosses the number row.
    return dark;
}

TEST(Ruler, NumbersAtTheLeftEdgeAreDrawnWhole)
{
    // The number -10 once in the middle of the ruler and once with its tick
    // so close to the left edge that it would reach past it.
    auto ruler = MakeRuler(false);
    ruler->SetScale(8.0f, 8.0f);
    // The tick for -10 is at 280 - 80 = 200, with plenty of room to its left.
    ruler->SetOrigin(280, 0);
    const int inMiddle = NumberPixels(ruler->RulerImage(), 160, 200);
    ASSERT_GT(inMiddle, 0);
    // Now the tick is at 90 - 80 = 10, and a number ending there would begin left of the ruler.
    ruler->SetOrigin(90, 0);
    const int atEdge = NumberPixels(ruler->RulerImage(), 0, 40);
    // The same number must show about as many dark pixels in both places; 2 are allowed for
    // differences in how the edges are drawn.
    EXPECT_GE(atEdge, inMiddle - 2) << "the minus sign and digits are all there";
}

// Numbers 10 pixels a character wide, 4 pixels kept between an edge number
// and the next.
TEST(Ruler, AnEdgeNumberIsKeptOnlyClearOfTheNext)
{
    // Every character counts as 10 pixels, the minus sign included, so -10 is 30 wide.
    const auto widthOf = [](int value) { return static_cast<int>(QString::number(value).size()) * 10; };
    const auto tick = [](int position, std::optional<int> number) { return RulerTick { position, 0, number }; };
    // A number normally starts at its tick less its width. If that is below 0 it moves to 0, and
    // it stays only if the gap of 4 is free behind it. With -50 at 0 to 30 the next must start at
    // 34 or later: a tick at 63 gives 33 and drops -50, one at 64 gives 34 and keeps it. With no
    // next number it always stays.
    const struct {
        const char* name;
        std::vector<RulerTick> ticks;
        std::vector<RulerNumber> numbers;
    } cases[] = {
        { "far from the edge, each ends at its tick", { tick(100, 0), tick(180, -10), tick(140, std::nullopt) },
            { { 0, 90, 10 }, { -10, 150, 30 } } },
        { "moved to the edge, clear of the next", { tick(20, -10), tick(100, 0) }, { { -10, 0, 30 }, { 0, 90, 10 } } },
        { "moved to the edge, it would meet the next", { tick(5, -50), tick(45, -40) }, { { -40, 15, 30 } } },
        { "only gap pixels short of the next", { tick(10, -50), tick(63, -40) }, { { -40, 33, 30 } } },
        { "exactly gap pixels from the next", { tick(10, -50), tick(64, -40) }, { { -50, 0, 30 }, { -40, 34, 30 } } },
        { "its tick before the ruler's start", { tick(-3, -60), tick(45, -50) }, { { -50, 15, 30 } } },
        { "the only number", { tick(5, -50) }, { { -50, 0, 30 } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HorizontalRulerNumbers(c.ticks, widthOf, 4), c.numbers) << c.name;
}

// Over every origin the real ruler's numbers stay apart, an edge number
// included; where one was left out nothing is drawn in its place.
TEST(Ruler, NumbersNeverMeetAtAnyOrigin)
{
    auto ruler = MakeRuler(false);
    ruler->SetScale(8.0f, 8.0f);
    QFont numberFont(ruler->FaceName());
    numberFont.setPixelSize(14);
    // The width of one digit in the ruler's number font is the smallest space demanded between
    // neighbours.
    const int digit = QFontMetrics(numberFont).horizontalAdvance(QLatin1Char('0'));
    int movedToEdge = 0;
    int leftOut = 0;
    // The range takes zero from left of the ruler to far beyond its right end, one pixel at a
    // time, so each position of a number at the edge occurs.
    for (int origin = -100; origin <= 1300; ++origin) {
        ruler->SetOrigin(origin, 0);
        const std::vector<RulerNumber> numbers = ruler->Numbers();
        ASSERT_FALSE(numbers.empty()) << origin;
        // At least a digit apart, the space numbers keep along the ruler.
        for (size_t i = 0; i + 1 < numbers.size(); ++i)
            ASSERT_LE(numbers[i].left + numbers[i].width + digit, numbers[i + 1].left) << "origin " << origin;
        ASSERT_GE(numbers.front().left, 0) << origin;
        movedToEdge += numbers.front().left == 0;
        const std::vector<RulerTick> ticks = RulerTicks(false, origin, 500, 20, 8.0f, 10);
        const auto numbered = std::count_if(ticks.begin(), ticks.end(), [](const RulerTick& t) { return t.number; });
        // Fewer numbers than numbered ticks means that one was left out. The second condition
        // makes sure that there are columns in front of the first number to look at.
        if (static_cast<size_t>(numbered) > numbers.size() && numbers.front().left > 1) {
            ++leftOut;
            EXPECT_EQ(NumberPixels(ruler->RulerImage(), 0, numbers.front().left - 1), 0) << "origin " << origin;
        }
    }
    // Both situations must have come up at least once, or the checks in the loop would have shown
    // nothing about them.
    EXPECT_GT(movedToEdge, 0);
    EXPECT_GT(leftOut, 0);
}

TEST(Ruler, OriginAcrossTheRulerChangesNothing)
{
    auto ruler = MakeRuler(false);
    ruler->SetOrigin(100, 7);
    // Drawing the image clears the need to redraw, so whatever sets it again comes from the calls
    // below.
    ruler->RulerImage();
    ASSERT_FALSE(ruler->NeedsRedraw());
    ruler->SetOrigin(100, 50);
    // Only x counts for a horizontal ruler. The new y is not even stored, so a scroll across the
    // ruler costs no redraw.
    EXPECT_EQ(ruler->Origin(), QPoint(100, 7));
    EXPECT_FALSE(ruler->NeedsRedraw());

    auto vertical = MakeRuler(true);
    vertical->SetOrigin(10, 100);
    vertical->RulerImage();
    vertical->SetOrigin(90, 100);
    EXPECT_EQ(vertical->Origin(), QPoint(10, 100));
    EXPECT_FALSE(vertical->NeedsRedraw());
    vertical->SetOrigin(90, 101);
    // Once the part along the ruler changes, the whole new origin is taken, including the 90 that
    // was ignored before.
    EXPECT_EQ(vertical->Origin(), QPoint(90, 101));
    EXPECT_TRUE(vertical->NeedsRedraw());
}

TEST(Ruler, MarkerInvertsAndFollowsItsOwnMouse)
{
    auto top = MakeRuler(false);
    auto left = MakeRuler(true);
    top->show();
    left->show();
    top->SetScale(8.0f, 8.0f);
    top->SetOrigin(100, 0);
    // Taken before the marker is set, as the picture to compare with.
    const QImage plain = top->RulerImage();
    top->SetMarker(104, 0);
    const QImage marked = top->RenderImage();
    // Column 104 lies between the ticks at 100 and 108. Rows near the top and the bottom show that
    // the marker runs across the depth of the ruler.
    for (int y : { 2, 17 }) {
        const QColor under = plain.pixelColor(104, y);
        // Inverting keeps the marker visible on any background: grey 200 becomes 55.
        EXPECT_EQ(marked.pixelColor(104, y), QColor(255 - under.red(), 255 - under.green(), 255 - under.blue()));
    }
    // The column to the right is untouched, so the line does not spread that way.
    EXPECT_EQ(marked.pixelColor(105, 17), plain.pixelColor(105, 17));

    // A move over one ruler moves its marker only.
    left->SetMarker(0, 33);
    // The ruler takes the position from its own mouse event; the other ruler keeps the marker it
    // was given.
    QTest::mouseMove(top.get(), QPoint(250, 5));
    EXPECT_EQ(top->Marker(), QPoint(250, 5));
    EXPECT_EQ(left->Marker(), QPoint(0, 33));
}

TEST(Ruler, UnusableScalesDrawNothing)
{
    for (float scale : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN() }) {
        SCOPED_TRACE(scale);
        auto ruler = MakeRuler(false);
        ruler->SetScale(scale, scale);
        ruler->SetOrigin(100, 0);
        const QImage image = ruler->RulerImage();
        // Row 5 lies above the half and short ticks, so full ticks and digits are what it would
        // catch if anything were drawn.
        for (int x = 0; x < image.width(); x += 3)
            ASSERT_EQ(image.pixelColor(x, 5), kRulerGrey) << x;
    }
}

} // namespace
