#pragma once
// What the ODBC installation lists: the data source names unixODBC knows (the
// user's and the system's odbc.ini), for choosing one when a connection is
// defined, and the drivers of odbcinst.ini, the only ones a connection text
// may name. And what an open connection says of the database it reached.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace rowvane {

// Every data source name, each once, in the order the driver manager lists
// them; empty when there is none or no driver manager.
QStringList OdbcDataSourceNames();

struct OdbcDriver {
    QString name;
    QString library; // the Driver entry: a file name or a path
};

// The drivers odbcinst.ini lists, with the library each names. Listing them
// loads none.
std::vector<OdbcDriver> OdbcDrivers();

// The value of key in the entry of a data source in odbc.ini (the user's or
// the system's); empty when there is none.
QString OdbcDataSourceValue(const QString& dataSource, const char* key);

// The name of the database product an open Qt ODBC connection reached, as its
// driver gives it ("PostgreSQL", "SQLite", ...); empty when it gives none.
QString OdbcProductName(const QSqlDatabase& database);

// Why a statement failed: its SQLSTATE ("42704", ...) and the driver's message.
struct OdbcFailure {
    QString state;
    QString message;
};

// Runs a statement that gives no rows on an open Qt ODBC connection; the
// failure, when it fails. (Qt's own errors leave out the SQLSTATE.)
std::optional<OdbcFailure> RunOdbcStatement(const QSqlDatabase& database, const QString& statement);

// Runs "SET ..." statements on an open Qt ODBC connection, in order. A setting
// the server does not know (SQLSTATE 42704: an older server, or another
// product that speaks the same protocol) is passed over; any other failure
// stops them, and its message is given back.
std::optional<QString> ApplySessionSettings(const QSqlDatabase& database, const QStringList& settings);

} // namespace rowvane
