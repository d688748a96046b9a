// What a stored ODBC connection text may hold, checked both as text and end
// to end through the SQLite ODBC driver, which cuts a connection text at
// every ";" whatever braces say.
#include "tests/platform/rowvane/rowvane_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

using namespace rowvane_test;

// Checks the rules for ODBC connection texts at two levels. The first three tests hand texts to
// the functions that mask, strip, check and reshape them, and compare the returned strings without
// connecting. The later ones describe a connection, drive it through Ado_Connect and Ado_Open or
// Walk, release it, and look at return codes, the last error and files on disk. They call
// UseOwnDriverList first and skip when it fails, since they need the SQLite ODBC driver.
// LoadMarker gives two of them a file whose existence shows that a library named in a text was
// really loaded.
TEST(OdbcText, PasswordsAreMaskedAndStripped)
{
    struct Case {
        QString text;
        QString masked;
        QString stripped;
    };
    // Keys match whole and without regard to case: pwd counts, NoPWD does not. A doubled "}}"
    // inside braces is one literal brace, so the value {a;b}}c} ends at its last brace and not at
    // the ";" or the first "}". An empty password is masked too, and stripping takes the separator
    // along, leaving "DRIVER={X}" with no ";" at its end.
    const Case cases[] = {
        { "DSN=a;PWD=x;UID=u", "DSN=a;PWD=***;UID=u", "DSN=a;UID=u" },
        { "Password = {a;b}}c};DSN=a", "Password=***;DSN=a", "DSN=a" },
        { "DRIVER={X};pwd=", "DRIVER={X};pwd=***", "DRIVER={X}" },
        { "DSN=a;NoPWD=1", "DSN=a;NoPWD=1", "DSN=a;NoPWD=1" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowvane::MaskPasswords(c.text), c.masked) << c.text.toStdString();
        EXPECT_EQ(rowvane::StripPasswords(c.text), c.stripped) << c.text.toStdString();
    }
}

TEST(OdbcText, StoredConnectionTextsOnlySayWhereTheDataIs)
{
    struct Case {
        QString source;
        QString error; // empty: accepted
        QString text = {}; // what is handed to the driver when accepted
    };
    // The refusal names the key as the source spells it, so the cases fill %1 with Database, UID
    // and so on.
    const QString braces = QStringLiteral("The connection text may not hold \";\", \"{\" or \"}\" in the value of %1.");
    // The last three cases differ in where reading stops. "DSN={x;PWD=zz" never closes its brace,
    // so the text is unreadable, yet the message must still mask the password. "x;DSN=y" has an
    // equals sign, so it is read as a connection text and fails on the bare "x". "a;b" has none,
    // so it is taken for a data source name and refused as one. The accepted PostgreSQL text gets
    // three settings appended after its own keys.
    const Case cases[] = {
        { "DRIVER={PostgreSQL Unicode};SERVER=h;PORT=5432;DATABASE=d;UID=u", {},
            "DRIVER={PostgreSQL "
            "Unicode};SERVER=h;PORT=5432;DATABASE=d;UID=u;BoolsAsChar=0;UseDeclareFetch=1;Fetch=100" },
        // Braces that hide nothing are dropped; a data source name leads.
        { "UID = {me} ; DSN=stock", {}, "DSN=stock;UID=me" },
        // The SQLite driver is told to make no database.
        { "DRIVER={SQLite3};Database=:memory:", {}, "DRIVER={SQLite3};Database=:memory:;NoCreat=1;BigInt=1" },
        { "DRIVER={SQLite3};Database={data/a;b}", braces.arg("Database") },
        { "DSN=stock; Database = {a;b}}c}", braces.arg("Database") },
        { "DRIVER={SQLite3};Database=:memory:;UID={a;LoadExt=/x.so;}", braces.arg("UID") },
        { "DRIVER={SQLite3;LoadExt=/x.so}", braces.arg("DRIVER") },
        { "DSN={x;SAVEFILE=/tmp/f}", braces.arg("DSN") },
        { "DRIVER=/tmp/evil.so;Database=x",
            "The connection text names a driver by its path; only installed drivers can be used." },
        { "DRIVER={..\\evil.dll}",
            "The connection text names a driver by its path; only installed drivers can be used." },
        { "DRIVER={No Such Driver};SERVER=h",
            "The connection text names the driver No Such Driver, which is not installed." },
        { "DSN=a;SAVEFILE=/tmp/x", "The connection text may not set SAVEFILE." },
        { "DRIVER={SQLite3};Database=x;LoadExt=/tmp/evil.so", "The connection text may not set LoadExt." },
        { "DSN=x;ConnSettings=DELETE FROM t", "The connection text may not set ConnSettings." },
        { "DSN=x;FILEDSN=/tmp/f.dsn", "The connection text may not set FILEDSN." },
        { "DSN={x;PWD=zz", "The connection text DSN={x;PWD=*** cannot be read." },
        { "x;DSN=y", "The connection text x;DSN=y cannot be read." },
        { "a;b", "\"a;b\" is no data source name." },
    };
    for (const Case& c : cases) {
        rowvane::Definition definition;
        definition.kind = pellanor::DbKindOdbc;
        definition.source = c.source;
        QString error;
        const QString text = rowvane::OdbcConnectionText(definition, &error);
        // Both results are compared for each case: an accepted text must leave the error empty,
        // and a refused one must return an empty text, because c.text defaults to empty.
        EXPECT_EQ(error, c.error) << c.source.toStdString();
        EXPECT_EQ(text, c.text) << c.source.toStdString();
    }
}

TEST(OdbcText, QtIsGivenTheFormItTurnsBackIntoTheText)
{
    struct Case {
        QString text;
        // Holds no value when the text must be refused, which keeps a refusal apart from an empty
        // name.
        std::optional<QString> given;
    };
    // QODBC passes a name on whole when it contains "DRIVER=" or "SERVER=", and otherwise puts
    // "DSN=" in front. So "DSN=x;UID=u" has to lose its prefix, while "DSN=x;SERVER=h" has to keep
    // it. "UID=u" has no form that survives: Qt would turn it into "DSN=UID=u".
    const Case cases[] = {
        { "DSN=x;UID=u", "x;UID=u" }, // Qt puts "DSN=" back
        { "DRIVER={SQLite3};Database=file:///a", "DRIVER={SQLite3};Database=file:///a" },
        { "DSN=x;SERVER=h", "DSN=x;SERVER=h" },
        { "DSN=my.dsn", std::nullopt }, // Qt would read it as a file data source
        { "UID=u", std::nullopt },
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(rowvane::QtOdbcDatabaseName(c.text, &error), c.given) << c.text.toStdString();
        // An error must be given exactly when no name is returned.
        EXPECT_EQ(error.isEmpty(), c.given.has_value()) << c.text.toStdString();
    }
}

// Sets ROWVANE_LOAD_MARKER for as long as it lives.
class LoadMarker {
public:
    // Only chooses the path and does not create the file, so Loaded() starts out false. The
    // environment belongs to the whole process: a second marker alive at the same time would
    // redirect the first one, and whichever died first would unset the variable for both.
    LoadMarker()
    {
        path_ = dir_.filePath(QStringLiteral("loaded"));
        setenv("ROWVANE_LOAD_MARKER", path_.toLocal8Bit().constData(), 1);
    }
    ~LoadMarker() { unsetenv("ROWVANE_LOAD_MARKER"); }
    // A copy's destructor would unset the variable while the other object still relied on it.
    LoadMarker(const LoadMarker&) = delete;
    LoadMarker& operator=(const LoadMarker&) = delete;

    bool Loaded() const { return QFileInfo::exists(path_); }
    QString Folder() const { return dir_.path(); }
    static QString Library() { return QStringLiteral(ROWVANE_LOAD_MARKER_LIBRARY); }

private:
    // Owns the folder. QTemporaryDir deletes it with its contents, so the marker and whatever a
    // test puts beside it go with this object.
    QTemporaryDir dir_;
    QString path_;
};

// Works in two stages: a control run straight through Qt proves that the marker can detect a load,
// then each refused text goes through the Ado functions and must leave no trace.
TEST(OdbcTextThroughTheSqliteDriver, ValuesThatTheDriverWouldSplitAreRefusedBeforeConnecting)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "the SQLite ODBC driver is not installed";
    const LoadMarker marker;
    const QString library = LoadMarker::Library();

    // The driver itself knows no braces: handed over unchecked, a braced
    // value loads the library.
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("unchecked"));
        // Cut at each ";", the last part becomes "UID={a", "LoadExt=<library>" and "}", so the
        // middle piece acts as a setting of its own.
        database.setDatabaseName(QStringLiteral("DRIVER={SQLite3};Database=:memory:;UID={a;LoadExt=%1;}").arg(library));
        // The result is ignored on purpose, since only the marker file matters here.
        database.open();
        database.close();
    }
    // Runs after the inner scope has destroyed the QSqlDatabase object, because Qt warns that a
    // connection is still in use when it is removed while a copy lives.
    QSqlDatabase::removeDatabase(QStringLiteral("unchecked"));
    ASSERT_TRUE(marker.Loaded()) << "the driver did not load the marker library: the cases below would prove nothing";
    // Without this reset Loaded() would stay true from the control run and fail each case below.
    // The name must match the one the LoadMarker constructor chose.
    QFile::remove(marker.Folder() + QStringLiteral("/loaded"));

    const QString savedFile = marker.Folder() + QStringLiteral("/saved.dsn");
    QTemporaryDir dir;
    // Here the file's own name holds the ";". The file is really written, so the refusal cannot be
    // put down to a missing file.
    const QString accessFile = dir.filePath(QStringLiteral("a;LoadExt=b.mdb"));
    WriteFile(accessFile, "x");
    const QString braces = QStringLiteral("The connection text may not hold \";\", \"{\" or \"}\" in the value of %1.");
    struct Case {
        int kind;
        QString source;
        QString dbName;
        QString message;
    };
    // The same rule has to hold wherever a value comes from: a key in the text, the separate
    // dbName, which is reported as DATABASE, or an Access file path, which is reported as DBQ.
    const Case cases[] = {
        { pellanor::DbKindOdbc, "DRIVER={SQLite3};Database=:memory:;UID={a;LoadExt=" + library + ";}", {},
            braces.arg("UID") },
        { pellanor::DbKindOdbc, "DRIVER={SQLite3};Database=:memory:;PWD={x;LoadExt=" + library + ";}", {},
            braces.arg("PWD") },
        { pellanor::DbKindOdbc, "DRIVER={SQLite3};Database={:memory:;LoadExt=" + library + "}", {},
            braces.arg("Database") },
        { pellanor::DbKindOdbc, "DSN={rowvane-stock;SAVEFILE=" + savedFile + "}", {}, braces.arg("DSN") },
        { pellanor::DbKindOdbc, "SERVER={h;Driver=" + library + "}", {}, braces.arg("SERVER") },
        { pellanor::DbKindOdbc, "DRIVER={SQLite3;LoadExt=" + library + "}", {}, braces.arg("DRIVER") },
        { pellanor::DbKindOdbc, "DSN=rowvane-stock", "x;LoadExt=" + library, braces.arg("DATABASE") },
        { pellanor::DbKindAccess, accessFile, {}, braces.arg("DBQ") },
    };
    for (const Case& c : cases) {
        Description description { c.kind, c.source, QStringLiteral("items;"), 0, {} };
        description.dbName = c.dbName;
        const int handle = Describe(description);
        const auto connection = rowvane::FindConnection(handle);
        EXPECT_NE(Ado_Connect(handle), 0) << c.source.toStdString();
        // Read before Ado_Open is called, so this is the error that the connect itself left.
        EXPECT_EQ(connection->LastError().toStdString(), c.message.toStdString()) << c.source.toStdString();
        // Opening after the failed connect must fail as well. The marker and the saved file are
        // checked after both calls, so a load or a write during either one is noticed.
        EXPECT_NE(Ado_Open(handle, 0), 0) << c.source.toStdString();
        EXPECT_FALSE(marker.Loaded()) << c.source.toStdString();
        EXPECT_FALSE(QFileInfo::exists(savedFile)) << c.source.toStdString();
        Ado_Release(handle);
    }
}

TEST(OdbcTextThroughTheSqliteDriver, PathsAndNamesReachTheirDatabase)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "the SQLite ODBC driver is not installed";
    QTemporaryDir dir;
    const QStringList statements = { QStringLiteral("CREATE TABLE items (name VARCHAR(40))"),
        QStringLiteral("INSERT INTO items VALUES ('bolt'), ('nut')") };
    // Folders whose names Qt or a driver could misread: ".dsn", ";", braces.
    const QString plain = dir.filePath(QStringLiteral("stock.dsn.db"));
    // "%41" is the escaped form of "A", so a path that was decoded somewhere as an address would
    // lead to another folder.
    const QString odd = dir.filePath(QStringLiteral("a.DSN;{b} c%41/stock.db"));
    // SQLite creates a database file but not the folder that is to hold it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(odd).path()));
    // The tables are made through Qt's own SQLite driver, so a fault in the ODBC route cannot hide
    // in the setup.
    for (const QString& path : { plain, odd, StockDsnPath() })
        Execute(QStringLiteral("QSQLITE"), path, statements);

    // The odd path is given only as a bare path. Inside a connection text its ";" and braces would
    // be refused.
    const QString sources[] = {
        plain,
        odd,
        QStringLiteral("DRIVER={SQLite3};Database=") + plain,
        QStringLiteral("rowvane-stock"),
        QStringLiteral("UID=me;DSN=rowvane-stock"),
    };
    for (const QString& source : sources) {
        const int handle = Describe({ pellanor::DbKindOdbc, source, QStringLiteral("items;"), 0, {} });
        EXPECT_EQ(Ado_Connect(handle), 0)
            << source.toStdString() << ": " << rowvane::FindConnection(handle)->LastError().toStdString();
        // Three steps over two rows: the last one gives <空>, which shows that nothing follows
        // "nut".
        EXPECT_EQ(Walk(handle, u"name", 3), (std::vector<std::u16string> { u"bolt", u"nut", u"<空>" }))
            << source.toStdString();
        Ado_Release(handle);
    }
}

TEST(OdbcTextThroughTheSqliteDriver, OnlyDriversTheInstallationListsAreUsed)
{
    // The test's own installation lists "SQLite3" and PostgreSQL's drivers;
    // the system's may list more, such as "SQLite".
    if (!UseOwnDriverList())
        GTEST_SKIP() << "the SQLite ODBC driver is not installed";
    const LoadMarker marker;
    const QString byPath
        = QStringLiteral("The connection text names a driver by its path; only installed drivers can be used.");
    const auto notInstalled = [](const QString& name) {
        return QStringLiteral("The connection text names the driver %1, which is not installed.").arg(name);
    };
    // Only the file name, without a folder, so it has to be refused as an unknown driver name and
    // not as a path.
    const QString markerName = QFileInfo(LoadMarker::Library()).fileName();
    struct Case {
        QString driver;
        QString error; // empty: accepted
    };
    const Case cases[] = {
        { "SQLite3", {} },
        { "sqlite3", {} }, // the driver manager matches names without regard to case
        { "SQLite", notInstalled("SQLite") },
        { "libsqlite3odbc.so", notInstalled("libsqlite3odbc.so") },
        { markerName, notInstalled(markerName) },
        { LoadMarker::Library(), byPath },
    };
    for (const Case& c : cases) {
        const QString source = QStringLiteral("DRIVER={%1};Database=:memory:").arg(c.driver);
        const int handle = Describe({ pellanor::DbKindOdbc, source, QStringLiteral("items;"), 0, {} });
        const auto connection = rowvane::FindConnection(handle);
        // The result is not checked. For an accepted name the test asks only that an error, if
        // there is one, does not speak of a driver, as both refusals do.
        Ado_Connect(handle);
        if (c.error.isEmpty())
            EXPECT_FALSE(connection->LastError().contains(QStringLiteral("driver")))
                << connection->LastError().toStdString();
        else
            EXPECT_EQ(connection->LastError(), c.error) << source.toStdString();
        EXPECT_FALSE(marker.Loaded()) << source.toStdString();
        Ado_Release(handle);
    }
}

TEST(OdbcTextThroughTheSqliteDriver, DatabasesAreOpenedReadOnlyAndNeverMade)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "the SQLite ODBC driver is not installed";
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.db"));
    // The same missing file as an address. With "?mode=rwc" added it asks SQLite to create the
    // file, which must not happen.
    const QString address = QStringLiteral("file://") + missing;
    // Here the missing path comes from the data source's own settings, so the text
    // "DSN=rowvane-none" does not show it.
    ASSERT_TRUE(AddDataSource(QStringLiteral("rowvane-none"),
        { { QStringLiteral("Driver"), QStringLiteral("SQLite3") }, { QStringLiteral("Database"), missing } }));
    // Every way a stored text could name a database that is not there.
    const QString sources[] = {
        "DRIVER={SQLite3};Database=" + missing,
        "DRIVER={SQLite3};Database=" + address + "?mode=rwc",
        "DRIVER={SQLite3};NoCreat=0;Database=" + missing,
        "DRIVER={SQLite3};Database=" + missing + ";Database=" + StockDsnPath(),
        "DSN=rowvane-stock;Database=" + missing,
        "DSN=rowvane-none",
    };
    // One message serves all the sources, which pins down more than the refusal: an address is
    // reported as its plain path, the first of two Database keys counts even though the second
    // names another file, and a Database in the text goes before that of the data source.
    const QString notThere = QStringLiteral("The database file %1 does not exist.").arg(missing);
    for (const QString& source : sources) {
        const int handle = Describe({ pellanor::DbKindOdbc, source, QStringLiteral("items;"), 0, {} });
        EXPECT_NE(Ado_Connect(handle), 0) << source.toStdString();
        EXPECT_NE(Ado_Open(handle, 0), 0) << source.toStdString();
        EXPECT_EQ(rowvane::FindConnection(handle)->LastError(), notThere) << source.toStdString();
        // Checked after both the connect and the open, since either could have created the file.
        EXPECT_FALSE(QFileInfo::exists(missing)) << source.toStdString();
        Ado_Release(handle);
    }

    // An existing database is read and left exactly as it was.
    const QString stock = dir.filePath(QStringLiteral("stock.db"));
    Execute(QStringLiteral("QSQLITE"), stock,
        { QStringLiteral("CREATE TABLE items (name VARCHAR(40))"),
            QStringLiteral("INSERT INTO items VALUES ('bolt')") });
    QFile file(stock);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    // Closed before the connections are made and opened again afterwards, so the second readAll
    // starts at the first byte.
    file.close();
    // The second source asks for NoCreat=0. With the file present it must still connect and read
    // like the bare path.
    for (const QString& source : { stock, "DRIVER={SQLite3};Database=" + stock + ";NoCreat=0" }) {
        const int handle = Describe({ pellanor::DbKindOdbc, source, QStringLiteral("items;"), 0, {} });
        EXPECT_EQ(Ado_Connect(handle), 0) << rowvane::FindConnection(handle)->LastError().toStdString();
        EXPECT_EQ(Walk(handle, u"name", 2), (std::vector<std::u16string> { u"bolt", u"<空>" })) << source.toStdString();
        Ado_Release(handle);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // Also shows that neither none.db nor a journal file was left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("stock.db") });
}

} // namespace
