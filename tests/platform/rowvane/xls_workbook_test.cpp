// .xls workbooks as real writers lay them out, read cell for cell through the
// file reader; and hostile compound files, read in this process, whose work
// and memory stay linear in their size.
#include "platform/rowvane/source_table.h"
#include "platform/rowvane/xls_workbook.h"
#include "tests/platform/rowvane/rowvane_test_support.h"
#include "tests/platform/rowvane/xls_test_files.h"

#include <gtest/gtest.h>

#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define XLS_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XLS_TEST_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

using namespace rowvane_test;

// A reading's peak of resident memory, where it could be measured, lies
// within 48 MB of what was resident before it (the address sanitizer's own
// memory would pass any such bound).
void ExpectPeakWithin(bool measured, std::size_t before, std::size_t peak)
{
#ifndef XLS_TEST_ADDRESS_SANITIZER
    if (measured) {
        EXPECT_LT(peak, before + (std::size_t { 48 } << 20)) << "peak " << (peak >> 20) << " MB";
    }
#else
    (void)measured;
    (void)peak;
    (void)before;
#endif
}

// The rows of the workbook's only table, read as the program reads it.
std::vector<QStringList> XlsRows(const QByteArray& file, QString* error)
{
    const auto tables = rowvane::ReadXlsWorkbook(file, QStringLiteral("book.xls"), 1000, error);
    return tables && tables->size() == 1 ? Rows(tables->front().rows) : std::vector<QStringList> {};
}

TEST(XlsWorkbook, RealWorkbookShapesReadCellForCell)
{
    for (const XlsCase& c : RealWorkbookShapes()) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_EQ(XlsRows(c.file, &error), c.rows) << error.toStdString();
    }
}

// Each of them reads with its memory a small part of what its claims would
// take, in work linear in its size, and ends in a fault.
TEST(XlsWorkbook, HostileCompoundFilesTakeLittleMemory)
{
    for (const XlsCase& c : HostileCompoundFiles()) {
        SCOPED_TRACE(c.what);
        const bool measured = ResetPeakMemory();
        const std::size_t before = StatusBytes("VmRSS");
        std::vector<char> kinds;
        rowvane::ReadXlsFrames(
            c.file, { 1 << 20, 1 << 24 }, [&](char kind, const std::string&) { kinds.push_back(kind); });
        const std::size_t peak = StatusBytes("VmHWM");
        ASSERT_FALSE(kinds.empty());
        EXPECT_EQ(kinds.back(), rowvane::frames::kFault);
        ExpectPeakWithin(measured, before, peak);
    }
}

// An Excel 95 sheet of a million numbers whose last column passes the field
// limit: the sheet is too wide, and its cells are held compactly until then.
TEST(XlsWorkbook, ManyNumbersBeforeAFarColumnTakeLittleMemory)
{
    QByteArray cells;
    const std::vector<quint32> numbers(250, (7 << 2) | 2);
    for (unsigned row = 0; row < 4000; ++row)
        cells += MulRk(row, 0, numbers);
    cells += Rk(0, 2500, (7 << 2) | 2);
    const QByteArray file = CompoundFileOf({ { QStringLiteral("Book"),
        BookStream(kBiff5, CellStyles(), {},
            { { QStringLiteral("Wide"), 0, Sheet(2, 2, cells, kBiff5) },
                { QStringLiteral("S"), 0, Sheet(2, 2, Label(0, 0, "Name") + Label(1, 0, "bolt"), kBiff5) } }) } });
    const bool measured = ResetPeakMemory();
    const std::size_t before = StatusBytes("VmRSS");
    std::vector<std::pair<char, QByteArray>> frames;
    EXPECT_TRUE(rowvane::ReadXlsFrames(file, { rowvane::kMaxWorkbookCells, rowvane::kMaxWorkbookTextBytes },
        [&](char kind, const std::string& payload) { frames.emplace_back(kind, QByteArray::fromStdString(payload)); }));
    const std::size_t peak = StatusBytes("VmHWM");
    QString error;
    const auto tables = rowvane::XlsTablesOfFrames(frames, QStringLiteral("wide.xls"), 1000, &error);
    ASSERT_TRUE(tables) << error.toStdString();
    ASSERT_EQ(tables->size(), 2u);
    EXPECT_TRUE(tables->front().tooWide);
    EXPECT_EQ(Rows(tables->back().rows), (std::vector<QStringList> { { "Name" }, { "bolt" } }));
    ExpectPeakWithin(measured, before, peak);
}

} // namespace
