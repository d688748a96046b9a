// Files that would ask for far more memory than they hold are refused with a
// message, connections to one file share its reading, and the records of all
// connections together are bounded. Where the fault is running out of
// memory, the work runs in a child process with a capped address space.
#include "platform/rowvane/access_file.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/shared_readings.h"
#include "platform/rowvane/source_table.h"
#include "platform/vocabra/vocabra.h"
#include "tests/platform/rowvane/rowvane_test_support.h"
#include "tests/support/eventually.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define ROWVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROWVANE_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

using namespace rowvane_test;

std::size_t MappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Runs work in a child whose address space may grow by at most extraBytes;
// the child's exit code (work's result) or 128 + the signal that ended it.
int RunWithMemoryCap(std::size_t extraBytes, const std::function<int()>& work)
{
    std::fflush(nullptr);
    const std::size_t cap = MappedBytes() + extraBytes;
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit { cap, cap };
        setrlimit(RLIMIT_AS, &limit);
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// 0 when the connection opens and reads value as field of its first record;
// 1 otherwise, with the reason on standard error.
int ReadsFirstValue(int handle, const std::u16string& field, const std::u16string& value)
{
    Ado_Connect(handle);
    Ado_Open(handle, 0);
    Ado_UpdateRecord(handle);
    if (Value(handle, field) == value)
        return 0;
    std::fprintf(
        stderr, "connection %d: %s\n", handle, rowvane::FindConnection(handle)->LastError().toLocal8Bit().constData());
    return 1;
}

constexpr std::size_t kChildMemory = std::size_t { 400 } << 20;

TEST(MemoryBounds, AFileOfMillionsOfFieldsOnOneLineIsRefusedBeforeTheyAreBuilt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.csv"));
    QByteArray line;
    line.reserve(10 << 20);
    while (line.size() < (10 << 20))
        line += "a,";
    WriteFile(path, line + "\n");

    QString error;
    EXPECT_TRUE(
        rowvane::SplitDelimitedText(QString(rowvane::kMaxFields - 1, u',') + u'\n', QStringLiteral(","), 10, &error));
    EXPECT_FALSE(
        rowvane::SplitDelimitedText(QString(rowvane::kMaxFields, u',') + u'\n', QStringLiteral(","), 10, &error));
    EXPECT_EQ(error, rowvane::TooManyFieldsMessage());

#ifdef ROWVANE_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves more address space than a cap allows";
#endif
    const int result = RunWithMemoryCap(kChildMemory, [&] {
        const int handle = Describe({ pellanor::DbKindText, path, QStringLiteral(","), 1, {} });
        const auto connection = rowvane::FindConnection(handle);
        const bool refused = Ado_Connect(handle) != 0 && connection->LastError() == rowvane::TooManyFieldsMessage()
            && Ado_Open(handle, 0) != 0 && connection->LastError() == rowvane::TooManyFieldsMessage();
        return refused ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

// Every allocation of a reading is bounded, but the machine may have less
// memory than the bounds allow: a reading whose memory runs out ends that
// connection with its message, never the program.
TEST(MemoryBounds, AReadingWhoseMemoryRunsOutEndsItsConnectionNotTheProgram)
{
    // 80 MB of shared strings (160 MB as text in memory), within the text
    // bound; the file is small, all its strings being alike.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("texts.xlsx"));
    const std::string string = "<si><t>" + std::string(4000, 'x') + "</t></si>";
    std::string strings;
    for (int i = 0; i < 20000; ++i)
        strings += string;
    WriteZip(path, BoundsBook(strings, R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"));
    strings.clear();
    strings.shrink_to_fit();
#ifdef ROWVANE_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves more address space than a cap allows";
#endif
    const int result = RunWithMemoryCap(std::size_t { 96 } << 20, [&] {
        const int handle = Describe({ pellanor::DbKindExcel, path, QStringLiteral("S$;"), 0, {} });
        const bool refused = Ado_Open(handle, 0) != 0
            && rowvane::FindConnection(handle)->LastError() == Lang_Text(rowvane::kTextReadingStopped).arg(path);
        if (!refused)
            std::fprintf(stderr, "%s\n", rowvane::FindConnection(handle)->LastError().toLocal8Bit().constData());
        return refused ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "the failed allocation escaped the reading";
}

TEST(MemoryBounds, AWorkbookCellPastTheFieldLimitIsRefusedBeforeItsRowsWiden)
{
    // 11 KB: a value in column XFD, the last, in each of 2000 rows. Padded
    // out to it the rows took 909 MB before the refusal.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("far.xlsx"));
    std::string rows;
    for (int row = 1; row <= 2000; ++row)
        rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"XFD" + std::to_string(row) + "\"><v>1</v></c></row>";
    WriteZip(path,
        {
            { "xl/workbook.xml",
                R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)" },
            { "xl/_rels/workbook.xml.rels",
                R"(<Relationships><Relationship Id="rId1" Type="worksheet" Target="worksheets/sheet1.xml"/></Relationships>)" },
            { "xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>" },
        });

    if (!ResetPeakMemory())
        GTEST_SKIP() << "the peak resident memory cannot be measured here";
    const std::size_t before = StatusBytes("VmRSS");
    const int handle = Describe({ pellanor::DbKindExcel, path, QStringLiteral("S$;"), 0, {} });
    EXPECT_NE(Ado_Open(handle, 0), 0);
    EXPECT_EQ(rowvane::FindConnection(handle)->LastError(), rowvane::TooManyFieldsMessage());
    const std::size_t peak = StatusBytes("VmHWM");
    Ado_Release(handle);
    EXPECT_LT(peak, before + (std::size_t { 64 } << 20)) << "peak " << (peak >> 20) << " MB, before " << (before >> 20);
}

TEST(MemoryBounds, ConnectionsToOneLargeFileShareOneReading)
{
#ifdef ROWVANE_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves more address space than a cap allows";
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.csv"));
    QByteArray text = "Code,Name,Qty\n";
    for (int i = 0; text.size() < (23 << 20); ++i)
        text += "C" + QByteArray::number(i) + ",\"Item " + QByteArray::number(i) + ", boxed\","
            + QByteArray::number(i % 97) + "\n";
    WriteFile(path, text);
    text.clear();

    // As a label's reconnection does it: a hundred records naming the file.
    const int result = RunWithMemoryCap(kChildMemory, [&] {
        for (int i = 0; i < 100; ++i) {
            rowvane::RecordCounter counter;
            counter.CurRecord = i;
            const int handle = Describe({ pellanor::DbKindText, path, QStringLiteral(",\""), 1, counter });
            if (ReadsFirstValue(handle, u"Name", u"Item " + QString::number(i).toStdU16String() + u", boxed") != 0)
                return 1;
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST(MemoryBounds, AllConnectionsTogetherHoldNoMoreThanTheLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("items.csv"));
    QByteArray text = "N\n";
    for (int i = 0; i < 20000; ++i)
        text += QByteArray::number(i) + "\n";
    WriteFile(path, text);

    const std::size_t before = rowvane::RecordMemoryInUse();
    rowvane::SetRecordMemoryLimit(before + (1 << 20));
    // Described alike: one reading, counted once.
    const int first = Describe({ pellanor::DbKindText, path, QStringLiteral(","), 1, {} });
    const int alike = Describe({ pellanor::DbKindText, path, QStringLiteral(","), 1, {} });
    EXPECT_EQ(ReadsFirstValue(first, u"N", u"0"), 0);
    const std::size_t oneReading = rowvane::RecordMemoryInUse() - before;
    EXPECT_GT(oneReading, 0u);
    EXPECT_EQ(ReadsFirstValue(alike, u"N", u"0"), 0);
    EXPECT_EQ(rowvane::RecordMemoryInUse() - before, oneReading);

    // Described otherwise: readings of their own, until the limit is reached.
    std::vector<int> others;
    QString refusal;
    for (int i = 0; i < 100 && refusal.isEmpty(); ++i) {
        others.push_back(Describe({ pellanor::DbKindText, path, QStringLiteral(","), 0, {} }));
        rowvane::FindConnection(others.back())->SetRowLimit(rowvane::kDefaultRowLimit - static_cast<std::size_t>(i));
        if (Ado_Open(others.back(), 0) != 0)
            refusal = rowvane::FindConnection(others.back())->LastError();
    }
    EXPECT_EQ(refusal,
        QStringLiteral("The records would pass the %1 MB that all connections together may hold in memory.")
            .arg((before + (1 << 20)) >> 20));
    EXPECT_LE(rowvane::RecordMemoryInUse(), before + (1 << 20));
    Ado_UpdateRecord(others.back());
    EXPECT_EQ(Value(others.back(), u"F1"), u"<空>");

    // Released connections give their share back.
    for (const int handle : others)
        Ado_Release(handle);
    Ado_Release(first);
    Ado_Release(alike);
    EXPECT_EQ(rowvane::RecordMemoryInUse(), before);
    rowvane::SetRecordMemoryLimit(rowvane::kDefaultRecordMemoryLimit);
}

TEST(MemoryBounds, AChangedFileIsReadAgainNotShared)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    WriteFile(path, "V\nold\n");
    const int first = Describe({ pellanor::DbKindText, path, QStringLiteral(","), 1, {} });
    EXPECT_EQ(ReadsFirstValue(first, u"V", u"old"), 0);
    WriteFile(path, "V\nnewer\n");
    const int second = Describe({ pellanor::DbKindText, path, QStringLiteral(","), 1, {} });
    EXPECT_EQ(ReadsFirstValue(second, u"V", u"newer"), 0);
    Ado_Release(first);
    Ado_Release(second);
}

} // namespace

TEST(MemoryBounds, ASourceThatWouldPassTheLimitIsRefusedBeforeItIsRead)
{
    QTemporaryDir dir;
    const std::size_t before = rowvane::RecordMemoryInUse();
    constexpr std::size_t kRoom = 1 << 20;
    rowvane::SetRecordMemoryLimit(before + kRoom);
    const auto csvOf = [](qsizetype bytes) {
        QByteArray text = "Name\n";
        for (int i = 0; text.size() < bytes; ++i)
            text += "item " + QByteArray::number(i) + "\n";
        return text;
    };
    const auto utf16Of = [&](qsizetype bytes) {
        const QString text = QString::fromLatin1(csvOf(bytes / 2));
        return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    struct Case {
        const char* what;
        int kind;
        QByteArray bytes;
        bool refused;
    };
    const Case cases[] = {
        // A text file's bytes and its text, two bytes a character, are held
        // together while it is read.
        { "text file within the room", pellanor::DbKindText, csvOf(kRoom / 4), false },
        { "text file past the room", pellanor::DbKindText, csvOf(kRoom / 2), true },
        // UTF-16 text takes no more room than its bytes.
        { "UTF-16 text file within the room", pellanor::DbKindText, utf16Of(kRoom / 3), false },
        // Not a workbook at all: reading it would say so; it is refused first.
        { "workbook past the room", pellanor::DbKindExcel, QByteArray(kRoom, 'x'), true },
    };
    for (const Case& source : cases) {
        SCOPED_TRACE(source.what);
        const QString path = dir.filePath(QString::fromLatin1(source.what) + QStringLiteral(".csv"));
        WriteFile(path, source.bytes);
        const int handle = Describe({ source.kind, path, QStringLiteral(","), 1, {} });
        auto connection = rowvane::FindConnection(handle);
        if (source.refused) {
            // Listing its tables and reading its rows alike.
            EXPECT_NE(Ado_Connect(handle), 0);
            EXPECT_EQ(connection->LastError(), rowvane::RecordMemoryLimitMessage());
            EXPECT_NE(Ado_Open(handle, 0), 0);
            EXPECT_EQ(connection->LastError(), rowvane::RecordMemoryLimitMessage());
        } else {
            EXPECT_EQ(Ado_Connect(handle), 0) << connection->LastError().toStdString();
            EXPECT_EQ(Ado_Open(handle, 0), 0) << connection->LastError().toStdString();
            EXPECT_EQ(Value(handle, u"Name"), u"item 0");
        }
        Ado_Release(handle);
        connection.reset();
        EXPECT_EQ(rowvane::RecordMemoryInUse(), before);
    }
    rowvane::SetRecordMemoryLimit(rowvane::kDefaultRecordMemoryLimit);
}

TEST(MemoryBounds, ServersReadSideBySideStayWithinTheLimitTogether)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "the SQLite ODBC driver is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("items.db"));
    QStringList statements { QStringLiteral("CREATE TABLE items (Name TEXT)") };
    statements.append(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) "
                                     "INSERT INTO items SELECT printf('%0100d', i) FROM n"));
    Execute(QStringLiteral("QSQLITE"), path, statements);

    // Each reading holds some 600 kB: one fits in the room, six do not, and
    // rows that come side by side are counted as they come.
    const std::size_t before = rowvane::RecordMemoryInUse();
    const std::size_t limit = before + (std::size_t { 3 } << 19);
    rowvane::SetRecordMemoryLimit(limit);
    std::vector<int> handles;
    for (int i = 0; i < 6; ++i)
        handles.push_back(Describe({ pellanor::DbKindOdbc, path, QStringLiteral("items;"), 0, {} }));
    const std::vector<rowvane::RecordsRead> results = rowvane::UpdateRecordsTogether(handles);
    int read = 0;
    for (const rowvane::RecordsRead& result : results) {
        if (result.error.isEmpty())
            ++read;
        else
            EXPECT_EQ(result.error, rowvane::RecordMemoryLimitMessage());
    }
    EXPECT_LT(read, 6);
    EXPECT_LE(rowvane::RecordMemoryInUse(), limit);
    for (const int handle : handles)
        Ado_Release(handle);
    EXPECT_EQ(rowvane::RecordMemoryInUse(), before);

    // Alone, one reading fits.
    const int alone = Describe({ pellanor::DbKindOdbc, path, QStringLiteral("items;"), 0, {} });
    EXPECT_EQ(Ado_Open(alone, 0), 0) << rowvane::FindConnection(alone)->LastError().toStdString();
    EXPECT_EQ(Value(alone, u"Name"), QString(100, u'0').toStdU16String());
    Ado_Release(alone);
    rowvane::SetRecordMemoryLimit(rowvane::kDefaultRecordMemoryLimit);
}

// PostgreSQL's driver would bring a whole result into memory before its
// first row: the record bound would act only after everything arrived. Rows
// come a chunk at a time, so a table far past the bound is refused with the
// process near it.
TEST(MemoryBounds, AServerTablePastTheLimitIsRefusedWithThePeakNearIt)
{
#ifdef ROWVANE_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer keeps freed memory, so the peak says nothing";
#endif
    if (!UseOwnDriverList())
        GTEST_SKIP() << "no ODBC drivers installed";
    pellanor::testing::PostgresServer server;
    QString why;
    ASSERT_TRUE(server.Start(&why)) << why.toStdString();
    constexpr std::size_t kTableText = std::size_t { 48 } << 20; // 96 000 rows of 500 characters
    Execute(QStringLiteral("QODBC"), server.SourceWithPassword(),
        { QStringLiteral("CREATE TABLE small (n INTEGER)"), QStringLiteral("INSERT INTO small VALUES (1)"),
            QStringLiteral("CREATE TABLE wide (n INTEGER, pad TEXT)"),
            QStringLiteral("INSERT INTO wide SELECT g, repeat('x', 500) FROM generate_series(1, 96000) g") });
    const int handle = Describe({ pellanor::DbKindOdbc, server.Source(), QStringLiteral("small;"), 0, {} });
    rowvane::FindConnection(handle)->SetPassword(pellanor::testing::PostgresServer::kPassword);
    // The driver and its libraries are loaded before the peak is measured.
    ASSERT_EQ(ReadsFirstValue(handle, u"n", u"1"), 0);

    Describe(handle, { pellanor::DbKindOdbc, server.Source(), QStringLiteral("wide;"), 0, {} });
    const std::size_t before = rowvane::RecordMemoryInUse();
    constexpr std::size_t kRoom = std::size_t { 4 } << 20;
    rowvane::SetRecordMemoryLimit(before + kRoom);
    if (!ResetPeakMemory())
        GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    const std::size_t resident = StatusBytes("VmRSS");
    EXPECT_NE(Ado_Open(handle, 0), 0);
    const std::size_t growth = StatusBytes("VmHWM") - resident;
    EXPECT_EQ(rowvane::FindConnection(handle)->LastError(), rowvane::RecordMemoryLimitMessage());
    // The rows held up to the limit (UTF-16, grown by doubling) and one
    // chunk in the driver; the whole table would be more than all of it.
    EXPECT_LT(growth, kTableText / 2) << "grew by " << (growth >> 20) << " MB";
    Ado_Release(handle);
    EXPECT_EQ(rowvane::RecordMemoryInUse(), before);
    rowvane::SetRecordMemoryLimit(rowvane::kDefaultRecordMemoryLimit);
}

// Rows are counted against the bound as each one comes, not every so many:
// a few rows of long memos (a damaged file's memos may all point at one long
// value) would otherwise take hundreds of MB before the first count.
TEST(MemoryBounds, AFewLongAccessRowsAreRefusedWithThePeakNearTheLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("longrows.mdb"));
    WriteFile(path, "any");
    const StandInReader standIn({});
    const std::size_t before = rowvane::RecordMemoryInUse();
    constexpr std::size_t kRoom = std::size_t { 32 } << 20; // the rows come to 768 MB
    rowvane::SetRecordMemoryLimit(before + kRoom);
    const int handle = Describe({ pellanor::DbKindAccess, path, QStringLiteral("T;"), 0, {} });
    const bool measured = ResetPeakMemory();
    const std::size_t resident = StatusBytes("VmRSS");
    EXPECT_NE(Ado_Open(handle, 0), 0);
    const std::size_t growth = StatusBytes("VmHWM") - resident;
    EXPECT_EQ(rowvane::FindConnection(handle)->LastError(), rowvane::RecordMemoryLimitMessage());
    Ado_Release(handle);
    EXPECT_EQ(rowvane::RecordMemoryInUse(), before);
    rowvane::SetRecordMemoryLimit(rowvane::kDefaultRecordMemoryLimit);
#ifndef ROWVANE_ADDRESS_SANITIZER // it keeps freed memory, so the peak says nothing
    if (measured) { // the rows held up to the limit, grown by doubling, and the frames under way
        EXPECT_LT(growth, std::size_t { 256 } << 20) << "grew by " << (growth >> 20) << " MB";
    }
#else
    (void)measured;
    (void)growth;
#endif
}

namespace {

constexpr std::size_t kMb = std::size_t { 1 } << 20;

// The stand-in readers this program runs now: how many, and their data
// bounds (RLIMIT_DATA) and resident memory added up.
struct LiveReaders {
    std::size_t count = 0;
    std::size_t dataBounds = 0;
    std::size_t resident = 0;
};

LiveReaders CountLiveReaders()
{
    LiveReaders live;
    const std::string self = std::to_string(getpid());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream status(entry.path() / "status");
        std::string line;
        bool reader = false;
        bool child = false;
        std::size_t residentKb = 0;
        while (std::getline(status, line)) {
            std::istringstream fields(line);
            std::string key;
            std::string value;
            fields >> key >> value;
            if (key == "Name:")
                reader = value == "rowvane_runaway"; // the name cut to 15 characters
            else if (key == "PPid:")
                child = value == self;
            else if (key == "VmRSS:")
                residentKb = std::stoul(value);
        }
        if (!reader || !child)
            continue;
        std::ifstream limits(entry.path() / "limits");
        while (std::getline(limits, line))
            if (line.starts_with("Max data size")) {
                std::istringstream fields(line.substr(13));
                std::size_t soft = 0;
                fields >> soft;
                live.dataBounds += soft;
            }
        ++live.count;
        live.resident += residentKb << 10;
    }
    return live;
}

// Samples the live readers on a thread of its own while it lives, keeping
// the most of each.
class ReaderWatch {
public:
    ReaderWatch()
        : thread_([this] {
              while (!done_) {
                  const LiveReaders now = CountLiveReaders();
                  most_.count = std::max(most_.count, now.count);
                  most_.dataBounds = std::max(most_.dataBounds, now.dataBounds);
                  most_.resident = std::max(most_.resident, now.resident);
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~ReaderWatch() { Stop(); }
    const LiveReaders& Stop()
    {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
        return most_;
    }

private:
    std::atomic<bool> done_ { false };
    LiveReaders most_;
    std::thread thread_;
};

} // namespace

// A label of many Access connections, each to its own file: their readers
// (64 MB each, every one holding half of it a while) run side by side only
// as far as the readers' budget (three of them) goes, and every connection
// is read.
TEST(ReaderBudget, TheReadersOfManyConnectionsStayWithinTheirBudgetTogether)
{
    QTemporaryDir dir;
    rowvane::ReaderBounds bounds;
    bounds.memoryBytes = 64 * kMb;
    const StandInReader standIn(bounds);
    constexpr std::size_t kBudget = 3 * 64 * kMb;
    rowvane::SetReaderMemoryBudget(kBudget);
    std::vector<int> handles;
    for (int i = 0; i < 8; ++i) {
        const QString path = dir.filePath(QStringLiteral("holding%1.mdb").arg(i));
        WriteFile(path, "any");
        handles.push_back(Describe({ pellanor::DbKindAccess, path, QStringLiteral("T;"), 0, {} }));
    }
    ReaderWatch watch;
    const std::vector<QString> errors = ReadErrors(handles);
    const LiveReaders most = watch.Stop();
    rowvane::SetReaderMemoryBudget(rowvane::kDefaultReaderMemoryBudget);
    EXPECT_EQ(errors, std::vector<QString>(handles.size()));
    for (const int handle : handles) {
        EXPECT_EQ(Value(handle, u"Name"), u"first");
        Ado_Release(handle);
    }
    EXPECT_LE(most.dataBounds, kBudget) << most.count << " readers at once";
    EXPECT_LE(most.resident, kBudget);
    EXPECT_GT(most.resident, 32 * kMb); // a reader's held half was seen
    EXPECT_GT(most.count, 1u); // side by side, not one after another
    EXPECT_EQ(rowvane::ReaderMemoryInUse(), 0u);
}

// A reading waiting for room in the budget ends at its Cancel while the
// reader holding the room runs on; a reader whose own bound is larger than
// the whole budget runs within the budget.
TEST(ReaderBudget, AReadingWaitingForRoomEndsAtCancel)
{
    QTemporaryDir dir;
    rowvane::ReaderBounds bounds;
    bounds.memoryBytes = 128 * kMb;
    const StandInReader standIn(bounds);
    rowvane::SetReaderMemoryBudget(64 * kMb);
    const QString held = dir.filePath(QStringLiteral("silent-held.mdb"));
    const QString waiting = dir.filePath(QStringLiteral("silent-waiting.mdb"));
    WriteFile(held, "any");
    WriteFile(waiting, "any");

    std::atomic<bool> holderCancel { false };
    std::thread holder([&] {
        const rowvane::CancelScope scope(&holderCancel);
        QString error;
        EXPECT_FALSE(rowvane::ReadAccessTables(held, &error));
    });
    EXPECT_TRUE(pellanor::testing::Eventually([] { return CountLiveReaders().count == 1; }));
    EXPECT_EQ(CountLiveReaders().dataBounds, 64 * kMb);

    const int handle = Describe({ pellanor::DbKindAccess, waiting, QStringLiteral("T;"), 0, {} });
    std::atomic<bool> cancel { false };
    std::vector<rowvane::RecordsRead> results;
    std::thread load([&] { results = rowvane::UpdateRecordsTogether({ handle }, &cancel); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // it asks for room meanwhile
    cancel = true;
    load.join();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].cancelled) << results[0].error.toStdString();
    EXPECT_EQ(CountLiveReaders().count, 1u); // the holder's, still running
    EXPECT_EQ(rowvane::ReaderMemoryInUse(), 64 * kMb);

    holderCancel = true;
    holder.join();
    Ado_Release(handle);
    rowvane::SetReaderMemoryBudget(rowvane::kDefaultReaderMemoryBudget);
    EXPECT_EQ(rowvane::ReaderMemoryInUse(), 0u);
}
