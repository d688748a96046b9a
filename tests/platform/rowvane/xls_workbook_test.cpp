// .xls workbooks as real writers lay them out, read cell for cell through the
// file reader; and hostile compound files, read in this process, whose work
// and memory stay linear in their size.
#include "platform/rowvane/source_table.h"
#include "platform/rowvane/xls_workbook.h"
#include "tests/platform/rowvane/rowvane_test_support.h"
#include "tests/platform/rowvane/xls_test_files.h"

#include <QtEndian>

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

QByteArray Sst(const QStringList& strings)
{
    QByteArray body;
    Put32(body, quint32(strings.size()));
    Put32(body, quint32(strings.size()));
    for (const QString& text : strings)
        body += BiffString(text, false);
    return body;
}

// An Excel 97 text cell (a LABEL, as older writers give texts).
QByteArray Biff8Label(unsigned row, unsigned column, const QString& text)
{
    return Record(0x0204, CellHead(row, column, 0) + BiffString(text, false, kBiff8));
}

// A workbook stream without the records BookStream pads it with.
QByteArray Unpadded(QByteArray stream)
{
    while (stream.endsWith(QByteArray(4, '\0')))
        stream.chop(4);
    return stream;
}

// A workbook stream of one sheet "S" with these cells, the shared strings
// (their records) before the sheet is named.
QByteArray OneSheetStream(const QByteArray& strings, const QByteArray& cells, unsigned version = kBiff8)
{
    return BookStream(version, CellStyles(), strings, { { QStringLiteral("S"), 0, Sheet(2, 2, cells, version) } });
}

const QStringList kStrings = { "Name", "Qty", "bolt" };
// Name | Qty, bolt | 3
QByteArray StandardCells()
{
    return LabelSst(0, 0, 0) + LabelSst(0, 1, 1) + LabelSst(1, 0, 2) + Number(1, 1, 16, 3);
}
QByteArray StandardStream()
{
    return OneSheetStream(Record(0x00FC, Sst(kStrings)), StandardCells());
}
const std::vector<QStringList> kStandardRows = { { "Name", "Qty" }, { "bolt", "3" } };

// The rows of the workbook's only table, read as the program reads it.
std::vector<QStringList> XlsRows(const QByteArray& file, QString* error)
{
    const auto tables = rowvane::ReadXlsWorkbook(file, QStringLiteral("book.xls"), 1000, error);
    return tables && tables->size() == 1 ? Rows(tables->front().rows) : std::vector<QStringList> {};
}

// Workbooks that other readers read cell for cell, as they come from real
// writers, read so here too.
TEST(XlsWorkbook, RealWorkbookShapesReadCellForCell)
{
    // Sheet extents are a hint: rows 0-0 and column 0 only, while the cells reach further.
    QByteArray shortExtent;
    Put32(shortExtent, 0);
    Put32(shortExtent, 1);
    Put16(shortExtent, 0);
    Put16(shortExtent, 1);
    Put16(shortExtent, 0);
    const QByteArray outsideTheExtent = BookStream(kBiff8, CellStyles(), Record(0x00FC, Sst(kStrings)),
        { { QStringLiteral("S"), 0,
            Bof(0x0010) + Record(0x0200, shortExtent) + StandardCells() + LabelSst(2, 2, 2) + Record(0x000A, {}) } });
    // An Excel 95 sheet whose extent runs from column 512 to 75.
    QByteArray backwardExtent;
    for (const unsigned value : { 0u, 2u, 512u, 75u, 0u })
        Put16(backwardExtent, value);
    const QByteArray excel95 = BookStream(kBiff5, CellStyles(), {},
        { { QStringLiteral("S"), 0,
            Bof(0x0010, kBiff5) + Record(0x0200, backwardExtent) + Label(0, 0, "Name") + Label(0, 1, "Qty")
                + Label(1, 0, "bolt") + Rk(1, 1, (3 << 2) | 2) + Record(0x000A, {}) } });
    // A chart embedded in the sheet: a substream of its own, whose cells are no cells of the sheet.
    const QByteArray embeddedChart = OneSheetStream(Record(0x00FC, Sst(kStrings)),
        LabelSst(0, 0, 0) + LabelSst(0, 1, 1) + Bof(0x0020) + Record(0x1002, QByteArray(16, '\0'))
            + Number(7, 7, 16, 99) + Record(0x000A, {}) + LabelSst(1, 0, 2) + Number(1, 1, 16, 3));
    // Empty texts, shared and of a cell's own, as Excel writes them.
    const QByteArray emptyTexts = OneSheetStream(Record(0x00FC, Sst({ "Name", "", "Qty", "bolt" })),
        LabelSst(0, 0, 0) + LabelSst(0, 1, 2) + LabelSst(1, 0, 3) + Number(1, 1, 16, 3) + LabelSst(1, 2, 1)
            + Biff8Label(2, 0, QString()));
    // A shared string whose characters run on into a CONTINUE record, which
    // starts with flags of its own: 8-bit characters first, 16-bit after.
    QByteArray split = Sst({ "Name", "Qty" });
    Put16(split, 13);
    split += '\0' + QByteArray("bolt-");
    QByteArray rest("\x01", 1);
    for (const QChar c : QStringLiteral("Grüße六角板"))
        Put16(rest, c.unicode());
    const QByteArray splitString = OneSheetStream(Record(0x00FC, split) + Record(0x003C, rest), StandardCells());
    // Number formats whose text is no valid text, or none: numbers as they are.
    QByteArray oddFormat;
    Put16(oddFormat, 164);
    Put16(oddFormat, 1);
    oddFormat += '\x01';
    Put16(oddFormat, 0xD800);
    QByteArray emptyFormat;
    Put16(emptyFormat, 165);
    Put16(emptyFormat, 0);
    emptyFormat += '\0';
    const QByteArray oddFormats
        = BookStream(kBiff8, Record(0x041E, oddFormat) + Record(0x041E, emptyFormat) + CellStyles() + Xf(164) + Xf(165),
            Record(0x00FC, Sst(kStrings)),
            { { QStringLiteral("S"), 0,
                Sheet(2, 2, LabelSst(0, 0, 0) + LabelSst(0, 1, 1) + LabelSst(1, 0, 2) + Number(1, 1, 19, 3)) } });
    // A stream of exactly the mini stream's cut-off size lives in sectors of its own.
    QByteArray cutOffSize = Unpadded(StandardStream());
    cutOffSize += Record(0x0000, QByteArray(4096 - cutOffSize.size() - 4, '\0'));
    // A file whose last sector is cut short after the stream's end.
    QByteArray longer = Unpadded(StandardStream());
    longer += Record(0x0000, QByteArray(4300 - longer.size(), '\0'));
    QByteArray cutLastSector = CompoundFileOf({ { QStringLiteral("Workbook"), longer } });
    cutLastSector.chop((512 - longer.size() % 512) / 2);

    const struct {
        const char* what;
        QByteArray file;
        std::vector<QStringList> rows;
    } cases[] = {
        { "cells outside the sheet's extent", CompoundFile(outsideTheExtent),
            { { "Name", "Qty", "" }, { "bolt", "3", "" }, { "", "", "bolt" } } },
        { "an Excel 95 sheet with a backward extent", CompoundFile(excel95, QStringLiteral("Book")), kStandardRows },
        { "a chart embedded in the sheet", CompoundFile(embeddedChart), kStandardRows },
        { "empty texts", CompoundFile(emptyTexts), kStandardRows },
        { "a shared string split over records", CompoundFile(splitString),
            { { "Name", "Qty" }, { QStringLiteral("bolt-Grüße六角板"), "3" } } },
        { "number formats that are no text", CompoundFile(oddFormats), kStandardRows },
        { "a stream of the cut-off size", CompoundFile(cutOffSize), kStandardRows },
        { "the stream's name in capitals", CompoundFile(StandardStream(), QStringLiteral("WORKBOOK")), kStandardRows },
        { "an Excel 95 stream's name in capitals", CompoundFile(excel95, QStringLiteral("BOOK")), kStandardRows },
        { "the last sector cut short", cutLastSector, kStandardRows },
        { "a stream in the mini stream", CompoundFileOf({ { QStringLiteral("Workbook"), Unpadded(StandardStream()) } }),
            kStandardRows },
        { "sectors of 4096 bytes", CompoundFileOf({ { QStringLiteral("Workbook"), StandardStream() } }, 12),
            kStandardRows },
        { "sectors of 64 KB", CompoundFileOf({ { QStringLiteral("Workbook"), StandardStream() } }, 16), kStandardRows },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_EQ(XlsRows(c.file, &error), c.rows) << error.toStdString();
    }
}

// --- Hostile compound files, read in this process.

void Set32(QByteArray& bytes, qsizetype at, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + at);
}

// A compound file header of sectors of 1 << shift bytes, followed by
// sectors sectors of zeros.
QByteArray HostileFile(int shift, qsizetype sectors)
{
    QByteArray file = CompoundFileOf({ { QStringLiteral("Workbook"), StandardStream() } }, shift);
    file.resize((sectors + 1) << shift, '\0');
    file.replace(qsizetype(1) << shift, file.size() - (qsizetype(1) << shift),
        QByteArray(file.size() - (qsizetype(1) << shift), '\0'));
    return file;
}

// The allocation table named again and again (the header's slots and a
// chain of sectors of names naming one sector), a chain of those sectors
// through the whole file, and a directory whose chain comes back to itself
// and holds roots and streams whose chains loop through the file: each
// reads with its memory a small part of what its claims would take, in
// work linear in its size.
TEST(XlsWorkbook, HostileCompoundFilesTakeLittleMemory)
{
    // 256 KB of 64 KB sectors: every slot and every name of the chain, which
    // names itself, names sector 0.
    QByteArray oneSectorAgain = HostileFile(16, 3);
    Set32(oneSectorAgain, 0x2C, 0xFFFFFFF0);
    for (int i = 0; i < 109; ++i)
        Set32(oneSectorAgain, 0x4C + 4 * i, 0);
    Set32(oneSectorAgain, 0x44, 1);
    Set32(oneSectorAgain, 0x48, 0xFFFFFFF0);
    Set32(oneSectorAgain, (3 << 16) - 4, 1);
    // 1 MB of 512-byte sectors: a chain through every sector of the file,
    // each naming sector 0 as a table sector.
    const qsizetype sectors = (1 << 20) / 512 - 1;
    QByteArray longChain = HostileFile(9, sectors);
    Set32(longChain, 0x2C, 0xFFFFFFF0);
    Set32(longChain, 0x44, 0);
    Set32(longChain, 0x48, 0xFFFFFFF0);
    for (qsizetype sector = 0; sector < sectors; ++sector)
        Set32(longChain, (sector + 2) * 512 - 4, quint32((sector + 1) % sectors));
    // 16 MB of 512-byte sectors: the table maps every sector to the next,
    // round the file; the directory starts in it, so its chain is the whole
    // file, and every entry is a root or a stream named Workbook whose chain
    // is the whole file too.
    const qsizetype manySectors = (16 << 20) / 512 - 1;
    const qsizetype tableSectors = (manySectors + 127) / 128;
    QByteArray loops = HostileFile(9, manySectors);
    Set32(loops, 0x2C, quint32(tableSectors));
    for (qsizetype i = 0; i < 109; ++i)
        Set32(loops, 0x4C + 4 * i, i < tableSectors ? quint32(i) : 0xFFFFFFFF);
    Set32(loops, 0x44, 0xFFFFFFFE);
    Set32(loops, 0x30, quint32(tableSectors));
    for (qsizetype sector = 0; sector < manySectors; ++sector)
        Set32(loops, 512 + sector * 4, quint32((sector + 1) % manySectors));
    for (qsizetype at = (tableSectors + 1) * 512; at + 128 <= loops.size(); at += 128) {
        const bool root = (at / 128) % 2 == 0;
        loops.replace(at, 18, QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18));
        loops[at + 0x40] = 18;
        loops[at + 0x42] = root ? 5 : 2;
        Set32(loops, at + 0x74, quint32(tableSectors));
        Set32(loops, at + 0x78, root ? 0xFFFFFFFF : 100000);
    }

    const struct {
        const char* what;
        QByteArray file;
    } cases[] = {
        { "one 64 KB sector named again and again", oneSectorAgain },
        { "a chain of table names through 1 MB", longChain },
        { "a looping directory of looping streams in 16 MB", loops },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool measured = ResetPeakMemory();
        const std::size_t before = StatusBytes("VmRSS");
        std::vector<char> kinds;
        rowvane::ReadXlsFrames(
            c.file, { 1 << 20, 1 << 24 }, [&](char kind, const std::string&) { kinds.push_back(kind); });
        const std::size_t peak = StatusBytes("VmHWM");
        ASSERT_FALSE(kinds.empty());
        EXPECT_EQ(kinds.back(), rowvane::frames::kFault);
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

} // namespace
