// A cancelled load of a label's connections: the readings stop between rows
// whatever the source, the connections stay without records (their values
// read empty) and are read when asked again.
#include "platform/rowvane/connection_text_rules.h"
#include "platform/rowvane/reading_cancel.h"
#include "tests/platform/rowvane/rowvane_test_support.h"
#include "tests/support/eventually.h"
#include "tests/support/silent_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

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
        // Asking for the field names reads nothing: a window reads again
        // only where the user may cancel.
        EXPECT_TRUE(FieldNames(handle).empty());
        EXPECT_FALSE(rowvane::FindConnection(handle)->HasRecords());
        // A cancelled reading did not fail: the next Ado_UpdateRecord reads.
        Ado_UpdateRecord(handle);
        EXPECT_EQ(Value(handle, u"Name"), u"first") << rowvane::FindConnection(handle)->LastError().toStdString();
        EXPECT_EQ(FieldNames(handle).front(), u"Name");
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

namespace {

using pellanor::testing::SilentServer;

// A load of one connection to the server, cancelled once the server has
// taken its connect: how it ended, and whether the connect came.
struct LoadCancelledWhileConnecting {
    bool reached = false;
    std::vector<rowvane::RecordsRead> results;
};

LoadCancelledWhileConnecting CancelWhileConnecting(const SilentServer& server, int handle)
{
    Describe(handle,
        { pellanor::DbKindOdbc,
            QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=postgres;UID=tester")
                .arg(server.Port()),
            QStringLiteral("items;"), 0, {} });
    LoadCancelledWhileConnecting load;
    std::atomic<bool> cancel { false };
    std::thread reading([&] { load.results = rowvane::UpdateRecordsTogether({ handle }, &cancel); });
    load.reached = pellanor::testing::Eventually([&] { return server.Accepted() > 0; }, std::chrono::seconds(60));
    cancel = true;
    reading.join();
    return load;
}

} // namespace

// A Cancel while a server is being reached ends the wait at once and says
// the reading was cancelled, not that the server could not be reached; the
// connect left behind ends by itself.
TEST(LoadCancel, ACancelWhileAServerIsBeingReachedEndsTheWaitAtOnce)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "no ODBC drivers installed";
    const int handle = Ado_CreateInstance();
    {
        const SilentServer server;
        ASSERT_NE(server.Port(), 0);
        const LoadCancelledWhileConnecting load = CancelWhileConnecting(server, handle);
        ASSERT_TRUE(load.reached);
        ASSERT_EQ(load.results.size(), 1u);
        EXPECT_TRUE(load.results[0].cancelled);
        EXPECT_EQ(load.results[0].error, rowvane::ReadingCancelledMessage());
        EXPECT_EQ(Value(handle, u"name"), u"<空>");
    }
    // Hung up on, the connect left behind fails and ends.
    EXPECT_TRUE(pellanor::testing::Eventually([] { return rowvane::AbandonedWorks() == 0; }, std::chrono::seconds(60)));
    Ado_Release(handle);
}

// The program may end while a connect left behind by a Cancel still waits:
// it ends normally, without waiting for the connect (a process of its own
// ends here, its silent server still holding the connect).
TEST(LoadCancel, TheProgramEndsWhileAConnectLeftBehindStillWaits)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "no ODBC drivers installed";
    // The test program started again for the ending alone: its statics (the
    // test's driver list among them) are its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto endWhileConnecting = [] {
        const auto* server = new SilentServer; // still silent when the program ends
        const LoadCancelledWhileConnecting load = CancelWhileConnecting(*server, Ado_CreateInstance());
        std::exit(load.reached && load.results.size() == 1 && load.results[0].cancelled ? 0 : 1);
    };
    EXPECT_EXIT(endWhileConnecting(), ::testing::ExitedWithCode(0), "");
}

// A connect left behind by a Cancel that ends while the program's statics
// are destroyed builds its message (masking the connection's password) with
// nothing destroyed: the end of exit() is held until the connect has failed
// and the work is over, after statics made later, the masking's among them
// (an earlier message masked a password), have gone.
TEST(LoadCancel, AConnectLeftBehindThatEndsDuringTheProgramsEndEndsCleanly)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "no ODBC drivers installed";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto endAsTheConnectEnds = [] {
        // A destroyed Qt object that is used says so: that ends the program.
        qputenv("QT_FATAL_WARNINGS", "1");
        // Registered first, so it runs after every later static is destroyed.
        std::atexit([] {
            // The connect waits for its login time-out, then fails.
            if (!pellanor::testing::Eventually([] { return rowvane::AbandonedWorks() == 0; }, std::chrono::seconds(60)))
                std::_Exit(2);
        });
        rowvane::MaskPasswords(QStringLiteral("UID=tester;PWD=early"));
        const auto* server = new SilentServer; // silent to the end
        const int handle = Ado_CreateInstance();
        rowvane::FindConnection(handle)->SetPassword(QStringLiteral("secret"));
        const LoadCancelledWhileConnecting load = CancelWhileConnecting(*server, handle);
        std::exit(
            load.reached && load.results.size() == 1 && load.results[0].cancelled && rowvane::AbandonedWorks() == 1
                ? 0
                : 1);
    };
    EXPECT_EXIT(endAsTheConnectEnds(), ::testing::ExitedWithCode(0), "");
}
