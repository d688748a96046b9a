// Several cells on one sheet: which record lands in which cell, where the
// cells sit, how many sheets a job takes and when the data advances, read
// back from the decoded sheet images.
#include "printing/job/print_job.h"
#include "tests/printing/job/fake_label.h"
#include "tests/support/printer_language/printer_language.h"

#include <gtest/gtest.h>

#include <string>

namespace pellanor {
namespace {

namespace pl = printer_language;
using testing::FakeLabel;

constexpr int kSheetDpm = 8;

PageAttribBlock SheetPage(int rows, int cols)
{
    PageAttribBlock page = CPage().Attrib();
    page.LabelSizeWidth = 20.0f * static_cast<float>(cols) + 3.0f * static_cast<float>(cols - 1);
    page.LabelSizeHeight = 14.0f * static_cast<float>(rows) + 2.0f * static_cast<float>(rows - 1);
    page.Rows = rows;
    page.Cols = cols;
    page.ColsSpace = 3.0f;
    page.RowsSpace = 2.0f;
    CalcPageSize(page); // 20 x 14 mm cells
    return page;
}

// The cell's top left dot on the decoded sheet: columns from the left, rows
// placed from the sheet's bottom edge up (row 0 at the top).
QPoint CellOrigin(const PageAttribBlock& page, int row, int col, int sheetHeight)
{
    const int left = static_cast<int>((page.PageSizeWidth + page.ColsSpace) * static_cast<float>(col) * kSheetDpm);
    const int bottomOffset = static_cast<int>(
        (page.PageSizeHeight + page.RowsSpace) * static_cast<float>(page.Rows - row - 1) * kSheetDpm);
    const int cellHeight = static_cast<int>(page.PageSizeHeight) * kSheetDpm;
    return { left, sheetHeight - bottomOffset - cellHeight };
}

// The record drawn in a cell from its bar length; -1 for an empty cell. The
// dot before the cell and the one above it must be white, so a cell found
// off its place reads wrong.
int RecordInCell(const pl::Image& image, QPoint origin)
{
    if (image.Black(origin.x() - 1, origin.y()) || image.Black(origin.x(), origin.y() - 1))
        return -2;
    int dots = 0;
    while (image.Black(origin.x() + dots, origin.y()))
        ++dots;
    return dots == 0 ? -1 : dots / kSheetDpm - 1;
}

struct PrintedSheets {
    std::vector<std::vector<int>> records; // per sheet, per cell in fill order
    std::vector<pl::Job> jobs;
    std::vector<JobItems> items;
    int advances = 0;
};

// Runs the print thread's loop over composed sheets.
PrintedSheets PrintSheets(int rows, int cols, int labels, int copies, FakeLabel& label)
{
    PageAttribBlock page = SheetPage(rows, cols);
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    settings.copies = copies;
    settings.compressed = 1;
    const int cells = rows * cols;
    const std::int64_t total = static_cast<std::int64_t>(labels) * std::max(copies, 1);

    PrintedSheets printed;
    int cursor = 0;
    for (int sheet = 0; sheet < ComposedSheetCount(total, cells); ++sheet) {
        const auto items = BuildLabelJob(
            label, settings, page, { .dotsPerMm = kSheetDpm }, cursor, ComposedCellsOnSheet(sheet, cells, total));
        EXPECT_TRUE(items);
        if (!items)
            return printed;
        printed.items.push_back(*items);
        const pl::Stream stream = pl::Decode(JobRawBytes(*items, false).toStdString());
        EXPECT_TRUE(stream.Complete()) << stream.error;
        const std::vector<pl::Job> jobs = pl::SplitJobs(stream.items);
        EXPECT_EQ(jobs.size(), 1u);
        if (jobs.size() != 1)
            return printed;
        const pl::Image& image = jobs[0].images.at(0);
        EXPECT_EQ(image.widthDots, static_cast<int>(page.LabelSizeWidth * kSheetDpm));
        EXPECT_EQ(image.rowCount, static_cast<int>(page.LabelSizeHeight * kSheetDpm));
        std::vector<int> records;
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < cols; ++col) {
                const int record = RecordInCell(image, CellOrigin(page, row, col, image.rowCount));
                if (record != -1)
                    records.push_back(record);
            }
        printed.records.push_back(records);
        printed.jobs.push_back(jobs[0]);
    }
    printed.advances = label.advances;
    return printed;
}

TEST(ComposedSheet, RecordsCopiesAndSheets)
{
    struct Case {
        int rows, cols, labels, copies;
        std::vector<std::vector<int>> sheets;
    };
    const std::vector<Case> cases = {
        { 2, 1, 2, 3, { { 0, 0 }, { 0, 1 }, { 1, 1 } } }, { 2, 2, 5, 1, { { 0, 1, 2, 3 }, { 4 } } },
        { 1, 3, 2, 2, { { 0, 0, 1 }, { 1 } } }, { 3, 2, 3, 2, { { 0, 0, 1, 1, 2, 2 } } },
        { 2, 2, 1, 0, { { 0 } } }, // copies below 1 print once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols) + ", " + std::to_string(c.labels)
            + " labels of " + std::to_string(c.copies));
        FakeLabel label;
        const PrintedSheets printed = PrintSheets(c.rows, c.cols, c.labels, c.copies, label);
        EXPECT_EQ(printed.records, c.sheets);
        EXPECT_EQ(printed.advances, c.labels); // once after each record's last copy
        for (const pl::Job& job : printed.jobs) {
            EXPECT_EQ(job.sets, 1);
            EXPECT_EQ(job.copies, 1);
        }
        for (const JobItems& items : printed.items)
            EXPECT_EQ(items.back().route, JobItem::Route::Clear);
    }
}

// A record refused in the middle of a sheet: the records placed before it
// print and stay advanced, the refused one is neither placed nor advanced,
// and the next sheet stops at it.
TEST(ComposedSheet, RefusedRecordEndsTheSheetAfterThePlacedOnes)
{
    FakeLabel label;
    label.refusedRecord = 2;
    PageAttribBlock page = SheetPage(2, 2);
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    int cursor = 0;
    const auto first = BuildLabelJob(label, settings, page, { .dotsPerMm = kSheetDpm }, cursor, 4);
    ASSERT_TRUE(first);
    const std::vector<pl::Job> jobs = pl::SplitJobs(pl::Decode(JobRawBytes(*first, false).toStdString()).items);
    ASSERT_EQ(jobs.size(), 1u);
    const pl::Image& image = jobs[0].images.at(0);
    std::vector<int> records;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            records.push_back(RecordInCell(image, CellOrigin(page, row, col, image.rowCount)));
    EXPECT_EQ(records, (std::vector<int> { 0, 1, -1, -1 }));
    EXPECT_EQ(label.advances, 2);

    EXPECT_FALSE(BuildLabelJob(label, settings, page, { .dotsPerMm = kSheetDpm }, cursor, 1));
    EXPECT_EQ(label.record, 2);
    EXPECT_EQ(label.advances, 2);
}

TEST(ComposedSheet, CellsOnSheetAndSheetCount)
{
    EXPECT_EQ(ComposedSheetCount(6, 2), 3);
    EXPECT_EQ(ComposedSheetCount(5, 4), 2);
    EXPECT_EQ(ComposedSheetCount(4, 4), 1);
    EXPECT_EQ(ComposedCellsOnSheet(0, 4, 5), 4);
    EXPECT_EQ(ComposedCellsOnSheet(1, 4, 5), 1);
    EXPECT_EQ(ComposedCellsOnSheet(0, 4, 4), 4);
    EXPECT_EQ(ComposedCellsOnSheet(2, 2, 6), 2);
}

TEST(ComposedSheet, BarcodeContentsOfEveryPlacedCell)
{
    FakeLabel label;
    label.barcodes = { { .component = 0, .content = "P", .printAsInstruct = true, .leftMm = 10, .topMm = 5 },
        { .component = 1, .content = "", .printAsInstruct = false } };
    const PrintedSheets printed = PrintSheets(2, 1, 2, 3, label);
    ASSERT_EQ(printed.items.size(), 3u);
    // Sheet 2 holds record 0 once and record 1 once: their contents, not the
    // next record's; empty contents are not sent.
    std::vector<std::string> contents;
    for (const JobItem& item : printed.items[1]) {
        EXPECT_NE(item.route == JobItem::Route::Piece && item.bytes.startsWith("CMD"), true)
            << "no barcode commands on a composed sheet";
        if (item.route == JobItem::Route::BarcodeContent)
            contents.push_back(item.bytes.toStdString());
    }
    EXPECT_EQ(contents, (std::vector<std::string> { "P#0", "P#1" }));
    // The printer-drawn barcode is drawn into the cells instead.
    for (const PrintDrawRequest& request : label.requests)
        EXPECT_FALSE(request.leaveOutPrinterDrawn);
    EXPECT_TRUE(printed.jobs[0].images[0].Black(10 * kSheetDpm, 5 * kSheetDpm));
}

TEST(ComposedSheet, FileJobKeepsImageAndPrintLineOnly)
{
    FakeLabel label;
    label.barcodes = { { .component = 0, .content = "P" } };
    PageAttribBlock page = SheetPage(2, 1);
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    int cursor = 0;
    const auto items = BuildLabelJob(label, settings, page, { .dotsPerMm = kSheetDpm, .toFile = true }, cursor, 2);
    ASSERT_TRUE(items);
    const std::string bytes = JobRawBytes(*items, true).toStdString();
    EXPECT_TRUE(bytes.ends_with("PRINT 1,1\r\n"));
    for (const JobItem& item : *items)
        EXPECT_NE(item.route, JobItem::Route::BarcodeContent);
    // On a connection the sheet ends with CLS.
    EXPECT_TRUE(JobRawBytes(*items, false).endsWith("PRINT 1,1\r\nCLS\r\n"));
}

TEST(ComposedSheet, WholeSheetDesignedAsOneIsOneImage)
{
    FakeLabel label;
    PageAttribBlock page = SheetPage(2, 2);
    page.MultiLabel = 1;
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    settings.copies = 4;
    int cursor = 0;
    const auto items = BuildLabelJob(label, settings, page, { .dotsPerMm = kSheetDpm }, cursor, 0);
    ASSERT_TRUE(items);
    const auto jobs = pl::SplitJobs(pl::Decode(JobRawBytes(*items, false).toStdString()).items);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].copies, 4);
    EXPECT_EQ(jobs[0].images[0].widthDots, static_cast<int>(page.LabelSizeWidth) * kSheetDpm);
    EXPECT_EQ(label.advances, 0); // the print thread advances single images
}

} // namespace
} // namespace pellanor
