#pragma once
// Database fixtures shared by the test folders: unixODBC pointed at a driver
// list and data sources of the test's own, a throwaway PostgreSQL server on
// the loopback interface, workbooks and text files written by the test.
// Nothing here depends on a test framework: failures come back as false with
// a reason.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace pellanor::testing {

// Writes bytes as the whole file at path.
bool WriteBytes(const QString& path, const QByteArray& bytes);

// The folder of the installed ODBC drivers (empty when the SQLite driver is
// not installed).
QString OdbcDriverFolder();
// Points unixODBC at a driver list in a temporary folder of the test's own
// (once per process): the drivers "SQLite3", "PostgreSQL Unicode" and
// "PostgreSQL ANSI" (no Access driver: Access files are read without one),
// and the data source "rowvane-stock" for the SQLite file StockDsnPath().
// False when the SQLite ODBC driver is not installed.
bool UseOwnDriverList();
QString StockDsnPath();
// Adds (or replaces) a data source of the test's list: name with its
// key=value entries.
bool AddDataSource(const QString& name, const std::vector<std::pair<QString, QString>>& entries);

// Runs statements on a database through a Qt SQL driver (not through the
// database library under test).
bool ExecuteSql(const QString& driver, const QString& databaseName, const QStringList& statements, QString* why);

// A real Access database (access/README.md says where it comes from): the
// table "Monitor_Authenticate", twelve fields, one record.
QString AccessFixturePath();

// A workbook (.xlsx) of sheets, each a name and rows of texts (inline strings).
struct SheetRows {
    QString name;
    std::vector<QStringList> rows;
};
bool WriteXlsxWorkbook(const QString& path, const std::vector<SheetRows>& sheets);

// A PostgreSQL server in a temporary folder, run as a user other than root
// (initdb refuses root), listening on 127.0.0.1 only, with the user "tester"
// whose password is kPassword. Stopped when destroyed.
class PostgresServer {
public:
    ~PostgresServer();
    // settings: further server settings, each "name=value".
    bool Start(QString* why, const QStringList& settings = {});
    int Port() const { return port_; }
    // The driver text without and with the password.
    QString Source() const;
    QString SourceWithPassword() const { return Source() + QStringLiteral(";PWD=") + kPassword; }

    inline static const QString kPassword = QStringLiteral("p4ss-word");

private:
    bool Run(const QString& tool, const QStringList& arguments, QString* why);

    QTemporaryDir folder_ { QStringLiteral("/tmp/pellanor-pg-XXXXXX") };
    QString bin_;
    QStringList runAs_;
    int port_ = 0;
    bool started_ = false;
};

} // namespace pellanor::testing
