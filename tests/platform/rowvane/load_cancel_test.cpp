// A cancelled load of a label's connections: the readings stop between rows
// whatever the source, the connections stay without records (their values
// read empty) and are read when asked again.
#include "platform/rowvane/reading_cancel.h"
#include "tests/platform/rowvane/rowvane_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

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

namespace {

// A server on the loopback interface that takes connections and never
// answers them, as a host whose database hangs does.
class SilentServer {
public:
    SilentServer()
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(listener_, 4) == 0
            && getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { Close(); }
    int Port() const { return port_; }
    // Waits (at most a minute) for a client to connect, and takes it.
    bool AcceptOne()
    {
        pollfd waiting { listener_, POLLIN, 0 };
        if (poll(&waiting, 1, 60000) != 1)
            return false;
        client_ = accept(listener_, nullptr, nullptr);
        return client_ >= 0;
    }
    // Hangs up: a client still waiting learns at once that no answer comes.
    void Close()
    {
        for (int* fd : { &client_, &listener_ })
            if (*fd >= 0)
                close(std::exchange(*fd, -1));
    }

private:
    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
};

} // namespace

// A Cancel while a server is being reached ends the wait at once and says
// the reading was cancelled, not that the server could not be reached; the
// connect left behind ends by itself.
TEST(LoadCancel, ACancelWhileAServerIsBeingReachedEndsTheWaitAtOnce)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "no ODBC drivers installed";
    SilentServer server;
    ASSERT_NE(server.Port(), 0);
    const int handle = Describe({ pellanor::DbKindOdbc,
        QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=postgres;UID=tester")
            .arg(server.Port()),
        QStringLiteral("items;"), 0, {} });
    std::atomic<bool> cancel { false };
    std::vector<rowvane::RecordsRead> results;
    std::thread load([&] { results = rowvane::UpdateRecordsTogether({ handle }, &cancel); });
    const bool reached = server.AcceptOne();
    cancel = true;
    load.join();
    ASSERT_TRUE(reached);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].cancelled);
    EXPECT_EQ(results[0].error, rowvane::ReadingCancelledMessage());
    EXPECT_EQ(Value(handle, u"name"), u"<空>");

    // Hung up on, the connect left behind fails and ends.
    server.Close();
    for (int i = 0; i < 600 && rowvane::AbandonedWorks() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(rowvane::AbandonedWorks(), 0u);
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
        SilentServer server;
        const int handle = Describe({ pellanor::DbKindOdbc,
            QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=postgres;UID=tester")
                .arg(server.Port()),
            QStringLiteral("items;"), 0, {} });
        std::atomic<bool> cancel { false };
        std::vector<rowvane::RecordsRead> results;
        std::thread load([&] { results = rowvane::UpdateRecordsTogether({ handle }, &cancel); });
        const bool reached = server.AcceptOne();
        cancel = true;
        load.join();
        std::exit(reached && results.size() == 1 && results[0].cancelled ? 0 : 1);
    };
    EXPECT_EXIT(endWhileConnecting(), ::testing::ExitedWithCode(0), "");
}
