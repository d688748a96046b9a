// Texts that are print-template variables as printer commands: the font the
// printer is told to use, where the text starts once turned, and which
// variables and fonts have no command.
#include "common/text/wide_field.h"
#include "platform/elemiq/elemiq.h"
#include "platform/elemiq/text_commands.h"
#include "tests/platform/elemiq/engine_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace elemiq_test {
namespace {

// A 20 x 5 mm text frame at (20, 20) mm in a font of fontPoints points, or
// in the printer's bitmap font when bitmapFont is given.
TextAttribBlock TextFrame(float fontPoints, const char16_t* bitmapFont = nullptr, int bitmapScale = 1)
{
    TextAttribBlock record = DefaultTextAttrib(20, 20);
    record.Common.Width = 20;
    record.Common.Height = 5;
    record.FontSize = fontPoints;
    if (bitmapFont) {
        record.IsBitmapFont = 1;
        record.BitmapDots = 24;
        record.BitmapScale = bitmapScale;
        WriteWideField(record.BitmapFontName, QString::fromUtf16(bitmapFont));
    }
    return record;
}

TEST(TextCommand, TemplateVariablesInThePrintersFonts)
{
    struct Case {
        const char* name;
        TextAttribBlock record;
        int mode;
        const char* content;
        int counterClockwise; // as the caller gives it
        int dotsPerMm;
        int result;
        const char* command;
    };
    const Case cases[] = {
        // Fonts: a bitmap font by name with its scale, else the scalable font
        // in whole points.
        { "bitmap font", TextFrame(9, u"TSS24.BF2", 1), 1, "V1", 0, 8, 0, "TEXT 160,160,\"TSS24.BF2\",0,1,1,V1\r\n" },
        { "bitmap font enlarged", TextFrame(9, u"TSS24.BF2", 3), 1, "V1", 0, 8, 0,
            "TEXT 160,160,\"TSS24.BF2\",0,3,3,V1\r\n" },
        { "bitmap scale of an older record", TextFrame(9, u"TSS16", 0), 1, "V1", 0, 8, 0,
            "TEXT 160,160,\"TSS16\",0,1,1,V1\r\n" },
        { "bitmap scale the printer has not", TextFrame(9, u"TSS16", 11), 1, "V1", 0, 8, 1, nullptr },
        { "bitmap font without a name", TextFrame(14, u""), 1, "V1", 0, 8, 0, "TEXT 160,160,\"0\",0,14,14,V1\r\n" },
        { "bitmap font name with a quote", TextFrame(9, u"T\"S"), 1, "V1", 0, 8, 0,
            "TEXT 160,160,\"T\\[\"]S\",0,1,1,V1\r\n" },
        { "bitmap font name the line cannot carry", TextFrame(9, u"TSS\u00e9"), 1, "V1", 0, 8, 1, nullptr },
        { "scalable font", TextFrame(12), 1, "V1", 0, 8, 0, "TEXT 160,160,\"0\",0,12,12,V1\r\n" },
        { "scalable font rounded down", TextFrame(12.4f), 1, "V1", 0, 8, 0, "TEXT 160,160,\"0\",0,12,12,V1\r\n" },
        { "scalable font rounded up", TextFrame(12.6f), 1, "V1", 0, 8, 0, "TEXT 160,160,\"0\",0,13,13,V1\r\n" },
        { "scalable font below a point", TextFrame(0.3f), 1, "V1", 0, 8, 0, "TEXT 160,160,\"0\",0,1,1,V1\r\n" },
        // The text's own top-left corner, turned with it about the frame's
        // centre (240, 180) dots: clockwise 90 puts it at the turned box's
        // top right, 180 bottom right, 270 bottom left.
        { "turned 90 at 8 dots", TextFrame(12), 1, "V1", 270, 8, 0, "TEXT 260,100,\"0\",90,12,12,V1\r\n" },
        { "turned 180 at 8 dots", TextFrame(12), 1, "V1", 180, 8, 0, "TEXT 320,200,\"0\",180,12,12,V1\r\n" },
        { "turned 270 at 8 dots", TextFrame(12), 1, "V1", 90, 8, 0, "TEXT 220,260,\"0\",270,12,12,V1\r\n" },
        { "a whole turn", TextFrame(12), 1, "V1", -360, 8, 0, "TEXT 160,160,\"0\",0,12,12,V1\r\n" },
        // At 12 dots per mm, centre (360, 270), half sizes 120 and 30.
        { "upright at 12 dots", TextFrame(12), 1, "V1", 0, 12, 0, "TEXT 240,240,\"0\",0,12,12,V1\r\n" },
        { "turned 90 at 12 dots", TextFrame(12), 1, "V1", 270, 12, 0, "TEXT 390,150,\"0\",90,12,12,V1\r\n" },
        { "turned 180 at 12 dots", TextFrame(12), 1, "V1", 180, 12, 0, "TEXT 480,300,\"0\",180,12,12,V1\r\n" },
        { "turned 270 at 12 dots", TextFrame(12, u"TSS24.BF2", 2), 1, "V1", 90, 12, 0,
            "TEXT 330,390,\"TSS24.BF2\",270,2,2,V1\r\n" },
        // Every form of template variable goes in bare, for the printer to
        // fill.
        { "cut variable", TextFrame(12), 1, "V2:3_4", 0, 8, 0, "TEXT 160,160,\"0\",0,12,12,V2:3_4\r\n" },
        { "shifted date", TextFrame(12), 1, "VD+1/0/0", 0, 8, 0, "TEXT 160,160,\"0\",0,12,12,VD+1/0/0\r\n" },
        { "time", TextFrame(12), 1, "VT", 0, 8, 0, "TEXT 160,160,\"0\",0,12,12,VT\r\n" },
        // Anything else could end the line or run as commands: refused.
        { "variable with a quote", TextFrame(12), 1, "V1\"", 0, 8, 2, nullptr },
        { "variable with a line end", TextFrame(12), 1, "V1\r\nPRINT 1,1", 0, 8, 2, nullptr },
        { "plain content", TextFrame(12), 1, "Serial", 0, 8, 2, nullptr },
        // Nothing the printer can place.
        { "print job", TextFrame(12), 0, "V1", 0, 8, 1, nullptr },
        { "not a quarter turn", TextFrame(12), 1, "V1", 45, 8, 1, nullptr },
        { "no resolution", TextFrame(12), 1, "V1", 0, 0, 1, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandPlacement placement;
        placement.leftMm = c.record.Common.Left;
        placement.topMm = c.record.Common.Top;
        placement.rotationDegrees = c.counterClockwise;
        placement.dotsPerMm = c.dotsPerMm;
        std::string command = "stale";
        const PrintInstructResult result = TextPrinterCommand(
            c.record, static_cast<PrintInstructMode>(c.mode), QString::fromUtf8(c.content), placement, command);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(command, c.command ? c.command : "");
    }

    // A text placed off the label has no position the printer can take.
    CommandPlacement above;
    above.leftMm = 20;
    above.topMm = -3;
    std::string command;
    EXPECT_EQ(TextPrinterCommand(TextFrame(12), PRINT_TEMPLATE, QStringLiteral("V1"), above, command),
        INSTRUCT_NOT_SUPPORTED);
    EXPECT_EQ(command, "");
}

class TextCommandTest : public EngineTest { };

// Through the engine: the text's own record and resolution, the position
// given by the caller; a print job draws texts into the image.
TEST_F(TextCommandTest, EngineAnswersForTextVariables)
{
    const ComponentHandle text = MakeText(QStringLiteral("1001"), 10);
    QVZ_SetDpi(text, 12);
    std::string command = "stale";
    EXPECT_EQ(QVZ_GeneratePrintInstruct(text, &command, 0, QStringLiteral("1001"), 5, 5, 0), 1);
    EXPECT_EQ(command, "");
    EXPECT_EQ(QVZ_GeneratePrintInstruct(text, &command, 1, QStringLiteral("V3"), 5, 5, 0), 0);
    EXPECT_EQ(command, "TEXT 60,60,\"0\",0,10,10,V3\r\n");

    QVZ_SetDpi(text, 8);
    QVZ_SetFontName(text, QStringLiteral("TSS24"), QStringLiteral("TSS24.BF2"), 1, 24);
    EXPECT_EQ(QVZ_GeneratePrintInstruct(text, &command, 1, QStringLiteral("V3"), 5, 5, 0), 0);
    EXPECT_EQ(command, "TEXT 40,40,\"TSS24\",0,1,1,V3\r\n");
    EXPECT_EQ(QVZ_GeneratePrintInstruct(text, &command, 1, QStringLiteral("V3\""), 5, 5, 0), 2);
    EXPECT_EQ(command, "");

    // Shapes have no command in either mode.
    const ComponentHandle box = MakeBox();
    EXPECT_EQ(QVZ_GeneratePrintInstruct(box, &command, 1, QStringLiteral("V1"), 5, 5, 0), 1);
}

} // namespace
} // namespace elemiq_test
