// The single-label job: header lines, the image piece, printer-drawn
// barcodes, barcode contents and the print line, checked as bytes and
// through the printer-language decoder.
#include "printing/job/print_job.h"
#include "tests/printing/job/fake_label.h"
#include "tests/support/printer_language/printer_language.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace pellanor {
namespace {

namespace pl = printer_language;
using testing::FakeLabel;

// The example page: 72 x 76 mm, gaps of 2 mm, reference 1.5 mm across.
PageAttribBlock ExamplePage()
{
    CPage page;
    page.Attrib().GapSize = 2;
    // At 8 dots per mm this gives 1.5 * 8 = 12, the REFERENCE 12,0 of the expected header.
    page.Attrib().ReferenceX = 1.5f;
    return page.Attrib();
}

PrintSettingsBlock ExampleSettings()
{
    // The three values set below decide the expected text: compressed 0 selects the BITMAP words
    // instead of GRAPH, printMode 0 is label mode, without the EX suffix, and copies 2 becomes the
    // second number of PRINT 1,2.
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    settings.compressed = 0;
    settings.printMode = 0;
    settings.copies = 2;
    return settings;
}

std::string Text(const QByteArray& bytes)
{
    // The conversion goes by the array's length, so zero bytes inside image data do not cut the
    // text short.
    return bytes.toStdString();
}

// Seventeen lines, indexed 0 to 16 by the header test below. SET CUTTER OFF stands at 8 and again
// at 15, and only the later one follows the page's cutter mode, so a search by text could match
// the wrong line.
const std::string kExampleHeader = "SIZE 72 mm,76 mm\r\nGAP 2 mm,0 mm\r\nREFERENCE 12,0\r\nSPEED 2\r\nDENSITY 8\r\n"
                                   "DIRECTION 0,0\r\nSET TEAR ON\r\nSET PEEL OFF\r\nSET CUTTER OFF\r\nSET TEAR OFF\r\n"
                                   "DIRECTION 0,0\r\nOFFSET 0.0 mm\r\nSET RETSTATUS 1\r\nCODEPAGE 936\r\n"
                                   "SET RIBBON ON\r\nSET CUTTER OFF\r\nCLS\r\n";

// Compares the complete output without the decoder, so a mistake shared by the job builder and the
// decoder cannot hide here.
TEST(PrintJob, ExampleJobIsProducedByteForByte)
{
    FakeLabel label;
    label.drawRecordBar = false; // a white label
    PageAttribBlock page = ExamplePage();
    int cursor = 0;
    const auto items = BuildLabelJob(label, ExampleSettings(), page, { .dotsPerMm = 8 }, cursor, 1);
    ASSERT_TRUE(items);

    // The BITMAP width is in bytes and the height in dots: 72 mm * 8 dots / 8 bits = 72 bytes per
    // row, and 76 mm * 8 = 608 rows. A set bit is a white dot, so a white label is all 0xFF.
    const std::string expected
        = kExampleHeader + "BITMAP 0,0,72,608,0," + std::string(72 * 608, '\xFF') + "\r\nPRINT 1,2\r\n";
    EXPECT_EQ(Text(JobRawBytes(*items, false)), expected);
    // The builder takes the page by reference and stores the orientation in it. The default
    // landscape page gives 0.
    EXPECT_EQ(page.PrintDir, 0);
}

TEST(PrintJob, HeaderFollowsThePageRecord)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(PageAttribBlock&);
        // Read only for cutter mode 3, where "0" switches the cutter off and the other texts
        // tried, the empty one included, give SET CUTTER 1.
        const char* cutterText;
        std::vector<std::pair<int, std::string>> lines; // line index -> text; -1 counts from the end
    };
    // Each case changes a fresh example page and names only the lines that matter. Lines near the
    // end are mostly counted from the back: -2 is the cutter line and -3 the ribbon line. When one
    // of them is dropped the others move up, which is how the two "no line" cases notice it. The
    // offset -1.25 is an exact tie in binary, so -1.2 pins rounding to the even digit.
    const std::vector<Case> cases = {
        { "portrait swaps the size", [](PageAttribBlock& p) { p.PageDir = 0; }, "", { { 0, "SIZE 76 mm,72 mm" } } },
        { "continuous paper has no gap", [](PageAttribBlock& p) { p.PageType = 0; }, "", { { 1, "GAP 0 mm,0 mm" } } },
        { "black marks", [](PageAttribBlock& p) { p.PageType = 2; }, "", { { 1, "BLINE 2 mm,0 mm" } } },
        { "unknown paper type is continuous", [](PageAttribBlock& p) { p.PageType = 7; }, "",
            { { 1, "GAP 0 mm,0 mm" } } },
        { "reference adds the margins",
            [](PageAttribBlock& p) {
                // Reference and margin are summed in millimetres, then scaled and truncated: (1.5
                // + 2.0) * 8 = 28 and (0.99 + 1.0) * 8 = 15.92, which prints as 15.
                p.ReferenceX = 1.5f;
                p.LeftDis = 2.0f;
                p.ReferenceY = 0.99f;
                p.TopDis = 1.0f;
            },
            "", { { 2, "REFERENCE 28,15" } } },
        { "offset with one decimal", [](PageAttribBlock& p) { p.Offset = -1.25f; }, "", { { 11, "OFFSET -1.2 mm" } } },
        { "no ribbon", [](PageAttribBlock& p) { p.PrintMode1 = 1; }, "", { { -3, "SET RIBBON OFF" } } },
        { "ribbon value unknown: no line", [](PageAttribBlock& p) { p.PrintMode1 = 5; }, "",
            { { 14, "SET CUTTER OFF" }, { 15, "CLS" } } },
        { "cut every n labels",
            [](PageAttribBlock& p) {
                p.CutterMode = 1;
                p.CutterNum = 5;
            },
            "", { { -2, "SET CUTTER 5" } } },
        { "cut per batch", [](PageAttribBlock& p) { p.CutterMode = 2; }, "", { { -2, "SET CUTTER BATCH" } } },
        { "cut on field, value 0", [](PageAttribBlock& p) { p.CutterMode = 3; }, "0", { { -2, "SET CUTTER OFF" } } },
        { "cut on field, value 1", [](PageAttribBlock& p) { p.CutterMode = 3; }, "1", { { -2, "SET CUTTER 1" } } },
        { "cut on field, value A", [](PageAttribBlock& p) { p.CutterMode = 3; }, "A", { { -2, "SET CUTTER 1" } } },
        { "cut on field, nothing read", [](PageAttribBlock& p) { p.CutterMode = 3; }, "", { { -2, "SET CUTTER 1" } } },
        { "unknown cutter mode: no line", [](PageAttribBlock& p) { p.CutterMode = 9; }, "",
            { { -2, "SET RIBBON ON" } } },
        { "damaged sizes stay numbers",
            [](PageAttribBlock& p) {
                // Converting NaN or an out-of-range float to int is undefined in C++, so the
                // header has to handle both first: NaN becomes 0 and 1e30 is held at the largest
                // int.
                p.LabelSizeWidth = std::numeric_limits<float>::quiet_NaN();
                p.LabelSizeHeight = 1e30f;
            },
            "", { { 0, "SIZE 0 mm,2147483647 mm" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageAttribBlock page = ExamplePage();
        c.change(page);
        const pl::Stream stream = pl::Decode(Text(BuildJobHeader(page, 8, QString::fromLatin1(c.cutterText))));
        ASSERT_TRUE(stream.Complete()) << stream.error;
        const int count = static_cast<int>(stream.items.size());
        for (const auto& [index, text] : c.lines) {
            // With all 17 lines present, -2 becomes 15.
            const int at = index < 0 ? count + index : index;
            // Checked before the cast below, where a negative index would turn into a huge
            // unsigned one.
            ASSERT_TRUE(at >= 0 && at < count);
            EXPECT_EQ(stream.items[static_cast<std::size_t>(at)].line, text);
        }
        // CLS has to close the header whatever the page says, because it clears the image buffer
        // and would wipe anything drawn before it.
        EXPECT_EQ(stream.items.back().line, "CLS");
    }
}

TEST(PrintJob, OffsetIgnoresTheProgramsLocale)
{
    // A locale with a decimal comma, when the system has one.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null and changes nothing when a locale is not installed, so the French one
    // is tried only if the German one is absent. With neither, the test still runs in the current
    // locale. The old name was copied into a string first because these calls may overwrite the
    // buffer it came from.
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    PageAttribBlock page = ExamplePage();
    page.Offset = 1.5f;
    const std::string header = Text(BuildJobHeader(page, 8));
    // Restored before the check, so that the locale does not leak into later tests.
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_NE(header.find("OFFSET 1.5 mm\r\n"), std::string::npos) << (switched ? "with a comma locale" : "");
}

// In label mode the copies go into the print line, with values below 1 raised to 1. In page mode
// the line says 1 even though 3 copies are set.
TEST(PrintJob, PrintLineFollowsModeAndCopies)
{
    struct Case {
        int printMode;
        int copies;
        const char* word;
        int expectedCopies;
    };
    for (const Case c : { Case { 0, 3, "BITMAP", 3 }, Case { 1, 3, "BITMAPEX", 1 }, Case { 0, 0, "BITMAP", 1 },
             Case { 0, -4, "BITMAP", 1 } }) {
        // Gives each case its own number: mode 1 with 3 copies shows as 103, mode 0 with -4 copies
        // as -4.
        SCOPED_TRACE(c.printMode * 100 + c.copies);
        FakeLabel label;
        PageAttribBlock page = ExamplePage();
        PrintSettingsBlock settings = ExampleSettings();
        settings.printMode = c.printMode;
        settings.copies = c.copies;
        int cursor = 0;
        const auto items = BuildLabelJob(label, settings, page, { .dotsPerMm = 8 }, cursor, 1);
        ASSERT_TRUE(items);
        const pl::Stream stream = pl::Decode(Text(JobRawBytes(*items, false)));
        ASSERT_TRUE(stream.Complete()) << stream.error;
        const auto jobs = pl::SplitJobs(stream.items);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].sets, 1);
        EXPECT_EQ(jobs[0].copies, c.expectedCopies);
        ASSERT_EQ(jobs[0].images.size(), 1u);
        EXPECT_EQ(jobs[0].images[0].word, c.word);
        // The record bar of record 0 is 8 dots long at the top left.
        EXPECT_TRUE(jobs[0].images[0].Black(7, 0));
        // Dot 8 is the first bit of the second byte, so this pair of checks fails if the bar is
        // shifted by one or the bits in a byte are reversed.
        EXPECT_FALSE(jobs[0].images[0].Black(8, 0));
    }
}

TEST(PrintJob, BarcodesInLabelModeAndPageMode)
{
    FakeLabel label;
    // Commands and contents are decided separately. Only the first entry yields a command: the
    // second and fourth are not printer-drawn and the third has no component. Contents are sent
    // for every entry with text, so B2 and C3 still appear and only the empty one is skipped.
    label.barcodes = {
        { .component = 0,
            .content = "A1",
            .printAsInstruct = true,
            .leftMm = 10.5f,
            .topMm = 20.25f,
            .angleRadians = 1.5707964f },
        { .component = 1, .content = "", .printAsInstruct = false },
        { .component = -1, .content = "B2", .printAsInstruct = true }, // no command from the engine
        { .component = 3, .content = "C3", .printAsInstruct = false },
    };
    PrintSettingsBlock settings = ExampleSettings();
    settings.compressed = 1;

    {
        SCOPED_TRACE("label mode");
        PageAttribBlock page = ExamplePage();
        int cursor = 0;
        const auto items = BuildLabelJob(label, settings, page, { .dotsPerMm = 8 }, cursor, 1);
        ASSERT_TRUE(items);
        // Header, image, one barcode command, the contents of the three
        // non-empty barcodes, the print line.
        ASSERT_EQ(items->size(), 7u);
        // The angle is turned from radians into degrees, 1.5707964 becoming 90, while the position
        // stays in millimetres.
        EXPECT_EQ(Text((*items)[2].bytes), "CMD 0,0,10.5,20.25,90,\"A1#0\"\r\n");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ((*items)[3 + i].route, JobItem::Route::BarcodeContent);
        EXPECT_EQ(Text((*items)[3].bytes), "A1#0");
        EXPECT_EQ(Text((*items)[4].bytes), "B2#0");
        EXPECT_EQ(Text((*items)[5].bytes), "C3#0");
        EXPECT_TRUE(label.requests.back().drawBackground);
        // The image must omit what the command draws, or the barcode would be printed twice.
        EXPECT_TRUE(label.requests.back().leaveOutPrinterDrawn);
    }
    {
        SCOPED_TRACE("label mode, portrait: the command is placed and turned with the rows");
        PageAttribBlock page = ExamplePage();
        // A quarter turn clockwise takes (x, y) to (height - y, x): 76 - 20.25 = 55.75 and 10.5.
        // The angle drops from 90 to 0.
        page.PageDir = 0;
        int cursor = 0;
        const auto items = BuildLabelJob(label, settings, page, { .dotsPerMm = 8 }, cursor, 1);
        ASSERT_TRUE(items);
        // The rows turn the label a quarter clockwise: the barcode's own
        // quarter turn counter-clockwise is undone.
        EXPECT_EQ(Text((*items)[2].bytes), "CMD 0,0,55.75,10.5,0,\"A1#0\"\r\n");
    }
    {
        SCOPED_TRACE("print to file: no contents");
        PageAttribBlock page = ExamplePage();
        int cursor = 0;
        const auto items = BuildLabelJob(label, settings, page, { .dotsPerMm = 8, .toFile = true }, cursor, 1);
        ASSERT_TRUE(items);
        for (const JobItem& item : *items)
            EXPECT_EQ(item.route, JobItem::Route::Piece);
    }
    {
        SCOPED_TRACE("page mode: everything in the image");
        // This changes the settings shared by all the blocks, so the page mode block has to stay
        // last.
        settings.printMode = 1;
        PageAttribBlock page = ExamplePage();
        int cursor = 0;
        const auto items = BuildLabelJob(label, settings, page, { .dotsPerMm = 8 }, cursor, 1);
        ASSERT_TRUE(items);
        ASSERT_EQ(items->size(), 6u); // header, image, three contents, print line
        EXPECT_FALSE(label.requests.back().leaveOutPrinterDrawn);
        const pl::Stream stream = pl::Decode(Text(JobRawBytes(*items, false)));
        ASSERT_TRUE(stream.Complete()) << stream.error;
        const pl::Image image = pl::SplitJobs(stream.items).at(0).images.at(0);
        EXPECT_EQ(image.word, "GRAPHEX");
        // The barcode's corner at 10.5 and 20.25 mm is dot (84, 162), and the dot tested is (84,
        // 164), just below it.
        EXPECT_TRUE(image.Black(10 * 8 + 4, 20 * 8 + 4)); // the barcode drawn into the image
    }
}

TEST(PrintJob, BarcodeContentThatCannotTravelAsOneLineIsLeftOut)
{
    EXPECT_EQ(BarcodeContentBytes(QStringLiteral("AB12")), QByteArray("AB12"));
    // The text is encoded in code page 936, the one the header selects, with two bytes for each of
    // these characters.
    EXPECT_EQ(BarcodeContentBytes(QString::fromUtf8("标签")), QByteArray("\xB1\xEA\xC7\xA9"));
    // Sent as it is, the line break would end the content and the rest would read as a print
    // command for 99 copies.
    EXPECT_FALSE(BarcodeContentBytes(QStringLiteral("A\r\nPRINT 1,99")));
    EXPECT_FALSE(BarcodeContentBytes(QStringLiteral("A\nB")));
    EXPECT_FALSE(BarcodeContentBytes(QString(QChar(0))));
    // The limit itself is still accepted. A digit takes one byte, so here the character count
    // equals the byte count.
    EXPECT_TRUE(BarcodeContentBytes(QString(kMaxBarcodeContentBytes, QLatin1Char('9'))));
    EXPECT_FALSE(BarcodeContentBytes(QString(kMaxBarcodeContentBytes + 1, QLatin1Char('9'))));
}

TEST(PrintJob, UnusablePageSizeBuildsNothing)
{
    // NaN is listed because every ordering comparison with it is false, so a plain "too small" or
    // "too large" test lets it through. 0.9 is positive but holds no whole millimetre.
    for (float width : { 0.0f, -5.0f, 0.9f, std::numeric_limits<float>::quiet_NaN(), 1e9f }) {
        SCOPED_TRACE(width);
        FakeLabel label;
        PageAttribBlock page = ExamplePage();
        // This is the size of one label cell, which sets the image size. The SIZE line uses
        // LabelSizeWidth instead.
        page.PageSizeWidth = width;
        int cursor = 0;
        EXPECT_FALSE(BuildLabelJob(label, ExampleSettings(), page, { .dotsPerMm = 8 }, cursor, 1));
        // A job that was not built must not use up a record.
        EXPECT_EQ(label.advances, 0);
    }
}

} // namespace
} // namespace pellanor

namespace pellanor {
namespace {

TEST(PrintJob, WhatTheLabelIsAskedToDraw)
{
    struct Case {
        const char* name;
        bool fixedImage;
        int printMode;
        int notPrintBackground;
        int multiLabel;
        // Sizes are cut to whole millimetres before scaling: a cell of 20.25 x 14.45 mm gives 20 *
        // 8 = 160 by 14 * 8 = 112, and the whole sheet of 43.5 x 30.9 mm gives 344 by 240.
        QSize size; // dots
        bool background, leaveOutPrinterDrawn, leaveOutVariables;
    };
    // The last case sets NotPrintBackgroundImage and still expects the background, because the
    // fixed image ignores that setting. It is also the only one to leave out the variables.
    const std::vector<Case> cases = {
        { "label mode", false, 0, 0, 0, { 160, 112 }, true, true, false },
        { "page mode", false, 1, 0, 0, { 160, 112 }, true, false, false },
        { "background not printed", false, 0, 1, 0, { 160, 112 }, false, true, false },
        { "sheet designed as one", false, 0, 0, 1, { 344, 240 }, true, true, false },
        { "fixed part for previews", true, 0, 1, 0, { 160, 112 }, true, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeLabel label;
        PageAttribBlock page = CPage().Attrib();
        page.LabelSizeWidth = 43.5f;
        page.LabelSizeHeight = 30.9f;
        page.Rows = 2;
        page.Cols = 2;
        page.RowsSpace = 2.0f;
        page.ColsSpace = 3.0f;
        // Needs the sheet size, grid and spacing set above: (43.5 - 3) / 2 = 20.25 and (30.9 - 2)
        // / 2 = 14.45.
        CalcPageSize(page); // cells of 20.25 x 14.45 mm
        page.NotPrintBackgroundImage = c.notPrintBackground;
        page.MultiLabel = c.multiLabel;
        PrintSettingsBlock settings = MakeDefaultPrintSettings();
        settings.printMode = c.printMode;
        const QImage image
            = c.fixedImage ? RenderFixedImage(label, page, 8) : RenderPrintImage(label, settings, page, 8);
        EXPECT_EQ(image.size(), c.size);
        // A fresh label per case makes this count exact, and the assertion guards the index below.
        ASSERT_EQ(label.requests.size(), 1u);
        const PrintDrawRequest& request = label.requests[0];
        EXPECT_EQ(request.dotsPerMm, 8);
        EXPECT_EQ(request.drawBackground, c.background);
        EXPECT_TRUE(request.onlyMeetingRectangle);
        EXPECT_EQ(request.leaveOutPrinterDrawn, c.leaveOutPrinterDrawn);
        EXPECT_EQ(request.leaveOutVariables, c.leaveOutVariables);
        // The rectangle is in untruncated millimetres.
        EXPECT_FLOAT_EQ(float(request.rectangleMm.width()), c.multiLabel ? 43.5f : page.PageSizeWidth);
    }
}

} // namespace
} // namespace pellanor
