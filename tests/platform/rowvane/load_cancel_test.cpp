// A cancelled load of a label's connections: the readings stop between rows
// whatever the source, the connections stay without records (their values
// read empty) and are read when asked again.
#include "platform/rowvane/reading_cancel.h"
#include "tests/platform/rowvane/rowvane_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace rowvane_test;

// A source with a few rows whose first record's "Name" is "first".
struct CancelCase {
    const char* what;
    Description (*make)(const QTemporaryDir&);
    bool odbc = false;
};

Description CsvSource(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("items.csv"));
    WriteFile(path, "Name,Qty\nfirst,1\nsecond,2\n");
    return { pellanor::DbKindText, path, QStringLiteral(","), 1, {} };
}

Description WorkbookSource(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("items.xlsx"));
    pellanor::testing::WriteXlsxWorkbook(path,
        { { QStringLiteral("Items"),
            { { QStringLiteral("Name"), QStringLiteral("Qty") },
                { QStringLiteral("first"), QStringLiteral("1") } } } });
    return { pellanor::DbKindExcel, path, QStringLiteral("Items$;"), 0, {} };
}

Description JoinedWorkbookSource(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("joined.xlsx"));
    pellanor::testing::WriteXlsxWorkbook(path,
        { { QStringLiteral("A"), { { QStringLiteral("Name") }, { QStringLiteral("first") } } },
            { QStringLiteral("B"), { { QStringLiteral("Qty") }, { QStringLiteral("1") } } } });
    return { pellanor::DbKindExcel, path, QStringLiteral("A$;B$;"), 0, {} };
}

Description SqliteSource(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("items.db"));
    Execute(QStringLiteral("QSQLITE"), path,
        { QStringLiteral("CREATE TABLE items (Name TEXT, Qty INTEGER)"),
            QStringLiteral("INSERT INTO items VALUES ('first', 1), ('second', 2)") });
    return { pellanor::DbKindOdbc, path, QStringLiteral("items;"), 0, {} };
}

} // namespace

TEST(LoadCancel, EveryReadingStopsOnceItsLoadIsCancelledAndReadsWhenAskedAgain)
{
    const CancelCase cases[] = {
        { "text file", CsvSource },
        { "workbook", WorkbookSource },
        { "workbook tables joined", JoinedWorkbookSource },
        { "database through ODBC", SqliteSource, true },
    };
    for (const CancelCase& source : cases) {
        SCOPED_TRACE(source.what);
        if (source.odbc && !UseOwnDriverList())
            continue; // the SQLite ODBC driver is not installed
        QTemporaryDir dir;
        const int handle = Describe(source.make(dir));
        const std::atomic<bool> cancelled { true };
        {
            const rowvane::CancelScope scope(&cancelled);
            EXPECT_NE(Ado_Open(handle, 0), 0);
            EXPECT_EQ(rowvane::FindConnection(handle)->LastError(), rowvane::ReadingCancelledMessage());
            Ado_UpdateRecord(handle);
            EXPECT_EQ(Value(handle, u"Name"), u"<空>");
        }
        // A cancelled reading did not fail: the next Ado_UpdateRecord reads.
        Ado_UpdateRecord(handle);
        EXPECT_EQ(Value(handle, u"Name"), u"first") << rowvane::FindConnection(handle)->LastError().toStdString();
        Ado_Release(handle);
    }
}

TEST(LoadCancel, ACancelledLoadNamesEveryConnectionItLeftUnread)
{
    QTemporaryDir dir;
    std::vector<int> handles;
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(QStringLiteral("items%1.csv").arg(i));
        WriteFile(path, "Name\nfirst\n");
        handles.push_back(Describe({ pellanor::DbKindText, path, QStringLiteral(","), 1, {} }));
    }
    const int missing
        = Describe({ pellanor::DbKindText, dir.filePath(QStringLiteral("gone.csv")), QStringLiteral(","), 1, {} });
    handles.push_back(missing);

    // Reading as usual: the missing file fails with why, the rest are read.
    std::vector<rowvane::RecordsRead> results = rowvane::UpdateRecordsTogether(handles);
    ASSERT_EQ(results.size(), handles.size());
    for (std::size_t i = 0; i + 1 < handles.size(); ++i) {
        EXPECT_TRUE(results[i].error.isEmpty());
        EXPECT_FALSE(results[i].cancelled);
    }
    EXPECT_FALSE(results.back().cancelled);
    EXPECT_FALSE(results.back().error.isEmpty());

    // Cancelled: none is read, each says so, and none counts as failed.
    for (const int handle : handles)
        Ado_Close(handle);
    const std::atomic<bool> cancel { true };
    results = rowvane::UpdateRecordsTogether(handles, &cancel);
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EXPECT_TRUE(results[i].cancelled) << i;
        EXPECT_EQ(results[i].error, rowvane::ReadingCancelledMessage());
        EXPECT_EQ(Value(handles[i], u"Name"), u"<空>");
    }
    results = rowvane::UpdateRecordsTogether(handles);
    EXPECT_TRUE(results.front().error.isEmpty());
    EXPECT_EQ(Value(handles.front(), u"Name"), u"first");
    for (const int handle : handles)
        Ado_Release(handle);
}
