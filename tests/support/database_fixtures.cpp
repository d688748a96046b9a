/*
 * Provides the databases that tests read: ODBC data sources listed in a private temporary folder,
 * tables filled through Qt SQL, workbooks zipped from hand-written XML, and a temporary PostgreSQL
 * server. The ODBC part shares one folder and one table of sources for the whole process, and
 * environment variables point the driver manager at them. UseOwnDriverList must therefore come
 * before the first ODBC connection; AddDataSource calls it itself. The server is separate: Start
 * creates and launches it, Source describes it, and the destructor stops it.
 */
#include "tests/support/database_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <map>
#include <string>

namespace pellanor::testing {

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString OdbcDriverFolder()
{
    // The first folder holding the SQLite driver wins, and the PostgreSQL drivers are then looked
    // for in that same folder. An empty result means no SQLite driver was found.
    for (const char* folder :
        { "/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc", "/usr/lib64" })
        if (QFileInfo::exists(QStringLiteral("%1/libsqlite3odbc.so").arg(QString::fromLatin1(folder))))
            return QString::fromLatin1(folder);
    return {};
}

namespace {

QTemporaryDir& DriverListFolder()
{
    // Static, so the folder and the files in it last until the process ends.
    static QTemporaryDir folder;
    return folder;
}

std::map<QString, std::vector<std::pair<QString, QString>>>& DataSources()
{
    static std::map<QString, std::vector<std::pair<QString, QString>>> sources;
    return sources;
}

// Writes the whole file anew from the table, one section per source: a name followed by its
// key=value lines. Sources added earlier are thus kept.
bool WriteDataSources()
{
    QString text;
    for (const auto& [name, entries] : DataSources()) {
        text += QStringLiteral("[%1]\n").arg(name);
        for (const auto& [key, value] : entries)
            text += QStringLiteral("%1=%2\n").arg(key, value);
        text += u'\n';
    }
    return WriteBytes(DriverListFolder().filePath(QStringLiteral("odbc.ini")), text.toUtf8());
}

} // namespace

QString StockDsnPath()
{
    return DriverListFolder().filePath(QStringLiteral("stock-dsn.db"));
}

bool UseOwnDriverList()
{
    // The initialiser runs once per process; later calls return the first result, including a
    // failure.
    static const bool ready = [] {
        const QTemporaryDir& folder = DriverListFolder();
        const QString drivers = OdbcDriverFolder();
        if (drivers.isEmpty() || !folder.isValid())
            return false;
        WriteBytes(folder.filePath(QStringLiteral("odbcinst.ini")),
            QStringLiteral("[SQLite3]\nDriver=%1/libsqlite3odbc.so\n\n"
                           "[PostgreSQL Unicode]\nDriver=%1/psqlodbcw.so\n\n"
                           "[PostgreSQL ANSI]\nDriver=%1/psqlodbca.so\n")
                .arg(drivers)
                .toUtf8());
        // This source is listed from the start, but the database file it names is not created
        // here.
        DataSources()[QStringLiteral("rowvane-stock")] = { { QStringLiteral("Driver"), QStringLiteral("SQLite3") },
            { QStringLiteral("Database"), StockDsnPath() } };
        WriteDataSources();
        // unixODBC takes the folder from ODBCSYSINI and the driver list's file name from
        // ODBCINSTINI, while ODBCINI is the full path of the user's sources. Together they replace
        // the lists installed on the machine.
        setenv("ODBCSYSINI", folder.path().toLocal8Bit().constData(), 1);
        setenv("ODBCINSTINI", "odbcinst.ini", 1);
        setenv("ODBCINI", folder.filePath(QStringLiteral("odbc.ini")).toLocal8Bit().constData(), 1);
        return true;
    }();
    return ready;
}

bool AddDataSource(const QString& name, const std::vector<std::pair<QString, QString>>& entries)
{
    if (!UseOwnDriverList())
        return false;
    // Assigning by name replaces the entries of a source that already exists instead of adding a
    // second section.
    DataSources()[name] = entries;
    return WriteDataSources();
}

// Runs the statements in order and stops at the first that fails, with the reason in why, which
// must not be null. Statements before the failing one keep their effect, as no transaction is
// opened here.
bool ExecuteSql(const QString& driver, const QString& databaseName, const QStringList& statements, QString* why)
{
    const QString name = QStringLiteral("fixture-setup");
    bool ok = true;
    {
        // The inner block ends the database object and its queries before removeDatabase, which Qt
        // requires; otherwise it warns that the connection is still in use.
        QSqlDatabase database = QSqlDatabase::addDatabase(driver, name);
        database.setDatabaseName(databaseName);
        if (!database.open()) {
            *why = database.lastError().text();
            ok = false;
        }
        for (const QString& statement : statements) {
            if (!ok)
                break;
            QSqlQuery query(database);
            if (!query.exec(statement)) {
                *why = statement + QStringLiteral(": ") + query.lastError().text();
                ok = false;
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

namespace {

QString XmlEscaped(const QString& text)
{
    // HTML escaping serves here because &lt;, &gt;, &amp; and &quot; mean the same in XML.
    return text.toHtmlEscaped();
}

// Turns a column index from 0 into spreadsheet letters. There is no zero digit, hence the - 1 in
// each step: 0 gives A and 25 gives Z; 26 becomes 27, whose remainder 0 gives A and whose quotient
// 1 gives another A, so AA.
QString ColumnName(int column)
{
    QString name;
    for (++column; column > 0; column = (column - 1) / 26)
        name.prepend(QChar(u'A' + (column - 1) % 26));
    return name;
}

} // namespace

QString AccessFixturePath()
{
    return QStringLiteral(PELLANOR_ACCESS_FIXTURE);
}

bool WriteXlsxWorkbook(const QString& path, const std::vector<SheetRows>& sheets)
{
    const QString ns = QStringLiteral(R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")");
    const QString relNs
        = QStringLiteral(R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")");
    // Holds the bytes of each part until the archive is closed, as libzip reads them only then.
    std::map<std::string, QByteArray> parts;
    parts["[Content_Types].xml"]
        = R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
    QString workbook = QStringLiteral("<?xml version=\"1.0\"?><workbook") + ns + relNs + QStringLiteral("><sheets>");
    QString rels = QStringLiteral(
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)");
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // Sheets count from 1, and this number ties the parts together: the first sheet has r:id
        // rId1, which the relationships map to worksheets/sheet1.xml.
        const int n = static_cast<int>(i) + 1;
        workbook
            += QStringLiteral(R"(<sheet name="%1" sheetId="%2" r:id="rId%2"/>)").arg(XmlEscaped(sheets[i].name)).arg(n);
        rels += QStringLiteral(R"(<Relationship Id="rId%1" Type="worksheet" Target="worksheets/sheet%1.xml"/>)").arg(n);
        QString sheet = QStringLiteral("<?xml version=\"1.0\"?><worksheet") + ns + QStringLiteral("><sheetData>");
        for (std::size_t r = 0; r < sheets[i].rows.size(); ++r) {
            sheet += QStringLiteral(R"(<row r="%1">)").arg(r + 1);
            const QStringList& cells = sheets[i].rows[r];
            for (int c = 0; c < cells.size(); ++c)
                sheet += QStringLiteral(R"(<c r="%1%2" t="inlineStr"><is><t>%3</t></is></c>)")
                             .arg(ColumnName(c))
                             .arg(r + 1)
                             .arg(XmlEscaped(cells[c]));
            sheet += QStringLiteral("</row>");
        }
        sheet += QStringLiteral("</sheetData></worksheet>");
        parts["xl/worksheets/sheet" + std::to_string(n) + ".xml"] = sheet.toUtf8();
    }
    workbook += QStringLiteral("</sheets></workbook>");
    rels += QStringLiteral("</Relationships>");
    parts["xl/workbook.xml"] = workbook.toUtf8();
    parts["xl/_rels/workbook.xml.rels"] = rels.toUtf8();

    int code = 0;
    zip_t* archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const auto& [name, bytes] : parts) {
        // The last argument 0 leaves the buffer's ownership here: libzip neither copies nor frees
        // it, so parts must outlive zip_close.
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(), std::size_t(bytes.size()), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // Drops the archive without writing anything to path.
            zip_discard(archive);
            return false;
        }
    }
    // The file is written here, so a full disk or a bad folder shows up only in this result.
    return zip_close(archive) == 0;
}

// PostgreSQL.

namespace {

QString PostgresBin()
{
    for (const char* folder :
        { "/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin", "/usr/lib/postgresql/14/bin" })
        if (QFileInfo::exists(QStringLiteral("%1/pg_ctl").arg(QString::fromLatin1(folder))))
            return QString::fromLatin1(folder);
    return {};
}

// Binding to port 0 lets the system pick an unused loopback port, which getsockname then reads
// back. Closing the socket frees the port for the server; 0 means that binding or the lookup
// failed.
int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

} // namespace

bool PostgresServer::Start(QString* why, const QStringList& settings)
{
    bin_ = PostgresBin();
    if (bin_.isEmpty() || OdbcDriverFolder().isEmpty() || !folder_.isValid()) {
        *why = QStringLiteral("PostgreSQL or its ODBC driver is not installed");
        return false;
    }
    port_ = FreePort();
    const QString password = folder_.filePath(QStringLiteral("pw"));
    WriteBytes(password, kPassword.toUtf8());
    QDir().mkpath(folder_.filePath(QStringLiteral("run")));
    // PostgreSQL's tools refuse to run as root, so root hands them to the postgres user, who must
    // own the folder, the password file and the socket folder to use them.
    if (getuid() == 0) {
        const passwd* user = getpwnam("postgres");
        if (!user) {
            *why = QStringLiteral("no postgres user to run the server as");
            return false;
        }
        runAs_ = { QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--") };
        for (const QString& path : { folder_.path(), password, folder_.filePath(QStringLiteral("run")) })
            if (chown(path.toLocal8Bit().constData(), user->pw_uid, user->pw_gid) != 0)
                return false;
    }
    const QString data = folder_.filePath(QStringLiteral("data"));
    // Creates the cluster with tester as its superuser. The password goes in through a file, so it
    // does not show on the command line, and --no-sync saves time on data that is thrown away.
    if (!Run(QStringLiteral("initdb"),
            { "-D", data, "-U", "tester", "--auth=scram-sha-256", "--pwfile=" + password, "-E", "UTF8", "--locale=C",
                "--no-sync" },
            why))
        return false;
    // The Unix socket goes into the private folder instead of the system's default one, which the
    // server's user may be unable to write to.
    QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                          .arg(port_)
                          .arg(folder_.filePath(QStringLiteral("run")));
    for (const QString& setting : settings)
        options += QStringLiteral(" -c ") + setting;
    // With -w, pg_ctl returns only when the server accepts connections or 30 seconds have passed.
    // The result is kept so that the destructor stops only a server that started.
    started_ = Run(QStringLiteral("pg_ctl"),
        { "-D", data, "-o", options, "-l", folder_.filePath(QStringLiteral("run/log")), "-w", "-t", "30", "start" },
        why);
    return started_;
}

// The body runs before the members are destroyed, so the data folder still exists while the server
// stops. An immediate stop skips the clean shutdown, which the discarded data does not need.
PostgresServer::~PostgresServer()
{
    QString ignored;
    if (started_)
        Run(QStringLiteral("pg_ctl"), { "-D", folder_.filePath(QStringLiteral("data")), "-m", "immediate", "stop" },
            &ignored);
}

QString PostgresServer::Source() const
{
    // Names the user but no password, although the cluster was set up to ask for one, so whoever
    // connects must supply it.
    return QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=postgres;UID=tester")
        .arg(port_);
}

bool PostgresServer::Run(const QString& tool, const QStringList& arguments, QString* why)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The prefix is empty unless Start ran as root. Its first word is then the program, as in
    // runuser -u postgres -- <bin>/initdb -D ...; otherwise the tool itself is.
    QStringList command = runAs_;
    command << bin_ + u'/' + tool << arguments;
    process.start(command.takeFirst(), command);
    // Fails when the tool cannot start, takes over 60 seconds, crashes or returns a code other
    // than 0. The merged channels put its error output into why.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *why = tool + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

} // namespace pellanor::testing
