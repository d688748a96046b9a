// ODBC sources through unixODBC with a driver list of the test's own: an
// SQLite file through the SQLite ODBC driver, and a PostgreSQL server that
// the test starts on the loopback interface.
#include "platform/rowvane/odbc_sources.h"
#include "platform/rowvane/reading_cancel.h"
#include "tests/platform/rowvane/rowvane_test_support.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace rowvane_test;

int CountRows(const QString& driver, const QString& databaseName, const QString& table)
{
    const QString name = QStringLiteral("count");
    int count = -1;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(driver, name);
        database.setDatabaseName(databaseName);
        if (database.open()) {
            QSqlQuery query(database);
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && query.next())
                count = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

// The first value a query gives, through a Qt SQL driver (not through
// Rowvane): what any other client of the server would get.
QString FirstValue(const QString& driver, const QString& databaseName, const QString& select)
{
    const QString name = QStringLiteral("first");
    QString value;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(driver, name);
        database.setDatabaseName(databaseName);
        if (database.open()) {
            QSqlQuery query(database);
            if (query.exec(select) && query.next())
                value = query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

const QStringList kTables = {
    QStringLiteral("CREATE TABLE items (name VARCHAR(40), qty INTEGER)"),
    QStringLiteral("INSERT INTO items VALUES ('bolt', 3), ('nut', 12), ('螺钉', 7), ('washer', NULL)"),
    QStringLiteral("CREATE TABLE victim (v INTEGER)"),
    QStringLiteral("INSERT INTO victim VALUES (1)"),
    QStringLiteral("CREATE TABLE \"odd\"\"]'x\" (w VARCHAR(10))"),
    QStringLiteral("INSERT INTO \"odd\"\"]'x\" VALUES ('inside')"),
};
const QString kOddTable = QStringLiteral("odd\"]'x");

// The checks every ODBC source passes: tables, fields, values by record,
// stepping, names that try to change the query.
void CheckSource(int kind, const QString& source, const QString& password, const std::function<int()>& victimRows)
{
    const int handle = Describe({ kind, source, QStringLiteral("items;"), 0, {} });
    const auto connection = rowvane::FindConnection(handle);
    connection->SetPassword(password);
    ASSERT_EQ(Ado_Connect(handle), 0) << connection->LastError().toStdString();
    std::vector<QString> tables = TableNames(handle);
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(tables, (std::vector<QString> { QStringLiteral("items"), kOddTable, QStringLiteral("victim") }));
    ASSERT_EQ(Ado_Open(handle, 0), 0) << connection->LastError().toStdString();
    EXPECT_EQ(FieldNames(handle), (std::vector<std::u16string> { u"name", u"qty" }));
    EXPECT_EQ(Walk(handle, u"name", 5), (std::vector<std::u16string> { u"bolt", u"nut", u"螺钉", u"washer", u"<空>" }));

    rowvane::RecordCounter backward;
    backward.CurRecord = 3, backward.IncreaseDir = -1, backward.IncreaseStep = 2, backward.ChangeFreq = 2;
    Describe(handle, { kind, source, QStringLiteral("items;"), 0, backward });
    EXPECT_EQ(Walk(handle, u"qty", 6), (std::vector<std::u16string> { u"", u"", u"12", u"12", u"<空>", u"<空>" }));

    rowvane::RecordCounter looping;
    looping.MaxLimit = 2, looping.AutoReset = 1;
    Describe(handle, { kind, source, QStringLiteral("items;"), 0, looping });
    EXPECT_EQ(Walk(handle, u"name", 4), (std::vector<std::u16string> { u"bolt", u"nut", u"bolt", u"nut" }));

    // A real table whose name holds quotes and "]" is read as itself.
    Describe(handle, { kind, source, kOddTable + u';', 0, {} });
    EXPECT_EQ(Walk(handle, u"w", 2), (std::vector<std::u16string> { u"inside", u"<空>" }));

    // Stored names that carry statements name no table: they are dropped.
    Describe(handle, { kind, source, QStringLiteral("items; DROP TABLE victim;"), 0, {} });
    EXPECT_EQ(Walk(handle, u"name", 1), std::vector<std::u16string> { u"bolt" });
    const QString attempts[] = {
        QStringLiteral("items\" ; DELETE FROM victim; --;"),
        QStringLiteral("items]; DELETE FROM victim;"),
        QStringLiteral("victim' OR '1'='1;"),
    };
    for (const QString& used : attempts) {
        Describe(handle, { kind, source, used, 0, {} });
        EXPECT_NE(Ado_Open(handle, 0), 0) << used.toStdString();
        EXPECT_EQ(Value(handle, u"v"), u"<空>");
    }
    EXPECT_EQ(victimRows(), 1);
    Ado_Release(handle);
}

TEST(OdbcSqlite, FileThroughTheSqliteDriver)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "the SQLite ODBC driver is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stock.db"));
    Execute(QStringLiteral("QSQLITE"), path, kTables);
    auto victimRows = [&] { return CountRows(QStringLiteral("QSQLITE"), path, QStringLiteral("victim")); };

    // A plain file path is the embedded default; a driver text works as well.
    CheckSource(pellanor::DbKindOdbc, path, {}, victimRows);
    CheckSource(pellanor::DbKindOdbc, QStringLiteral("DRIVER={SQLite3};Database=") + path, {}, victimRows);
}

TEST(OdbcSqlite, UnreachableSourcesSayWhyWithoutTheirPassword)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "the SQLite ODBC driver is not installed";
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("junk.mdb"));
    WriteFile(junk, QByteArray(4096, 'x'));
    struct Case {
        int kind;
        QString source;
        QString expected; // the start of the message
    };
    const Case cases[] = {
        { pellanor::DbKindOdbc, QStringLiteral("NoSuchDsn"),
            QStringLiteral("The database NoSuchDsn cannot be reached: ") },
        { pellanor::DbKindOdbc, QStringLiteral("DSN=NoSuch;UID=me;PWD=s3cret"),
            QStringLiteral("The database DSN=NoSuch;UID=me;PWD=*** cannot be reached: ") },
        { pellanor::DbKindAccess, dir.filePath(QStringLiteral("none.mdb")),
            QStringLiteral("The database file %1 does not exist.").arg(dir.filePath(QStringLiteral("none.mdb"))) },
        { pellanor::DbKindAccess, junk, QStringLiteral("The database %1 cannot be reached: ").arg(junk) },
    };
    for (const Case& c : cases) {
        const int handle = Describe({ c.kind, c.source, QStringLiteral("items;"), 0, {} });
        const auto connection = rowvane::FindConnection(handle);
        connection->SetPassword(QStringLiteral("hunter2"));
        EXPECT_NE(Ado_Connect(handle), 0) << c.source.toStdString();
        const QString error = connection->LastError();
        EXPECT_TRUE(error.startsWith(c.expected)) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("s3cret")) || error.contains(QStringLiteral("hunter2")))
            << error.toStdString();
        EXPECT_EQ(Value(handle, u"name"), u"<空>");
        Ado_Release(handle);
    }
}

using pellanor::testing::PostgresServer;

TEST(OdbcPostgres, ServerOnLoopbackThroughItsDriver)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "no ODBC drivers installed";
    PostgresServer server;
    QString why;
    ASSERT_TRUE(server.Start(&why)) << why.toStdString();
    Execute(QStringLiteral("QODBC"), server.SourceWithPassword(), kTables);
    auto victimRows
        = [&] { return CountRows(QStringLiteral("QODBC"), server.SourceWithPassword(), QStringLiteral("victim")); };

    // The password is given at run time, never in the stored source.
    CheckSource(pellanor::DbKindOdbc, server.Source(), PostgresServer::kPassword, victimRows);

    // Without it the server refuses, and the message says so.
    const int handle = Describe({ pellanor::DbKindOdbc, server.Source(), QStringLiteral("items;"), 0, {} });
    EXPECT_NE(Ado_Connect(handle), 0);
    EXPECT_TRUE(rowvane::FindConnection(handle)->LastError().startsWith(QStringLiteral("The database ")));
    Ado_UpdateRecord(handle);
    EXPECT_EQ(Value(handle, u"name"), u"<空>");
    Ado_Release(handle);
}

// A table far larger than a quarter of the server's buffers is one whose
// scans PostgreSQL may start where another client's scan got to. Another
// client leaves a scan half done; every reading still gives the records in
// the table's order, from the first, on every connection.
TEST(OdbcPostgres, RecordsKeepTheirOrderWhateverOtherScansDid)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "no ODBC drivers installed";
    PostgresServer server;
    QString why;
    ASSERT_TRUE(server.Start(&why, { QStringLiteral("shared_buffers=128kB"), QStringLiteral("max_connections=10") }))
        << why.toStdString();
    constexpr int kRows = 4000; // about 120 pages of 8 kB against 16 buffers
    Execute(QStringLiteral("QODBC"), server.SourceWithPassword(),
        { QStringLiteral("CREATE TABLE big (n INTEGER, pad TEXT)"),
            QStringLiteral("INSERT INTO big SELECT g, repeat('x', 200) FROM generate_series(1, %1) g").arg(kRows) });
    std::vector<std::u16string> inOrder;
    for (int n = 1; n <= kRows; ++n)
        inOrder.push_back(QString::number(n).toStdU16String());

    const int first = Describe({ pellanor::DbKindOdbc, server.Source(), QStringLiteral("big;"), 0, {} });
    const int second = Describe({ pellanor::DbKindOdbc, server.Source(), QStringLiteral("big;"), 0, {} });
    for (const int handle : { first, second })
        rowvane::FindConnection(handle)->SetPassword(PostgresServer::kPassword);
    for (const int abandonedAt : { 2100, 3500 }) {
        SCOPED_TRACE(abandonedAt);
        // Another client scans as far as record n = abandonedAt (wherever its
        // scan started) and goes away.
        Execute(QStringLiteral("QODBC"), server.SourceWithPassword(),
            { QStringLiteral("BEGIN"),
                QStringLiteral("DECLARE part CURSOR FOR SELECT n FROM big WHERE n = %1").arg(abandonedAt),
                QStringLiteral("FETCH 1 FROM part") });
        // A client that leaves the server's order as it is starts elsewhere:
        // the test does make the fault it guards against.
        EXPECT_NE(FirstValue(QStringLiteral("QODBC"), server.SourceWithPassword(), QStringLiteral("SELECT n FROM big")),
            QStringLiteral("1"));

        for (const int handle : { first, second }) {
            Ado_Close(handle);
            Describe(handle, { pellanor::DbKindOdbc, server.Source(), QStringLiteral("big;"), 0, {} });
        }
        // Both of a label's connections read at once, each its own scan.
        EXPECT_EQ(ReadErrors({ first, second }), (std::vector<QString> { {}, {} }));
        for (const int handle : { first, second })
            EXPECT_EQ(Walk(handle, u"n", kRows), inOrder) << "handle " << handle;
    }
    Ado_Release(first);
    Ado_Release(second);
}

} // namespace

namespace {

// Asks a query again (every 100 ms, at most a minute) until its first value
// is expected; that value, or the last one given.
QString WaitForValue(const QString& databaseName, const QString& select, const QString& expected)
{
    QString value;
    for (int i = 0; i < 600; ++i) {
        value = FirstValue(QStringLiteral("QODBC"), databaseName, select);
        if (value == expected)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return value;
}

} // namespace

// Rows come a chunk at a time: a Cancel while they stream ends the transfer
// within a chunk, as the server sees it, not once the whole result arrived.
TEST(OdbcPostgres, ACancelWhileRowsStreamEndsTheTransferWithinAChunk)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "no ODBC drivers installed";
    PostgresServer server;
    QString why;
    ASSERT_TRUE(server.Start(&why)) << why.toStdString();
    constexpr int kRows = 100000;
    constexpr int kGateRow = 5001;
    // Reading the view stops at the gate row while the test holds a lock.
    Execute(QStringLiteral("QODBC"), server.SourceWithPassword(),
        { QStringLiteral("CREATE TABLE big (n INTEGER, pad TEXT)"),
            QStringLiteral("INSERT INTO big SELECT g, repeat('x', 100) FROM generate_series(1, %1) g").arg(kRows),
            QStringLiteral("CREATE FUNCTION gate(n INTEGER) RETURNS INTEGER LANGUAGE plpgsql AS $$ BEGIN "
                           "IF n = %1 THEN PERFORM pg_advisory_lock_shared(42); PERFORM "
                           "pg_advisory_unlock_shared(42); END IF; RETURN n; END $$")
                .arg(kGateRow),
            QStringLiteral("CREATE VIEW gated AS SELECT gate(n) AS n, pad FROM big") });
    const QString holderName = QStringLiteral("lock-holder");
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), holderName);
        holder.setDatabaseName(server.SourceWithPassword());
        ASSERT_TRUE(holder.open()) << holder.lastError().text().toStdString();
        QSqlQuery lock(holder);
        ASSERT_TRUE(lock.exec(QStringLiteral("SELECT pg_advisory_lock(42)")));

        const int handle = Describe({ pellanor::DbKindOdbc, server.Source(), QStringLiteral("gated;"), 0, {} });
        rowvane::FindConnection(handle)->SetPassword(PostgresServer::kPassword);
        std::atomic<bool> cancel { false };
        std::vector<rowvane::RecordsRead> results;
        std::thread load([&] { results = rowvane::UpdateRecordsTogether({ handle }, &cancel); });
        // Cancelled while the reading waits at the gate, rows already come.
        const QString waiting = WaitForValue(server.SourceWithPassword(),
            QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'advisory'"), QStringLiteral("1"));
        cancel = true;
        load.join();
        EXPECT_EQ(waiting, QStringLiteral("1"));
        ASSERT_EQ(results.size(), 1u);
        EXPECT_TRUE(results[0].cancelled);
        EXPECT_EQ(results[0].error, rowvane::ReadingCancelledMessage());
        EXPECT_EQ(Value(handle, u"n"), u"<空>");
        Ado_Release(handle);

        // The gate opens; the reading left behind stops within a chunk.
        EXPECT_TRUE(lock.exec(QStringLiteral("SELECT pg_advisory_unlock(42)")));
        for (int i = 0; i < 600 && rowvane::AbandonedWorks() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(rowvane::AbandonedWorks(), 0u);
    }
    QSqlDatabase::removeDatabase(holderName);
    // The server counts the rows its scan gave once the reading's session
    // has ended.
    EXPECT_EQ(
        WaitForValue(server.SourceWithPassword(),
            QStringLiteral("SELECT seq_scan FROM pg_stat_user_tables WHERE relname = 'big'"), QStringLiteral("1")),
        QStringLiteral("1"));
    const int scanned = FirstValue(QStringLiteral("QODBC"), server.SourceWithPassword(),
        QStringLiteral("SELECT seq_tup_read FROM pg_stat_user_tables WHERE relname = 'big'"))
                            .toInt();
    EXPECT_LE(scanned, kGateRow + 2 * rowvane::kPostgresRowsPerFetch);
}

// The settings that keep a PostgreSQL table's order: one the server does not
// know (an older server, or another product speaking its protocol) is passed
// over; any other failure still refuses, saying why.
TEST(OdbcPostgres, SessionSettingsTheServerDoesNotKnowArePassedOver)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "no ODBC drivers installed";
    PostgresServer server;
    QString why;
    ASSERT_TRUE(server.Start(&why)) << why.toStdString();
    struct Case {
        const char* what;
        QStringList settings;
        QString refusal; // in the message; empty: none
        QString seqscans; // synchronize_seqscans afterwards
    };
    const Case cases[] = {
        { "an unknown setting",
            { QStringLiteral("SET no_such_setting = 0"), QStringLiteral("SET synchronize_seqscans = off") }, {},
            QStringLiteral("off") },
        { "a value the setting refuses",
            { QStringLiteral("SET synchronize_seqscans = maybe"), QStringLiteral("SET synchronize_seqscans = off") },
            QStringLiteral("requires a Boolean value"), QStringLiteral("on") },
        { "a statement that does not parse", { QStringLiteral("SET synchronize_seqscans off now") },
            QStringLiteral("syntax error"), QStringLiteral("on") },
    };
    const QString name = QStringLiteral("settings");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            database.setDatabaseName(server.SourceWithPassword());
            ASSERT_TRUE(database.open()) << database.lastError().text().toStdString();
            const auto refusal = rowvane::ApplySessionSettings(database, c.settings);
            if (c.refusal.isEmpty())
                EXPECT_FALSE(refusal) << refusal->toStdString();
            else
                EXPECT_TRUE(refusal && refusal->contains(c.refusal)) << refusal.value_or(QString()).toStdString();
            QSqlQuery show(database);
            EXPECT_TRUE(show.exec(QStringLiteral("SHOW synchronize_seqscans")) && show.next());
            EXPECT_EQ(show.value(0).toString(), c.seqscans);
        }
        QSqlDatabase::removeDatabase(name);
    }
}
