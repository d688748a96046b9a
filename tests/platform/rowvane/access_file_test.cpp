// A real Access database (tests/support/access) read value for value, named
// each way a connection may name it.
#include "platform/rowvane/access_file.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/shared_readings.h"
#include "tests/platform/rowvane/rowvane_test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using namespace rowvane_test;
using pellanor::testing::AccessFixturePath;

const std::vector<std::u16string> kMonitorFields
    = { u"ID", u"LineNumber", u"LinePassword", u"LineSpeed", u"EMail_Address", u"Graph_Day", u"Graph_Week",
          u"Graph_Month", u"Graph_Year", u"Graph_EMail", u"LastVisit", u"Comment" };
const std::vector<std::u16string> kMonitorRecord
    = { u"1", u"1234567890", u"12345678", u"33600", u"nobody@sunnyline.co.za", u"TRUE", u"TRUE", u"TRUE", u"TRUE",
          u"FALSE", u"2000-06-17 20:36:24", u"Example Circuit Added For Monitor Example To Potential New Clients" };

// Where Monitor.mdb keeps what the tests change (pages of 4096 bytes): the
// catalogue of the file's objects on page 2 and the definition of
// Monitor_Authenticate on page 15 (each with its row count at byte 16; the
// table's columns from byte 63 on, 25 bytes each, the type first); the
// table's one row on page 17.
constexpr qint64 kPage = 4096;
constexpr qint64 kCatalogRowCount = 2 * kPage + 16;
constexpr qint64 kTableDefinition = 15 * kPage;
constexpr qint64 kTableRowCount = kTableDefinition + 16;
constexpr qint64 kRow = 17 * kPage;
constexpr qint64 kIdValue = kRow + 3842; // 4 bytes
constexpr qint64 kLastVisitValue = kRow + 3846; // 8 bytes
constexpr qint64 kCommentValue = kRow + 3948; // 132 bytes
constexpr qint64 kCommentBytes = 132;
constexpr int kIdColumn = 0;
constexpr int kLastVisitColumn = 10;
constexpr int kCommentColumn = 11;

// Access's column types.
constexpr char kMoney = 5;
constexpr char kSingle = 6;
constexpr char kDouble = 7;
constexpr char kMemo = 12;

constexpr qint64 ColumnType(int column)
{
    return kTableDefinition + 63 + 25 * column;
}

struct Patch {
    qint64 offset;
    QByteArray bytes;
};

template <typename Number>
QByteArray LittleEndian(Number value)
{
    QByteArray bytes(sizeof value, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray Utf16(const std::u16string& text)
{
    QByteArray bytes;
    for (const char16_t unit : text)
        bytes += LittleEndian(unit);
    return bytes;
}

// A long value's header in its row: its length and where it lies (a row of
// a page: page << 8 | row), the flag saying it lies in that one row.
QByteArray LongValueElsewhere(std::uint32_t length, std::uint32_t page, std::uint32_t row)
{
    return LittleEndian(length | 0x40000000u) + LittleEndian(page << 8 | row) + QByteArray(4, '\0');
}

// A copy of Monitor.mdb in dir with the patches written and, when cutAt is
// set, only its first cutAt bytes.
QString PatchedCopy(const QTemporaryDir& dir, const QString& name, const std::vector<Patch>& patches, qint64 cutAt = -1)
{
    QFile fixture(AccessFixturePath());
    EXPECT_TRUE(fixture.open(QIODevice::ReadOnly));
    QByteArray bytes = fixture.readAll();
    for (const Patch& patch : patches)
        bytes.replace(patch.offset, patch.bytes.size(), patch.bytes);
    if (cutAt >= 0)
        bytes.truncate(cutAt);
    const QString path = dir.filePath(name);
    WriteFile(path, bytes);
    return path;
}

struct Reading {
    QString tablesError; // the table list's, as the database wizard asks
    QString recordsError;
    std::size_t rows = 0;
    std::u16string comment;
};

Reading ReadMonitor(const QString& source)
{
    const int handle = Describe({ pellanor::DbKindAccess, source, QStringLiteral("Monitor_Authenticate;"), 0, {} });
    const auto connection = rowvane::FindConnection(handle);
    Reading reading;
    if (Ado_Connect(handle) != 0)
        reading.tablesError = connection->LastError();
    if (Ado_Open(handle, 0) != 0)
        reading.recordsError = connection->LastError();
    reading.rows = connection->RowCount();
    Ado_UpdateRecord(handle);
    reading.comment = Value(handle, u"Comment");
    Ado_Release(handle);
    return reading;
}

TEST(AccessFile, EveryTableFieldAndValueIsRead)
{
    // No Access driver is registered: the file is read without one, however
    // the connection names it.
    if (!UseOwnDriverList())
        GTEST_SKIP() << "no ODBC driver list";
    const QString path = AccessFixturePath();
    ASSERT_TRUE(AddDataSource(QStringLiteral("rowvane-access"),
        { { QStringLiteral("Driver"), QStringLiteral("MDBTools") }, { QStringLiteral("Database"), path } }));
    struct Case {
        int kind;
        QString source;
    };
    const Case cases[] = {
        { pellanor::DbKindAccess, path }, // as the wizard stores a file
        { pellanor::DbKindAccess, QStringLiteral("DRIVER={MDBTools};DBQ=%1;UID=Admin").arg(path) }, // with a user
        { pellanor::DbKindOdbc, QStringLiteral("DSN=rowvane-access") }, // a data source of the driver
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        const int handle = Describe({ c.kind, c.source, QStringLiteral("Monitor_Authenticate;"), 0, {} });
        const auto connection = rowvane::FindConnection(handle);
        ASSERT_EQ(Ado_Connect(handle), 0) << connection->LastError().toStdString();
        // The file's own table only: none of Access's MSys tables.
        EXPECT_EQ(TableNames(handle), std::vector<QString> { QStringLiteral("Monitor_Authenticate") });
        ASSERT_EQ(Ado_Open(handle, 0), 0) << connection->LastError().toStdString();
        EXPECT_EQ(FieldNames(handle), kMonitorFields);
        EXPECT_EQ(connection->RowCount(), 1u);
        Ado_UpdateRecord(handle);
        std::vector<std::u16string> record;
        for (const std::u16string& field : kMonitorFields)
            record.push_back(Value(handle, field));
        EXPECT_EQ(record, kMonitorRecord);
        // Past the last record there is none.
        Ado_IncreaseParameter(handle);
        Ado_UpdateRecord(handle);
        EXPECT_EQ(Value(handle, u"ID"), u"<空>");
        Ado_Release(handle);
    }
}

// A label's connections to one file are read at the same time, each its own
// reading.
TEST(AccessFile, ConnectionsReadTogether)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "no ODBC driver list";
    const Description description { pellanor::DbKindAccess, AccessFixturePath(),
        QStringLiteral("Monitor_Authenticate;"), 0, {} };
    const std::vector<int> handles = { Describe(description), Describe(description), Describe(description) };
    EXPECT_EQ(ReadErrors(handles), std::vector<QString>(handles.size()));
    for (const int handle : handles) {
        EXPECT_EQ(Value(handle, u"EMail_Address"), u"nobody@sunnyline.co.za");
        Ado_Release(handle);
    }
}

// Values written into copies of the file's one row (and its columns' types
// changed to those of the values) read as Access shows them.
TEST(AccessFile, ValuesReadAsAccessShowsThem)
{
    QTemporaryDir dir;
    const QByteArray single(1, kSingle);
    struct Case {
        const char* what;
        std::vector<Patch> patches;
        std::u16string field;
        std::u16string expected;
    };
    const Case cases[] = {
        { "Single 0.05", { { ColumnType(kIdColumn), single }, { kIdValue, LittleEndian(0.05f) } }, u"ID", u"0.05" },
        { "Single 0.15", { { ColumnType(kIdColumn), single }, { kIdValue, LittleEndian(0.15f) } }, u"ID", u"0.15" },
        { "Single 0.03", { { ColumnType(kIdColumn), single }, { kIdValue, LittleEndian(-0.03f) } }, u"ID", u"-0.03" },
        { "Single of 8 digits", { { ColumnType(kIdColumn), single }, { kIdValue, LittleEndian(16777216.0f) } }, u"ID",
            u"16777220" },
        { "Single 1e7", { { ColumnType(kIdColumn), single }, { kIdValue, LittleEndian(1e7f) } }, u"ID", u"10000000" },
        { "Double 0.1+0.7",
            { { ColumnType(kLastVisitColumn), QByteArray(1, kDouble) }, { kLastVisitValue, LittleEndian(0.1 + 0.7) } },
            u"LastVisit", u"0.8" },
        { "Double 1/3",
            { { ColumnType(kLastVisitColumn), QByteArray(1, kDouble) }, { kLastVisitValue, LittleEndian(1.0 / 3) } },
            u"LastVisit", u"0.333333333333333" },
        { "Currency",
            { { ColumnType(kLastVisitColumn), QByteArray(1, kMoney) },
                { kLastVisitValue, LittleEndian(std::int64_t { 140000 }) } },
            u"LastVisit", u"14.0000" },
        { "9999-01-01, the usual no end", { { kLastVisitValue, LittleEndian(2958101.0) } }, u"LastVisit",
            u"9999-01-01 00:00:00" },
        { "before 1899-12-30: the day, then the time", { { kLastVisitValue, LittleEndian(-728.25) } }, u"LastVisit",
            u"1898-01-01 06:00:00" },
        { "the year 632", { { kLastVisitValue, LittleEndian(-463126.0) } }, u"LastVisit", u"0632-01-01 00:00:00" },
        { "the first day", { { kLastVisitValue, LittleEndian(-657434.0) } }, u"LastVisit", u"0100-01-01 00:00:00" },
        { "the last second", { { kLastVisitValue, LittleEndian(2958465 + 86399.0 / 86400) } }, u"LastVisit",
            u"9999-12-31 23:59:59" },
        { "past the years of a date", { { kLastVisitValue, LittleEndian(2958466.5) } }, u"LastVisit", u"2958466.5" },
        { "text beyond UCS-2", { { kCommentValue, Utf16(u"😁 𠀀" + std::u16string(61, u'x')) } }, u"Comment",
            u"😁 𠀀" + std::u16string(61, u'x') },
        { "compressed text",
            { { kCommentValue, QByteArray("\xFF\xFELabel ", 8) + '\0' + Utf16(u"😁") + '\0' + QByteArray(118, 'x') } },
            u"Comment", u"Label 😁" + std::u16string(118, u'x') },
        { "a memo in its row",
            { { ColumnType(kCommentColumn), QByteArray(1, kMemo) },
                { kCommentValue,
                    LittleEndian(std::uint32_t { 120 } | 0x80000000u) + QByteArray(8, '\0')
                        + Utf16(u"𠀀" + std::u16string(58, u'y')) } },
            u"Comment", u"𠀀" + std::u16string(58, u'y') },
    };
    // A memo in another row: the table's own row (on page 17, its first 16
    // bytes from byte 3840), read as the memo's text.
    QFile fixture(AccessFixturePath());
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray rowStart = fixture.readAll().mid(kRow + 3840, 16);
    std::u16string rowText;
    for (qsizetype i = 0; i < rowStart.size(); i += 2)
        rowText += qFromLittleEndian<char16_t>(rowStart.constData() + i);
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({ "a memo in another row",
        { { ColumnType(kCommentColumn), QByteArray(1, kMemo) }, { kCommentValue, LongValueElsewhere(16, 17, 0) } },
        u"Comment", rowText });
    for (const Case& c : all) {
        SCOPED_TRACE(c.what);
        const QString path = PatchedCopy(dir, QStringLiteral("values.mdb"), c.patches);
        const int handle = Describe({ pellanor::DbKindAccess, path, QStringLiteral("Monitor_Authenticate;"), 0, {} });
        ASSERT_EQ(Ado_Open(handle, 0), 0) << rowvane::FindConnection(handle)->LastError().toStdString();
        Ado_UpdateRecord(handle);
        EXPECT_EQ(QString::fromStdU16String(rowvane::FindConnection(handle)->FieldValue(c.field)),
            QString::fromStdU16String(c.expected));
        Ado_Release(handle);
    }
}

// Copies cut short or whose counts promise more than they hold: each is
// called damaged, in its table list and its records, or read whole; never
// read in part, and the library's warnings never reach standard error.
TEST(AccessFile, ADamagedFileSaysSoAndIsNeverReadInPart)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        std::vector<Patch> patches;
        qint64 cutAt;
        bool damaged;
        bool catalogueDamaged; // the table list too; else it lists the table truly
    };
    const std::vector<Patch> none;
    const Case cases[] = {
        { "in the first page", none, 1000, true, true },
        { "before the catalogue", none, 2 * kPage, true, true },
        { "in the catalogue's pages", none, 6 * kPage, true, true },
        { "after the table's definition", none, 16 * kPage, true, false },
        { "before the table's row", none, kRow, true, false },
        { "in the table's row page", none, kRow + 3000, true, true },
        { "after the table's row", none, kRow + kPage, false, false },
        { "in the last page", none, 27 * kPage - 100, true, true },
        { "a memo beyond the file's end",
            { { ColumnType(kCommentColumn), QByteArray(1, kMemo) },
                { kCommentValue, LongValueElsewhere(16, 5000, 0) } },
            -1, true, false },
        { "a table promising a row more", { { kTableRowCount, LittleEndian(std::uint32_t { 2 }) } }, -1, true, false },
        { "a catalogue promising an object more", { { kCatalogRowCount, LittleEndian(std::uint32_t { 0x7FFF }) } }, -1,
            true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = PatchedCopy(dir, QStringLiteral("damaged.mdb"), c.patches, c.cutAt);
        testing::internal::CaptureStderr();
        const Reading reading = ReadMonitor(path);
        const std::string errorOutput = testing::internal::GetCapturedStderr();
        EXPECT_LT(errorOutput.size(), 1000u) << errorOutput;
        EXPECT_EQ(reading.tablesError, c.catalogueDamaged ? rowvane::DamagedAccessFileMessage(path) : QString());
        if (c.damaged) {
            EXPECT_EQ(reading.recordsError, rowvane::DamagedAccessFileMessage(path));
            EXPECT_EQ(reading.rows, 0u);
        } else {
            EXPECT_EQ(reading.recordsError, QString());
            EXPECT_EQ(reading.rows, 1u);
            EXPECT_EQ(reading.comment, kMonitorRecord.back());
        }
    }
}

// The reader stands in for a library gone wrong in a file: taking memory
// without end, crashing, killed, flooding standard error, stuck, finding the
// file damaged or ending without a word. A reader ended from outside says
// the reading was stopped, naming the bound the program knows; the others
// call the file damaged. The reader's memory stays within its bound.
TEST(AccessFile, AReaderGoneWrongIsEndedAndSaysWhy)
{
    QTemporaryDir dir;
    const StandInReader standIn(StoppingBounds());
    for (const ReaderGoneWrong& c : kReadersGoneWrong) {
        SCOPED_TRACE(c.word);
        const QString path = dir.filePath(QLatin1String(c.word) + QStringLiteral(".mdb"));
        WriteFile(path, "any");
        testing::internal::CaptureStderr();
        const Reading reading = ReadMonitor(path);
        EXPECT_LT(testing::internal::GetCapturedStderr().size(), 1000u);
        const QString expected
            = c.message ? QString::fromUtf8(c.message).arg(path) : rowvane::DamagedAccessFileMessage(path);
        EXPECT_EQ(reading.tablesError, expected);
        EXPECT_EQ(reading.recordsError, expected);
    }
    // The allocating reader's peak resident size, in kB, as the kernel counted it.
    QFile peak(dir.filePath(QStringLiteral("allocating.mdb.peak")));
    ASSERT_TRUE(peak.open(QIODevice::ReadOnly));
    const long peakKb = peak.readAll().toLong();
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb, 80 * 1024);
}

// Cancel ends a reader stuck in a file, under no bound of time.
TEST(AccessFile, CancelEndsAStuckReader)
{
    QTemporaryDir dir;
    const StandInReader standIn({});
    const QString path = dir.filePath(QStringLiteral("silent.mdb"));
    WriteFile(path, "any");
    const int handle = Describe({ pellanor::DbKindAccess, path, QStringLiteral("Monitor_Authenticate;"), 0, {} });
    std::atomic<bool> cancelled { false };
    std::atomic<bool> reading { false };
    std::thread reader([&] {
        const rowvane::CancelScope scope(&cancelled);
        reading = true;
        Ado_Open(handle, 0);
    });
    while (!reading)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancelled = true;
    reader.join();
    EXPECT_EQ(rowvane::FindConnection(handle)->LastError(), rowvane::ReadingCancelledMessage());
    Ado_Release(handle);
}

// A large file with one small table takes the room of its rows: two
// connections to a 600 MB file read together fit well within the limit.
TEST(AccessFile, AFileTakesTheRoomOfTheRowsItHolds)
{
    QTemporaryDir dir;
    const QString path = PatchedCopy(dir, QStringLiteral("large.mdb"), {});
    {
        QFile file(path);
        ASSERT_TRUE(file.resize(600LL << 20)); // pages of nothing, held by no table
    }
    const Description description { pellanor::DbKindAccess, path, QStringLiteral("Monitor_Authenticate;"), 0, {} };
    const Description other { pellanor::DbKindAccess, path,
        QStringLiteral("Monitor_Authenticate;Monitor_Authenticate;"), 0, {} };
    const std::vector<int> handles = { Describe(description), Describe(other) };
    EXPECT_EQ(ReadErrors(handles), std::vector<QString>(handles.size()));
    EXPECT_LT(rowvane::RecordMemoryInUse(), std::size_t { 1 } << 20);
    for (const int handle : handles) {
        EXPECT_EQ(Value(handle, u"EMail_Address"), u"nobody@sunnyline.co.za");
        Ado_Release(handle);
    }
}

TEST(AccessFile, WhatCannotBeReadSaysWhy)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "no ODBC driver list";
    QTemporaryDir dir;
    const QString path = AccessFixturePath();
    const QString fifo = dir.filePath(QStringLiteral("pipe.mdb"));
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    struct Case {
        QString source;
        QString usedTables;
        std::size_t rowLimit;
        QString expected;
    };
    ASSERT_TRUE(AddDataSource(
        QStringLiteral("rowvane-access-nowhere"), { { QStringLiteral("Driver"), QStringLiteral("MDBTools") } }));
    const Case cases[] = {
        { QStringLiteral("DSN=rowvane-access-nowhere"), QStringLiteral("Monitor_Authenticate;"),
            rowvane::kDefaultRowLimit, QStringLiteral("The connection names no Access database file.") },
        { QStringLiteral("DRIVER={MDBTools};DBQ=") + fifo, QStringLiteral("Monitor_Authenticate;"),
            rowvane::kDefaultRowLimit,
            QStringLiteral("The database %1 is not an ordinary file and cannot be read.").arg(fifo) },
        { path, QStringLiteral("MSysObjects;Nothing;"), rowvane::kDefaultRowLimit,
            QStringLiteral("None of the connection's tables is in the database %1.").arg(path) },
        { path, QStringLiteral("Monitor_Authenticate;"), 0, QStringLiteral("The table has more than 0 records") },
    };
    for (const Case& c : cases) {
        const int handle = Describe({ pellanor::DbKindAccess, c.source, c.usedTables, 0, {} });
        const auto connection = rowvane::FindConnection(handle);
        connection->SetRowLimit(c.rowLimit);
        EXPECT_NE(Ado_Open(handle, 0), 0) << c.source.toStdString();
        EXPECT_TRUE(connection->LastError().startsWith(c.expected)) << connection->LastError().toStdString();
        Ado_UpdateRecord(handle);
        EXPECT_EQ(Value(handle, u"ID"), u"<空>");
        Ado_Release(handle);
    }
}

} // namespace
