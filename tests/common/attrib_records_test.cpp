/*
 * Pins the binary layout and the default values of the label attribute records. Sizes are compared
 * with fixed numbers, and some fields are set by name and read back as raw bytes at fixed offsets,
 * so a change of field order, type or padding shows up here. The defaults are then checked for
 * agreement between fields that hold related values.
 */
#include "common/records/attrib_records.h"

#include "common/text/wide_field.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace pellanor;

TEST(AttribRecords, SizeOfEveryKind)
{
    EXPECT_EQ(AttribRecordSize(KIND_TEXT), 3552u);
    EXPECT_EQ(AttribRecordSize(KIND_CODEBAR), 3700u);
    EXPECT_EQ(AttribRecordSize(KIND_LINE), 4976u);
    EXPECT_EQ(AttribRecordSize(KIND_BOX), 4980u);
    EXPECT_EQ(AttribRecordSize(KIND_ELLIPSE), 4980u);
    EXPECT_EQ(AttribRecordSize(KIND_PICTURE), 4000u);
    EXPECT_EQ(AttribRecordSize(KIND_RFID), 3440u);
    // These values get size 0 rather than an error, so a caller must test for 0 before using the
    // result as a length.
    EXPECT_EQ(AttribRecordSize(0x20008), 0u);
    EXPECT_EQ(AttribRecordSize(0), 0u);
}

// A field written through its name lands at the offset label files expect.
TEST(AttribRecords, NamedFieldsLandAtTheirFileOffsets)
{
    TextAttribBlock text {};
    text.Common.SecondY = 12.5f;
    text.PrintVariable.VariantIsAssociation = 0x11223344;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&text);
    float bottom;
    std::memcpy(&bottom, bytes + 416, 4);
    EXPECT_EQ(bottom, 12.5f);
    // The low byte comes first: 0x11223344 puts 0x44 at 464 and 0x11 at 467.
    EXPECT_EQ(bytes[464], 0x44);
    EXPECT_EQ(bytes[467], 0x11);

    CodebarAttribBlock codebar {};
    // Seven bytes are the six digits and the terminating zero.
    std::memcpy(codebar.Zint.bgcolour, "ABCDEF", 7);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&codebar) + 1998, "ABCDEF", 7), 0);

    LineAttribBlock line {};
    line.LineColor = 0x00FF00;
    std::int32_t color;
    std::memcpy(&color, reinterpret_cast<const char*>(&line) + 1780, 4);
    EXPECT_EQ(color, 0x00FF00);
}

TEST(AttribRecords, DefaultsPlaceTheFrameAndLeaveEngineBytesZero)
{
    const auto box = DefaultBoxAttrib(3.0f, 4.0f);
    EXPECT_EQ(box.Common.Left, 3.0f);
    EXPECT_EQ(box.Common.Top, 4.0f);
    // The centre depends on the frame: with Left 3, a width of 10 would need CenterX 8.
    EXPECT_EQ(box.Common.CenterX, 3.0f + box.Common.Width / 2);
    EXPECT_EQ(box.Common.CenterY, 4.0f + box.Common.Height / 2);
    EXPECT_GT(box.Thickness, 0.0f);
    EXPECT_EQ(box.FillColor, kNoColor);
    for (unsigned char byte : box.Engine1784)
        ASSERT_EQ(byte, 0);

    const auto line = DefaultLineAttrib(1.0f, 2.0f);
    EXPECT_EQ(line.Common.Left, 1.0f);
    EXPECT_EQ(line.Common.Top, 2.0f);
    // A line holds its end point twice, so both pairs must change together.
    EXPECT_EQ(line.Common.SecondX, line.Right);
    EXPECT_EQ(line.Common.SecondY, line.Bottom);
    EXPECT_EQ(line.Right - line.Common.Left, line.Common.Width);

    const auto text = DefaultTextAttrib(0, 0);
    EXPECT_EQ(ReadWideField(text.LogFont.lfFaceName), QStringLiteral("DejaVu Sans"));
    // The text size is also held twice, as an integer height and a float.
    EXPECT_EQ(text.LogFont.lfHeight, 12);
    EXPECT_EQ(text.FontSize, 12.0f);
    EXPECT_EQ(text.LogFont.lfWeight, 400);

    const auto codebar = DefaultCodebarAttrib(0, 0);
    EXPECT_EQ(codebar.Zint.symbology, 20);
    EXPECT_STREQ(codebar.Zint.fgcolour, "000000");
    EXPECT_STREQ(codebar.Zint.bgcolour, "FFFFFF");

    EXPECT_EQ(DefaultEllipseAttrib(0, 0).Circle, 0);
    EXPECT_EQ(DefaultRfidAttrib(0, 0).ShowContent, 0);
    EXPECT_EQ(DefaultPictureAttrib(0, 0).Repeat, 0);
}

} // namespace
